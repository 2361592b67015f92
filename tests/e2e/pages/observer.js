// Added to the real clock page: reports "loaded" once the page has started and answers the
// probe server's "eval" commands, so a test can read the page's state; the page is left as it is.
window.addEventListener("load", function () {
  "use strict";
  var send = probeClient.send;
  function run(cmd) {
    if (cmd.op !== "eval") return;
    var value;
    try { value = String((0, eval)(cmd.js)); } catch (e) { value = "error: " + e; }
    send("result", {id: cmd.id, value: value});
  }
  // After the page's own start-up, which runs on DOMContentLoaded.
  send("loaded", {href: location.href, title: document.title});
  probeClient.poll(run);
});

// The probe pages' client of the probe server: reports ("kind" and data, numbered per document)
// and commands taken by long polling. @PORT@ and @RUN@ are filled in as the page is written.
var probeClient = (function () {
  "use strict";
  var BASE = "http://127.0.0.1:@PORT@", RUN = "@RUN@";
  var page = Math.random().toString(36).slice(2), seq = 0;

  function send(kind, data) {
    var x = new XMLHttpRequest();
    x.open("POST", BASE + "/report/" + RUN, true);
    // text/plain keeps the request "simple": no CORS preflight.
    x.setRequestHeader("Content-Type", "text/plain");
    x.send(JSON.stringify({kind: kind, page: page, seq: seq++, t: Date.now(),
                           data: data === undefined ? null : data}));
  }
  function poll(run) {
    var x = new XMLHttpRequest();
    x.open("GET", BASE + "/poll/" + RUN + "?page=" + page, true);
    x.onload = function () {
      var cmds = [];
      try { cmds = JSON.parse(x.responseText); } catch (e) {}
      cmds.forEach(run);
      poll(run);
    };
    x.onerror = function () { setTimeout(function () { poll(run); }, 250); };
    x.send();
  }
  return {send: send, poll: poll, page: page};
})();

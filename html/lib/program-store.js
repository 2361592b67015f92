// Where the page keeps its preferences, timers, stopwatch and world clocks when it runs in the
// program: the program's store (this clock folder's tavrin.ini), asked for once at the start;
// without the program (a browser), the engine's localStorage. Touches no DOM: it is handed the
// window it asks through.
(function (T) {
  'use strict';

  // Only a program that knows no "getstore" leaves it unanswered; a start on a busy machine must
  // not fall back to the storage that every copy of the program shares.
  var WAIT_MS = 5000;

  // opts: win, hasProgram(), post(text) -> false when it could not be sent.
  // open(done) calls done() once the store is there (or known to be missing); storage() is then
  // the Storage to use.
  function create(opts) {
    var win = opts.win;
    var pageStorage = null;
    function storage() {
      return pageStorage || win.localStorage;
    }
    function open(done) {
      if (!opts.hasProgram()) {
        done();
        return;
      }
      var finished = false;
      var fallback = win.setTimeout(finish, WAIT_MS);
      function finish(text) {
        if (finished) return;
        finished = true;
        win.clearTimeout(fallback);
        var entries = text === undefined ? null : T.pageStore.parse(text);
        if (entries) {
          pageStorage = T.pageStore.create(entries, opts.post);
          var shared = null;
          try {
            shared = win.localStorage;
          } catch (e) {
            /* no shared storage to take anything over from */
          }
          T.pageStore.takeOver(pageStorage, shared);
        }
        done();
      }
      win.tavrinStore = function (text) {
        finish(String(text));
      };
      if (!opts.post('getstore')) finish();
    }
    return { storage: storage, open: open };
  }

  T.programStore = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

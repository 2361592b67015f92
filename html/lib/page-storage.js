// Where the page keeps its preferences, timers, stopwatch and world clocks: in the program, its
// store (this clock folder's tavrin.ini), asked for once at the start; without the program (a
// browser), the engine's localStorage. Touches no DOM: it is handed the window and the program.
(function (T) {
  'use strict';

  // Only a program that knows no "getstore" leaves it unanswered; a start on a busy machine must
  // not fall back to the storage that every copy of the program shares.
  var WAIT_MS = 5000;

  // opts: win, program (T.program). open(done) calls done() once the store is there (or known to
  // be missing); storage() is then the Storage to use.
  function create(opts) {
    var win = opts.win;
    var program = opts.program;
    var pageStorage = null;
    function storage() {
      return pageStorage || win.localStorage;
    }
    function open(done) {
      if (!program.present()) {
        done();
        return;
      }
      var finished = false;
      var fallback = win.setTimeout(finish, WAIT_MS);
      function finish(text) {
        if (finished) return;
        finished = true;
        win.clearTimeout(fallback);
        var entries = text === undefined ? null : T.programEntries.parse(text);
        if (entries) {
          pageStorage = T.programEntries.create(entries, program);
          var shared = null;
          try {
            shared = win.localStorage;
          } catch (e) {
            /* no shared storage to take anything over from */
          }
          T.programEntries.takeOver(pageStorage, shared);
        }
        done();
      }
      program.on('store', function (text) {
        finish(String(text));
      });
      if (!program.getStore()) finish();
    }
    return { storage: storage, open: open };
  }

  T.pageStorage = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

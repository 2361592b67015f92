// What a view beside the clock answers to the mode switch and the page, the same for each: open,
// close, whether it is open, new words, and what another page on the same storage stored meanwhile.
(function (T) {
  'use strict';

  // p: win, key (the view's storage key), show(on), isOpen(), view ({relabel()}), load() (read it
  // from the storage again), draw(now), now(), forget() (optional: what to work out anew before it
  // draws again), reloaded(now) (optional: after a reload was drawn).
  // more: the view's other methods, returned beside these.
  function create(p, more) {
    function redraw() {
      if (p.forget) p.forget();
      var now = p.now();
      p.draw(now);
      return now;
    }
    function reload() {
      p.load();
      var now = redraw();
      if (p.reloaded) p.reloaded(now);
    }
    // Another page on the same localStorage changed what is stored: follow it.
    p.win.addEventListener('storage', function (ev) {
      if (ev.key === p.key) reload();
    });
    var api = {
      open: function () {
        p.show(true);
      },
      close: function () {
        p.show(false);
      },
      isOpen: p.isOpen,
      relabel: function () {
        p.view.relabel();
        redraw();
      },
      reload: reload,
    };
    Object.keys(more).forEach(function (k) {
      api[k] = more[k];
    });
    return api;
  }

  T.panel = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

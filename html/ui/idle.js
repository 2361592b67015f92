// The controls fade in on mouse move and hide, with the cursor, after a few still seconds.
(function (T) {
  'use strict';

  var IDLE_MS = 3000;

  // setIdle(idle) draws the state.
  function create(setIdle) {
    var lastMove = 0;
    var timer = 0;

    function check() {
      timer = 0;
      var still = Date.now() - lastMove;
      if (still >= IDLE_MS) setIdle(true);
      else timer = setTimeout(check, IDLE_MS - still);
    }

    function wake() {
      lastMove = Date.now();
      setIdle(false);
      if (!timer) timer = setTimeout(check, IDLE_MS);
    }

    // A move or press of the mouse anywhere, or the focus among the controls, wakes them.
    function listen(doc, controls) {
      doc.addEventListener('mousemove', wake, { passive: true });
      doc.addEventListener('mousedown', wake, { passive: true });
      doc.addEventListener('focusin', function (ev) {
        if (controls.contains(ev.target)) wake();
      });
    }

    return { wake: wake, listen: listen };
  }

  T.idle = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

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

    return { wake: wake };
  }

  T.idle = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

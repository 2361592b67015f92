// Full screen: the program's, which covers the screen, or without the program a browser's, the
// Fullscreen API's.
(function (T) {
  'use strict';

  // opts: doc, program (T.program), onChange(on) whenever the window may have entered or left
  // full screen (and at check()).
  function create(opts) {
    var doc = opts.doc;
    var win = doc.defaultView;

    function isOn() {
      if (doc.fullscreenElement) return true;
      return opts.program.present() && win.innerWidth >= win.screen.width && win.innerHeight >= win.screen.height;
    }

    function toggle() {
      if (opts.program.fullScreen()) return;
      try {
        if (doc.fullscreenElement) doc.exitFullscreen().catch(function () {});
        else if (doc.documentElement.requestFullscreen) doc.documentElement.requestFullscreen().catch(function () {});
      } catch (e) {
        /* no full screen here */
      }
    }

    function check() {
      opts.onChange(isOn());
    }
    doc.addEventListener('fullscreenchange', check);
    win.addEventListener('resize', check);

    return { toggle: toggle, isOn: isOn, check: check };
  }

  T.fullScreen = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

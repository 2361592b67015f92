// The face's own buttons that change how it reads: 12 or 24 hours, analog or digital, the seconds
// shown or not. Each choice is kept in the preferences and drawn at once.
(function (T) {
  'use strict';

  // opts: face (the face view), state ({prefs, hour12}), save(prefs), clock (redraw()), dimming
  // (refresh(): its times are written in the hour format). Shows the stored choices at once.
  function create(opts) {
    var face = opts.face;
    var state = opts.state;
    var el = face.el;

    function save() {
      opts.save(state.prefs);
    }
    function toggleHour12() {
      state.prefs.hour12 = !state.hour12;
      save();
      state.hour12 = state.prefs.hour12;
      face.setHour12(state.hour12);
      opts.dimming.refresh();
      opts.clock.redraw();
    }
    function toggleAnalog() {
      state.prefs.analog = !state.prefs.analog;
      save();
      face.setFace(state.prefs.analog);
      opts.clock.redraw();
    }
    function toggleSeconds() {
      state.prefs.seconds = !state.prefs.seconds;
      save();
      face.setSeconds(state.prefs.seconds);
      opts.clock.redraw();
    }

    face.setHour12(state.hour12);
    face.setFace(state.prefs.analog);
    face.setSeconds(state.prefs.seconds);
    el.hour24.addEventListener('click', toggleHour12);
    el.analogBtn.addEventListener('click', toggleAnalog);
    el.secondsBtn.addEventListener('click', toggleSeconds);

    return { toggleSeconds: toggleSeconds };
  }

  T.faceToggles = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

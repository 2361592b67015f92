// What the computer does for the alarms, as the program tells it: whether it can wake for them,
// whether the clock starts with the computer and whether the system starts it for its next
// alarm. The alarms view shows it and turns the two switches; the program confirms each turn.
(function (T) {
  'use strict';

  // ctx: program (lib/program.js: setAutostart(on), setStartClock(on)), sheet (alarm-list-view.js),
  // say(line).
  function create(ctx) {
    // Each true, false, or null while the program has not told.
    var state = { canWake: null, autostart: null, startClock: null, canStartClock: null };
    // A switch the user turned, until the program tells what became of it: confirmed then.
    var confirming = {};

    // The program's answers: {canWake} after each "wake:", the autostart entry's state, and
    // {startClock, canStartClock}: whether the system starts the clock for its next alarm.
    function set(changes) {
      Object.keys(state).forEach(function (k) {
        if (typeof changes[k] === 'boolean') state[k] = changes[k];
      });
      show();
      if (confirming.autostart && typeof changes.autostart === 'boolean') {
        confirming.autostart = false;
        ctx.say(T.i18n.t(state.autostart ? 'alarms.autostartOn' : 'alarms.autostartOff'));
      }
      if (confirming.startClock && typeof changes.startClock === 'boolean') {
        confirming.startClock = false;
        var back = state.startClock && state.canStartClock;
        ctx.say(T.i18n.t(back ? 'alarms.comesBack' : 'alarms.onlyWhileRunning'));
      }
    }

    function show() {
      ctx.sheet.system(state);
    }

    return {
      set: set,
      show: show,
      startWithComputer: function (on) {
        confirming.autostart = true;
        ctx.program.setAutostart(on);
      },
      startClockForAlarms: function (on) {
        confirming.startClock = true;
        ctx.program.setStartClock(on);
      },
    };
  }

  T.alarmSystem = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// Tells a change of the computer's clock from time passing, so running timers and the stopwatch
// keep their length when the clock is set back. Pure: the caller hands in both clocks' readings.
//
// The page reads two clocks: the wall clock (Date.now(), which a user or time sync can set, and
// which runs on through a suspend) and a monotonic one (performance.now(), which nobody sets but
// which, on Linux, stands still while the machine sleeps). Between two readings:
// - wall and monotonic advance alike: time passed, nothing to do;
// - wall advanced less than monotonic: the clock was set back; running spans move back with it,
//   so what remains of them is unchanged;
// - wall advanced more: a suspend or a clock set forward. The two look the same from here, and a
//   kitchen timer must count the time the machine slept, so this counts as time that passed.
(function (T) {
  'use strict';

  // Differences below this are the two clocks' own drift and timer slack, not a change.
  var TOLERANCE = 1500;

  function create(wall, mono) {
    var last = { wall: wall, mono: mono };
    return {
      // The step by which the wall clock was set back since the last reading, as a negative
      // number of ms, or 0.
      observe: function (nowWall, nowMono) {
        var shift = nowWall - last.wall - (nowMono - last.mono);
        last = { wall: nowWall, mono: nowMono };
        return shift < -TOLERANCE ? Math.round(shift) : 0;
      },
    };
  }

  T.wallClock = { TOLERANCE: TOLERANCE, create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

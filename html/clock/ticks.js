// When the clock draws next: on the next whole second, or with the seconds hidden on the next
// whole minute, unless something else is due before that (an alarm, the end of a snooze, a ring
// that times out). Pure: the caller hands in the wall clock's reading.
(function (T) {
  'use strict';

  var SECOND = 1000;
  var MINUTE = 60000;

  // now: the wall clock (ms since the epoch); seconds: whether anything shown changes each second;
  // dues: instants something must be looked at (null, past and non-finite ones count as none).
  // -> the instant of the next tick.
  function next(now, seconds, dues) {
    var period = seconds ? SECOND : MINUTE;
    var at = Math.floor(now / period) * period + period;
    (dues || []).forEach(function (due) {
      if (typeof due === 'number' && isFinite(due) && due > now && due < at) at = Math.ceil(due);
    });
    return at;
  }

  // A tick that comes before its instant either woke a little early (the wall clock is still in
  // the second or minute the face was drawn in: wait for the instant itself) or finds the wall
  // clock set back (draw from the new time at once, or a clock set back an hour would stall the
  // face for that hour). drawn: when the face was last drawn; seconds as for next().
  function early(now, at, drawn, seconds) {
    if (now >= at) return false;
    var period = seconds ? SECOND : MINUTE;
    return Math.floor(now / period) === Math.floor(drawn / period) && now >= drawn;
  }

  T.ticks = { SECOND: SECOND, MINUTE: MINUTE, next: next, early: early };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// Rules that spare the screen and the sleeper: the night-dimming hours and the burn-in drift.
// Pure: no DOM, runs in node.
(function (T) {
  'use strict';

  // Hours between which the clock dims: from 22 until 7 spans midnight; equal hours never dim.
  function isDimHour(hour, from, until) {
    if (from === until) return false;
    if (from < until) return hour >= from && hour < until;
    return hour >= from || hour < until;
  }

  // Burn-in drift: a slow walk that moves a few pixels a minute and stays within 1% of
  // the window either way (2% end to end).
  function drift(minuteIndex, width, height) {
    var ax = Math.min(6, Math.floor(width * 0.01));
    var ay = Math.min(6, Math.floor(height * 0.01));
    return {
      x: Math.round(ax * Math.sin((2 * Math.PI * minuteIndex) / 37)),
      y: Math.round(ay * Math.sin((2 * Math.PI * minuteIndex) / 29 + 1)),
    };
  }

  T.screenCare = { isDimHour: isDimHour, drift: drift };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

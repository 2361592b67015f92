// Rules that spare the screen and the sleeper: the night-dimming hours and the burn-in drift.
// Pure: no DOM, runs in node.
(function (T) {
  'use strict';

  function minutes(hhmm) {
    var m = /^(\d\d):(\d\d)$/.exec(hhmm || '');
    return m ? Number(m[1]) * 60 + Number(m[2]) : 0;
  }

  // Whether the clock dims at hour:minute: from '22:30' until '07:00' spans midnight; equal
  // times never dim.
  function isDimTime(hour, minute, from, until) {
    var now = hour * 60 + minute;
    var a = minutes(from);
    var b = minutes(until);
    if (a === b) return false;
    if (a < b) return now >= a && now < b;
    return now >= a || now < b;
  }

  // The dimmed clock's colours at a brightness (percent of the day's): warm, and darker as the
  // level falls. At 40 % they are close to the old fixed night colours.
  var NIGHT = {
    ink: [255, 230, 200],
    inkSoft: [185, 162, 142],
    inkFaint: [105, 92, 82],
    accent: [200, 235, 250],
    warm: [255, 220, 140],
    red: [255, 110, 92],
  };
  function dimPalette(level) {
    var k = Math.max(0, Math.min(100, level)) / 100;
    var out = {};
    Object.keys(NIGHT).forEach(function (name) {
      var hex = NIGHT[name].map(function (c) {
        var v = Math.round(c * k);
        return (v < 16 ? '0' : '') + v.toString(16);
      });
      out[name] = '#' + hex.join('');
    });
    return out;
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

  T.screenCare = { isDimTime: isDimTime, dimPalette: dimPalette, drift: drift };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

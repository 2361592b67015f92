'use strict';
// The timers' wording: lengths in Intl's units (the unnamed timer's label), lengths for a
// <time> element, and end times with a weekday only when they are a day away.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load('lib/i18n', 'i18n/en', 'lib/timefmt', 'lib/duration', 'timers/timer-text');

const now = new Date(2024, 5, 12, 6, 45).getTime();
function wording(locale, hour12) {
  T.i18n.use('en');
  return T.timerText.create({
    t: (k, p) => T.i18n.t(k, p),
    locale: () => locale,
    hour12: () => hour12,
    now: () => now,
  });
}

test('lengths in words and as ISO durations', () => {
  const w = wording('en-GB', false);
  const cases = [
    // [ms, words, ISO]
    // (ICU versions differ on "sec" or "secs", "hr" or "hrs")
    [0, /^0 secs?$/, 'PT0S'],
    [45000, /^45 secs?$/, 'PT45S'],
    [5 * 60000, /^5 mins?$/, 'PT5M0S'],
    [3600000 + 30 * 60000, /^1 hr 30 mins?$/, 'PT1H30M0S'],
    [2 * 3600000 + 7000, /^2 hrs? 7 secs?$/, 'PT2H7S'],
  ];
  for (const [ms, words, iso] of cases) {
    assert.match(w.lengthWords(ms), words, `${ms} in words`);
    assert.equal(w.isoDuration(ms), iso, `${ms} as ISO`);
  }
  assert.equal(w.label({ name: 'Tea', duration: 180000 }), 'Tea');
  assert.match(w.label({ name: '', duration: 180000 }), /3 min/);
});

test('end times: weekday only beyond 20 hours, in the clock hour format', () => {
  assert.equal(wording('en-GB', false).clockTime(now + 3600000), '07:45');
  assert.match(wording('en-US', true).clockTime(now + 3600000), /^7:45\sAM$/);
  assert.equal(wording('en-GB', false).clockTime(now + 21 * 3600000), 'Thu 03:45');
});

'use strict';
// Night dimming and burn-in drift.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load('clock/screencare');

test('night dimming: the times between which the clock dims, to the minute', () => {
  const cases = [
    // [from, until, [hour, minute] pairs that dim, pairs that do not]
    [
      '22:00',
      '07:00',
      [
        [22, 0],
        [23, 59],
        [0, 0],
        [6, 59],
      ],
      [
        [21, 59],
        [7, 0],
        [12, 0],
      ],
    ],
    [
      '22:30',
      '06:45',
      [
        [22, 30],
        [6, 44],
      ],
      [
        [22, 29],
        [6, 45],
      ],
    ],
    [
      '01:15',
      '05:00',
      [
        [1, 15],
        [4, 59],
      ],
      [
        [1, 14],
        [5, 0],
        [23, 0],
      ],
    ],
    [
      '00:00',
      '00:00',
      [],
      [
        [0, 0],
        [12, 0],
      ],
    ],
  ];
  for (const [from, until, dim, bright] of cases) {
    for (const [h, m] of dim)
      assert.equal(T.screenCare.isDimTime(h, m, from, until), true, `${h}:${m} in ${from}-${until}`);
    for (const [h, m] of bright)
      assert.equal(T.screenCare.isDimTime(h, m, from, until), false, `${h}:${m} not in ${from}-${until}`);
  }
});

test('the dimmed colours darken with the level and keep their warm hue', () => {
  const ink = (level) => parseInt(T.screenCare.dimPalette(level).ink.slice(1, 3), 16);
  assert.equal(T.screenCare.dimPalette(40).ink, '#665c50');
  assert.ok(ink(10) < ink(40) && ink(40) < ink(70));
  for (const level of [10, 40, 70]) assert.match(T.screenCare.dimPalette(level).red, /^#[0-9a-f]{6}$/);
});

test('burn-in drift: a few pixels a minute, never past 1% either way', () => {
  for (const [w, h] of [
    [320, 240],
    [1100, 820],
    [3840, 2160],
  ]) {
    let prev = T.screenCare.drift(0, w, h);
    const seen = new Set();
    for (let m = 1; m < 24 * 60; m++) {
      const d = T.screenCare.drift(m, w, h);
      assert.ok(Math.abs(d.x) <= w * 0.01 && Math.abs(d.y) <= h * 0.01, `${w}x${h} minute ${m}`);
      assert.ok(Math.abs(d.x - prev.x) <= 3 && Math.abs(d.y - prev.y) <= 3, `step at minute ${m}`);
      seen.add(`${d.x},${d.y}`);
      prev = d;
    }
    assert.ok(seen.size > 20, 'the face really moves');
  }
});

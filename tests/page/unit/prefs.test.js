'use strict';
// The stored preferences read back.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load('lib/prefs');

test('night dimming preferences: whole hours stored before read as times; the level kept in range', () => {
  const cases = [
    [undefined, { on: false, from: '22:00', until: '07:00', level: 40 }],
    [
      { on: true, from: 23, until: 6 },
      { on: true, from: '23:00', until: '06:00', level: 40 },
    ],
    [
      { on: true, from: '22:30', until: '06:45', level: 20 },
      { on: true, from: '22:30', until: '06:45', level: 20 },
    ],
    [
      { on: 'yes', from: '24:00', until: 7.5, level: 5 },
      { on: false, from: '22:00', until: '07:00', level: 40 },
    ],
    [
      { from: '9:30', until: '07:60', level: 71 },
      { on: false, from: '22:00', until: '07:00', level: 40 },
    ],
  ];
  for (const [dim, want] of cases) assert.deepEqual(T.prefs.clean({ dim }).dim, want, JSON.stringify(dim));
});

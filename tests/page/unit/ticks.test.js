'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load('clock/ticks');

const at = (hhmmss) => Date.parse(`2025-06-12T${hhmmss}Z`);

test('the next tick: the next whole second or minute, or an earlier instant something is due', () => {
  const cases = [
    // [now, each second, dues, next tick]
    ['08:41:27.500', true, [], '08:41:28.000'],
    ['08:41:27.000', true, [], '08:41:28.000'],
    ['08:41:27.500', false, [], '08:42:00.000'],
    ['08:41:59.999', false, [], '08:42:00.000'],
    ['08:42:00.000', false, [], '08:43:00.000'],
    // A snooze ending mid-minute, the earliest of several, past and missing ones ignored.
    ['08:41:27.500', false, [at('08:41:45.250')], '08:41:45.250'],
    ['08:41:27.500', false, [null, Infinity, NaN, at('08:50:00'), at('08:41:50'), at('08:41:40')], '08:41:40.000'],
    ['08:41:27.500', false, [at('08:41:27.500'), at('08:41:20')], '08:42:00.000'],
    // Something due later than the boundary waits for a later tick.
    ['08:41:27.500', true, [at('08:41:40')], '08:41:28.000'],
  ];
  for (const [now, seconds, dues, expected] of cases) {
    assert.equal(new Date(T.ticks.next(at(now), seconds, dues)).toISOString(), `2025-06-12T${expected}Z`, now);
  }
  assert.equal(T.ticks.next(at('08:41:27.500'), false), at('08:42:00'));
});

test('a tick before its instant waits when it woke early, and draws at once when the clock was set back', () => {
  const cases = [
    // [now, instant, drawn at, each second, waits]
    // Timer slack: a few ms early, still in the minute (second) the face was drawn in.
    ['08:41:59.996', '08:42:00', '08:41:00.004', false, true],
    ['08:41:27.998', '08:41:28', '08:41:27.001', true, true],
    // On or after the instant: draw.
    ['08:42:00.000', '08:42:00', '08:41:00.004', false, false],
    ['08:42:00.300', '08:42:00', '08:41:00.004', false, false],
    // Set back a little, within the minute shown: the face is still right, wait for the minute.
    ['08:41:30.000', '08:42:00', '08:41:00.004', false, true],
    // Set back an hour (or a minute): the face shows a minute that is not now, draw from the new time.
    ['07:41:30.000', '08:42:00', '08:41:00.004', false, false],
    ['08:40:59.000', '08:42:00', '08:41:00.004', false, false],
    ['08:41:00.002', '08:42:00', '08:41:00.004', false, false],
    ['08:41:26.900', '08:41:28', '08:41:27.001', true, false],
    // A snooze's end mid-minute: waiting within the minute drawn.
    ['08:41:44.999', '08:41:45', '08:41:00.004', false, true],
  ];
  for (const [now, instant, drawn, seconds, waits] of cases) {
    assert.equal(T.ticks.early(at(now), at(instant), at(drawn), seconds), waits, `${now} -> ${instant}`);
  }
});

'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load('lib/wake');

test('the instant to wake for is the earliest real one, in whole ms; none gives null', () => {
  const cases = [
    [[1718000000000, 1717000000000], 1717000000000],
    [[null, 1718000000000.7, undefined], 1718000000000],
    [[null, undefined, NaN, Infinity, 0, -5, '1718000000000'], null],
    [[], null],
  ];
  for (const [instants, expected] of cases) assert.equal(T.wake.earliest(instants), expected, String(instants));
});

test('"wake:" goes to the program the first time and whenever the instant changes, never twice alike', () => {
  const sent = [];
  const wake = T.wake.create((text) => sent.push(text));
  wake.update(null);
  wake.update(null);
  wake.update(1718000000000);
  wake.update(1718000000000);
  wake.update(1718000600000);
  wake.update(null);
  assert.deepEqual(sent, ['wake:', 'wake:1718000000000', 'wake:1718000600000', 'wake:']);
});

test('the ring notice is four single lines, clipped, with no snooze for timers; none withdraws it', () => {
  assert.equal(
    T.wake.ringMessage({ title: '07:30', body: 'Wake\nup\r\n now', stop: 'Dismiss', snooze: 'Snooze 10 min' }),
    'ring:07:30\nWake up now\nDismiss\nSnooze 10 min'
  );
  assert.equal(T.wake.ringMessage({ title: 'Tea', body: '3:00', stop: 'Stop', snooze: '' }), 'ring:Tea\n3:00\nStop\n');
  assert.equal(T.wake.ringMessage(null), 'ring:');
  const long = T.wake.ringMessage({ title: 'x'.repeat(5000), body: 'y'.repeat(5000), stop: 'Stop', snooze: 'S' });
  assert.ok(long.length < 2000, String(long.length));
  assert.equal(long.split('\n').length, 4);
});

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

// The bookkeeping over a recording program: what it told, what the face showed, how often the
// clock was asked to tick anew.
function tracker() {
  const told = [];
  const shown = [];
  let reschedules = 0;
  const wake = T.wake.create({
    program: { wake: (at) => told.push(at) },
    show: (lines) => shown.push(lines.line),
    reschedule: () => reschedules++,
  });
  return { wake, told, shown, reschedules: () => reschedules };
}

const MIN = 60000;
const T0 = 1718000000000 - (1718000000000 % MIN);

// An alarms part ringing at `at`, whose face lines change at `changes`.
function alarmsAt(at, changes = null) {
  return {
    faceLines: (now) => ({ line: 'at ' + at + ' seen ' + now, countdown: '', holiday: '', changes }),
    next: () => (at === null ? null : { at }),
  };
}

test('nothing is told before the alarms are read and the timers are there; then the earliest of both', () => {
  const { wake, told, shown } = tracker();
  const timers = { end: null, nextEnd: () => timers.end };
  wake.watchAlarms(alarmsAt(T0 + 9 * MIN));
  wake.alarmsChanged(T0);
  wake.update();
  assert.deepEqual(told, [], 'the timers are not there yet');
  wake.watchTimers(timers);
  wake.tick(T0 + 1000);
  assert.deepEqual(told, [], 'the alarms are not read yet');
  wake.alarmsRead(T0 + 2000);
  assert.deepEqual(told.at(-1), T0 + 9 * MIN);
  timers.end = T0 + 5 * MIN;
  wake.update();
  assert.deepEqual(told.at(-1), T0 + 5 * MIN);
  assert.equal(shown.length, 2);
});

test('the face lines are worked out again at each new minute and at the instant they change, not at every tick', () => {
  const { wake, shown, reschedules } = tracker();
  wake.watchTimers({ nextEnd: () => null });
  wake.watchAlarms(alarmsAt(null, T0 + 30000));
  wake.alarmsRead(T0);
  assert.equal(wake.changesAt(), T0 + 30000);
  wake.tick(T0 + 1000);
  wake.tick(T0 + 29999);
  assert.equal(shown.length, 1);
  wake.tick(T0 + 30000);
  assert.equal(shown.length, 2, 'the instant they change');
  wake.watchAlarms(alarmsAt(null));
  wake.alarmsRead(T0 + 30500);
  wake.tick(T0 + 59000);
  assert.equal(shown.length, 3);
  wake.tick(T0 + MIN);
  assert.equal(shown.length, 4, 'a new minute');
  assert.equal(reschedules(), 4);
});

test('without an alarms part the face shows no alarm and only the timers wake the computer', () => {
  const { wake, told, shown } = tracker();
  wake.watchAlarms(null);
  wake.watchTimers({ nextEnd: () => T0 + 3 * MIN });
  wake.alarmsChanged(T0);
  assert.deepEqual(shown, ['']);
  assert.deepEqual(told, [T0 + 3 * MIN]);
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

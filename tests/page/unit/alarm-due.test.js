'use strict';
// What the alarms part makes of its alarms at an instant: rings, misses and rings that go on
// after a reload, brought into the alarms' own records; when to look again; what rings next.
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

process.env.TZ = 'Europe/Paris';
const T = load('lib/timefmt', 'ring/tones', 'alarms/schedule', 'alarms/holiday', 'alarms/alarm-due');
const D = T.alarmDue;

const MIN = 60 * 1000;
const ms = (iso) => Date.parse(iso);

function alarm(fields) {
  return {
    id: 'a1',
    time: '07:30',
    days: [1],
    enabled: true,
    snooze: 10,
    skipNext: null,
    snoozeUntil: null,
    handled: ms('2024-06-09T12:00:00+02:00'),
    missed: null,
    ...fields,
  };
}

test('at an instant: an alarm due now rings and is marked, one long past is missed, the rest untouched', () => {
  const now = ms('2024-06-10T07:30:20+02:00'); // a Monday
  const due = alarm({ id: 'due' });
  const past = alarm({ id: 'past', time: '06:00' });
  const later = alarm({ id: 'later', time: '08:00' });
  const untouched = { ...later };
  const r = D.check([due, past, later], now, null);
  assert.deepEqual(
    r.rings.map((x) => [x.alarm.id, x.r.at]),
    [['due', ms('2024-06-10T07:30:00+02:00')]]
  );
  assert.equal(r.rings[0].alarm, due, 'the ring names the record itself');
  assert.deepEqual(due.ringing, { at: ms('2024-06-10T07:30:00+02:00'), since: now, source: 'schedule' });
  assert.equal(past.missed, ms('2024-06-10T06:00:00+02:00'));
  assert.deepEqual([r.changed, r.missed], [true, true]);
  assert.deepEqual(later, untouched);
  assert.deepEqual(D.check([later], now, null), { changed: false, rings: [], missed: false });
});

test('after a reload a marked ring goes on for the rest of its own ring length, then counts as missed', () => {
  const at = ms('2024-06-10T07:30:00+02:00');
  const marked = (fields) => alarm({ handled: at, ringing: { at, since: at, source: 'schedule' }, ...fields });
  // The default length is ten minutes; an alarm's own sound may ring for one.
  const short = marked({ id: 'short', tone: 'bell', volume: 1, ring: 60 });
  const long = marked({ id: 'long' });
  const r = D.resume([short, long], at + 2 * MIN);
  assert.deepEqual(
    r.rings.map((x) => [x.alarm.id, x.r.started]),
    [['long', at]]
  );
  assert.equal(r.changed, true);
  assert.deepEqual([short.missed, short.ringing], [at, null]);
  assert.deepEqual(long.ringing, { at, since: at, source: 'schedule' }, 'still marked while it rings on');
});

test('when to look again and what rings next: snoozes count even when off, the holiday ends by itself', () => {
  const now = ms('2024-06-10T06:00:00+02:00');
  const weekly = alarm({});
  const off = alarm({ id: 'off', time: '06:30', enabled: false });
  const snoozed = alarm({ id: 'snoozed', enabled: false, snoozeUntil: ms('2024-06-10T06:10:00+02:00') });
  assert.deepEqual(D.next([weekly, off], now, null), { at: ms('2024-06-10T07:30:00+02:00'), snoozed: false });
  assert.deepEqual(D.next([weekly, snoozed], now, null), { at: snoozed.snoozeUntil, snoozed: true });
  assert.equal(D.next([off], now, null), null);
  assert.equal(D.nextCheck([weekly], null), ms('2024-06-10T07:30:00+02:00'));
  const holiday = { first: '2024-06-01', last: '2024-06-09' };
  assert.equal(D.nextCheck([], holiday), ms('2024-06-10T00:00:00+02:00'));
  assert.equal(D.nextCheck([], null), Infinity);
});

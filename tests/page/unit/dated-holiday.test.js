// Alarms on a date and the holiday that silences repeating alarms, in real zones (process.env.TZ,
// which node honours from the next Date call on); and how both are stored.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load(
  'lib/timefmt',
  'lib/timeinput',
  'lib/liststore',
  'alarms/schedule',
  'alarms/alarm-list',
  'alarms/holiday'
);
const S = T.schedule;
const A = T.alarmList;
const H = T.holiday;

const ms = (iso) => {
  const t = Date.parse(iso);
  assert.ok(!Number.isNaN(t), iso);
  return t;
};
const iso = (t) => (t === null ? null : new Date(t).toISOString().replace('.000Z', 'Z'));

function alarm(fields) {
  return {
    time: '07:30',
    days: [],
    date: null,
    enabled: true,
    snooze: 10,
    skipNext: null,
    snoozeUntil: null,
    handled: 0,
    ...fields,
  };
}

// Drives check() the way the page does, a tick each `step` ms, applying the changes.
function run(a, from, to, holiday, step = 60000) {
  const events = [];
  for (let t = ms(from), end = ms(to); t <= end; t += step) {
    for (let r = S.check(a, t, holiday); ; r = S.check(a, t, holiday)) {
      Object.assign(a, r.changes);
      if (!r.event) break;
      events.push(r.event + ' ' + iso(r.at));
    }
  }
  return events;
}

test('an alarm on a date rings on that day alone, at its wall time, whatever lies between', () => {
  const cases = [
    // [name, zone, alarm, after, expected occurrence after it]
    ['months ahead', 'Europe/Berlin', { date: '2027-06-01' }, '2026-12-16T01:00:00Z', '2027-06-01T05:30:00Z'],
    ['later the same day', 'Europe/Berlin', { date: '2026-12-16' }, '2026-12-16T01:00:00Z', '2026-12-16T06:30:00Z'],
    ['its time passed that day', 'Europe/Berlin', { date: '2026-12-16' }, '2026-12-16T06:30:00Z', null],
    ['its day passed', 'Europe/Berlin', { date: '2026-12-15' }, '2026-12-16T01:00:00Z', null],
    ['end of February', 'America/New_York', { date: '2027-02-28' }, '2027-01-31T20:00:00Z', '2027-02-28T12:30:00Z'],
    ['leap day', 'America/New_York', { date: '2028-02-29' }, '2028-02-28T20:00:00Z', '2028-02-29T12:30:00Z'],
    [
      "the year's first minute",
      'Europe/Berlin',
      { date: '2027-01-01', time: '00:00' },
      '2026-12-31T22:00:00Z',
      '2026-12-31T23:00:00Z',
    ],
    [
      'spring forward: inside the gap, at its end',
      'Europe/Berlin',
      { date: '2027-03-28', time: '02:30' },
      '2027-03-27T12:00:00Z',
      '2027-03-28T01:00:00Z',
    ],
    [
      'fall back: the first pass',
      'Europe/Berlin',
      { date: '2027-10-31', time: '02:30' },
      '2027-10-30T12:00:00Z',
      '2027-10-31T00:30:00Z',
    ],
    [
      'fall back: the second pass for one set between the two',
      'Europe/Berlin',
      { date: '2027-10-31', time: '02:30' },
      '2027-10-31T00:45:00Z',
      '2027-10-31T01:30:00Z',
    ],
    ['a day the zone skipped', 'Pacific/Apia', { date: '2011-12-30' }, '2011-12-01T00:00:00Z', null],
  ];
  for (const [name, zone, fields, after, expected] of cases) {
    process.env.TZ = zone;
    assert.equal(iso(S.nextOccurrence(alarm(fields), ms(after))), expected, name);
  }
});

test('an alarm on a date rings once, switches itself off, and is due for the wake and the face', () => {
  process.env.TZ = 'Europe/Berlin';
  const a = alarm({ date: '2027-01-05', handled: ms('2026-12-16T10:00:00Z') });
  assert.equal(iso(S.dueAt(a)), '2027-01-05T06:30:00Z');
  assert.equal(iso(S.nextRing(a, ms('2026-12-16T10:00:00Z')).at), '2027-01-05T06:30:00Z');
  assert.deepEqual(run(a, '2027-01-04T06:00:00Z', '2027-01-07T08:00:00Z', null), ['ring 2027-01-05T06:30:00Z']);
  assert.equal(a.enabled, false);
  assert.equal(S.dueAt(a), Infinity);
  // Switched on again once its day is over it has nothing left to ring.
  assert.equal(S.nextRing({ ...a, enabled: true }, ms('2027-01-07T08:00:00Z')).at, null);
});

test('a holiday silences repeating alarms on its days, and only those', () => {
  process.env.TZ = 'Europe/Berlin';
  const winter = { first: '2026-12-21', last: '2027-01-01' };
  const cases = [
    // [name, alarm, holiday, now, next ring]
    [
      'weekdays: over the year end to the first weekday after it',
      { days: [1, 2, 3, 4, 5] },
      winter,
      '2026-12-18T08:00:00Z',
      '2027-01-04T06:30:00Z',
    ],
    [
      'before the holiday: rings as usual',
      { days: [1, 2, 3, 4, 5] },
      winter,
      '2026-12-17T08:00:00Z',
      '2026-12-18T06:30:00Z',
    ],
    [
      'the holiday covers its only weekday: the week after',
      { days: [3] },
      { first: '2026-12-23', last: '2026-12-23' },
      '2026-12-21T08:00:00Z',
      '2026-12-30T06:30:00Z',
    ],
    [
      'longer than two weeks',
      { days: [0, 1, 2, 3, 4, 5, 6] },
      { first: '2026-12-17', last: '2027-02-28' },
      '2026-12-16T08:00:00Z',
      '2027-03-01T06:30:00Z',
    ],
    [
      'ends on a leap day',
      { days: [0, 1, 2, 3, 4, 5, 6] },
      { first: '2028-02-01', last: '2028-02-29' },
      '2028-01-31T08:00:00Z',
      '2028-03-01T06:30:00Z',
    ],
    [
      'ends the day before a spring-forward day: the end of its gap',
      { days: [0, 1, 2, 3, 4, 5, 6], time: '02:30' },
      { first: '2027-03-20', last: '2027-03-27' },
      '2027-03-19T12:00:00Z',
      '2027-03-28T01:00:00Z',
    ],
    ['a one-time alarm rings through it', { days: [] }, winter, '2026-12-22T08:00:00Z', '2026-12-23T06:30:00Z'],
    [
      'an alarm on a date rings through it',
      { date: '2026-12-24', time: '09:00' },
      winter,
      '2026-12-22T08:00:00Z',
      '2026-12-24T08:00:00Z',
    ],
    ['a holiday that is over changes nothing', { days: [1] }, winter, '2027-01-02T08:00:00Z', '2027-01-04T06:30:00Z'],
  ];
  for (const [name, fields, holiday, now, expected] of cases) {
    const a = alarm({ ...fields, handled: ms(now) });
    assert.equal(iso(S.nextRing(a, ms(now), holiday).at), expected, name);
  }
});

test('on a holiday a repeating alarm passes silently; ended or cleared, nothing is reported missed', () => {
  process.env.TZ = 'Europe/Berlin';
  const holiday = { first: '2026-12-21', last: '2026-12-22' };
  const a = alarm({ days: [1, 2, 3, 4, 5], handled: ms('2026-12-20T12:00:00Z') });
  // Monday on the holiday: skipped; cleared on Tuesday at noon, Tuesday's 07:30 is not missed.
  assert.deepEqual(run(a, '2026-12-21T06:00:00Z', '2026-12-21T08:00:00Z', holiday), ['skipped 2026-12-21T06:30:00Z']);
  assert.deepEqual(run(a, '2026-12-22T06:00:00Z', '2026-12-22T08:00:00Z', holiday), ['skipped 2026-12-22T06:30:00Z']);
  assert.deepEqual(run(a, '2026-12-22T11:00:00Z', '2026-12-23T07:00:00Z', null), ['ring 2026-12-23T06:30:00Z']);
  // A page closed over the whole holiday and opened on its last evening: nothing to report.
  const b = alarm({ days: [1, 2, 3, 4, 5], handled: ms('2026-12-19T12:00:00Z') });
  assert.deepEqual(run(b, '2026-12-22T18:00:00Z', '2026-12-22T18:00:00Z', holiday), ['skipped 2026-12-22T06:30:00Z']);
  // "Skip next" skips the first occurrence the holiday leaves.
  const c = alarm({ days: [1, 2, 3, 4, 5], handled: ms('2026-12-18T12:00:00Z') });
  assert.deepEqual(S.skipNext(c, ms('2026-12-18T12:00:00Z'), holiday), { skipNext: '2026-12-23' });
});

test('the holiday as the form gives it, as it is kept, and when it ends', () => {
  process.env.TZ = 'Europe/Berlin';
  const now = ms('2026-12-16T10:00:00Z');
  const cases = [
    // [first, last, result: the value or the errors]
    ['2026-12-21', '2027-01-01', { first: '2026-12-21', last: '2027-01-01' }],
    ['2026-12-16', '2026-12-16', { first: '2026-12-16', last: '2026-12-16' }],
    ['٢٠٢٦-١٢-٢١', '2027-1-1', { first: '2026-12-21', last: '2027-01-01' }],
    ['2026-12-10', '2026-12-20', { first: '2026-12-10', last: '2026-12-20' }],
    ['2026-12-21', '2026-12-20', null, { last: 'holiday.errorOrder' }],
    ['2026-12-14', '2026-12-15', null, { last: 'holiday.errorPast' }],
    ['', '2027-02-30', null, { first: 'holiday.errorDay', last: 'holiday.errorDay' }],
  ];
  for (const [first, last, value, errors] of cases) {
    const r = H.validate(first, last, now);
    assert.deepEqual(r, value ? { ok: true, value } : { ok: false, errors }, first + ' ' + last);
  }
  const h = { first: '2026-12-21', last: '2027-01-01' };
  assert.deepEqual(H.read(H.write(h)), h);
  for (const bad of ['', 'x', '[]', '{"first":"2027-01-02","last":"2027-01-01"}', '{"first":"2026-12-21"}']) {
    assert.equal(H.read(bad), null, bad);
  }
  // It lasts to the end of its last day, in the zone shown.
  assert.equal(H.current(h, ms('2027-01-01T22:59:00Z')), h);
  assert.equal(H.current(h, ms('2027-01-01T23:00:00Z')), null);
  assert.equal(H.covers(h, ms('2026-12-20T22:59:00Z')), false);
  assert.equal(H.covers(h, ms('2026-12-20T23:00:00Z')), true);
});

test('an alarm on a date is stored as version 2 with its date; others stay version 1 as before', () => {
  process.env.TZ = 'Europe/Berlin';
  const now = ms('2026-12-16T10:00:00Z');
  const draft = (fields) => A.validateDraft({ time: '7:30', label: '', days: [], snooze: '10', ...fields }, now);
  const dated = draft({ date: '2026-12-24' });
  assert.deepEqual(dated.value.date, '2026-12-24');
  const list = A.applyDraft([], 'new', dated.value, now).entries;
  const plain = A.applyDraft(list, 'new', draft({ days: [1] }).value, now).entries;
  const stored = JSON.parse(A.serialise(plain));
  assert.deepEqual(Object.keys(stored[0]).slice(0, 7), ['v', 'id', 'time', 'label', 'days', 'date', 'enabled']);
  assert.deepEqual([stored[0].v, stored[0].date, stored[0].days], [2, '2026-12-24', []]);
  assert.deepEqual([stored[1].v, 'date' in stored[1]], [1, false]);
  // Read back unchanged; a date beside days, or no real day, is kept as written, not guessed at.
  const again = A.parse(A.serialise(plain), now);
  assert.equal(A.serialise(again.entries), A.serialise(plain));
  const odd = A.parse(
    JSON.stringify([
      { v: 2, id: 'x', time: '07:30', date: '2026-12-24', days: [1] },
      { v: 2, id: 'y', time: '07:30', date: '2026-02-30' },
    ]),
    now
  );
  assert.deepEqual(
    odd.entries.map((e) => e.why),
    ['unreadable', 'unreadable']
  );
  // Edited to repeat instead, it is version 1 again, without a date.
  const undated = A.applyDraft(plain, stored[0].id, draft({ days: [2] }).value, now).entries;
  assert.deepEqual([JSON.parse(A.serialise(undated))[0].v, 'date' in JSON.parse(A.serialise(undated))[0]], [1, false]);
});

test('the editor refuses a date that is not a day, one beside weekdays, and one already past', () => {
  process.env.TZ = 'Europe/Berlin';
  const now = ms('2026-12-16T10:00:00Z');
  const cases = [
    // [time, date, days, error of the date field (null: accepted)]
    ['7:30', '2026-12-17', [], null],
    ['12:00', '2026-12-16', [], null],
    ['11:00', '2026-12-16', [], 'errors.datePast'],
    ['07:30', '2026-12-15', [], 'errors.datePast'],
    ['7:30', '2026-12-17', [1], 'errors.dateWithDays'],
    ['7:30', '?', [], 'errors.date'],
    ['7:30', '2026-13-01', [], 'errors.date'],
    ['7:30', '', [], null],
  ];
  for (const [time, date, days, error] of cases) {
    const r = A.validateDraft({ time, date, days, snooze: '10' }, now);
    assert.equal(r.ok ? null : r.errors.date, error, time + ' ' + date);
  }
});

// When alarms fall due, in real zones. The zone is switched through process.env.TZ, which node
// honours from the next Date call on; the first test proves that before the others rely on it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const S = load('lib/timefmt', 'alarms/schedule').schedule;

const MIN = 60 * 1000;
const ms = (iso) => {
  const t = Date.parse(iso);
  assert.ok(!Number.isNaN(t), iso);
  return t;
};
const iso = (t) => (t === null ? null : new Date(t).toISOString());

function zone(tz) {
  process.env.TZ = tz;
}

function alarm(fields) {
  return {
    time: '07:30',
    days: [],
    enabled: true,
    snooze: 10,
    skipNext: null,
    snoozeUntil: null,
    handled: 0,
    ...fields,
  };
}

// Drives check() the way the page does: a tick at every `step` from `from` to `to`, applying the
// changes; `jumps` maps a tick instant to the instant the clock shows right after it.
function run(a, from, to, { step = 1000, jumps = {} } = {}) {
  const events = [];
  for (let t = ms(from), end = ms(to); t <= end; t += step) {
    if (jumps[iso(t)]) t = ms(jumps[iso(t)]);
    for (let r = S.check(a, t); ; r = S.check(a, t)) {
      Object.assign(a, r.changes);
      if (!r.event) break;
      if (r.event === 'missed') a.missed = r.at; // as the page marks it
      events.push({ event: r.event, at: iso(r.at), late: r.late, source: r.source });
    }
  }
  return events;
}

test('process.env.TZ switches the zone of Date', () => {
  zone('America/New_York');
  assert.equal(new Date(ms('2024-01-15T12:00:00Z')).getHours(), 7);
  zone('Europe/London');
  assert.equal(new Date(ms('2024-01-15T12:00:00Z')).getHours(), 12);
});

test('next occurrence by calendar date', async (t) => {
  const cases = [
    // [name, zone, alarm, after, expected first occurrence after it]
    ['once, later today', 'Europe/London', { time: '07:30' }, '2024-05-01T06:00:00+01:00', '2024-05-01T07:30:00+01:00'],
    [
      'once, time passed: tomorrow',
      'Europe/London',
      { time: '07:30' },
      '2024-05-01T07:30:00+01:00',
      '2024-05-02T07:30:00+01:00',
    ],
    [
      'weekdays from a Friday: Monday',
      'Europe/London',
      { days: [1, 2, 3, 4, 5] },
      '2024-05-03T08:00:00+01:00',
      '2024-05-06T07:30:00+01:00',
    ],
    [
      'Sunday only from a Sunday after it',
      'America/New_York',
      { days: [0] },
      '2024-05-05T07:31:00-04:00',
      '2024-05-12T07:30:00-04:00',
    ],
    ['midnight over a year end', 'Europe/London', { time: '00:00' }, '2024-12-31T23:59:30Z', '2025-01-01T00:00:00Z'],
    ['23:59 on the same day', 'Europe/London', { time: '23:59' }, '2024-12-31T23:58:59Z', '2024-12-31T23:59:00Z'],
    [
      '29 February exists in 2024',
      'America/New_York',
      { time: '00:15' },
      '2024-02-28T23:00:00-05:00',
      '2024-02-29T00:15:00-05:00',
    ],
    ['Thursdays: 29 February 2024', 'Europe/London', { days: [4] }, '2024-02-23T12:00:00Z', '2024-02-29T07:30:00Z'],
    [
      '28 February 2023 is followed by 1 March',
      'Europe/London',
      { time: '06:00' },
      '2023-02-28T07:00:00Z',
      '2023-03-01T06:00:00Z',
    ],
    // A weekly alarm keeps its wall time over a change of offset: never an hour off.
    [
      'over spring forward, New York',
      'America/New_York',
      { time: '07:00', days: [0] },
      '2024-03-09T12:00:00-05:00',
      '2024-03-10T07:00:00-04:00',
    ],
    [
      'over fall back, London',
      'Europe/London',
      { time: '07:00', days: [0] },
      '2024-10-26T12:00:00+01:00',
      '2024-10-27T07:00:00Z',
    ],
    // Inside the skipped hour: the first moment after the gap.
    [
      '02:30 on spring forward, New York',
      'America/New_York',
      { time: '02:30' },
      '2024-03-10T00:00:00-05:00',
      '2024-03-10T03:00:00-04:00',
    ],
    [
      '02:00 on spring forward, New York',
      'America/New_York',
      { time: '02:00' },
      '2024-03-10T00:00:00-05:00',
      '2024-03-10T03:00:00-04:00',
    ],
    [
      '01:59 before the gap, New York',
      'America/New_York',
      { time: '01:59' },
      '2024-03-10T00:00:00-05:00',
      '2024-03-10T01:59:00-05:00',
    ],
    [
      '03:00 right after the gap, New York',
      'America/New_York',
      { time: '03:00' },
      '2024-03-10T00:00:00-05:00',
      '2024-03-10T03:00:00-04:00',
    ],
    [
      '01:30 on spring forward, London',
      'Europe/London',
      { time: '01:30' },
      '2024-03-31T00:00:00Z',
      '2024-03-31T02:00:00+01:00',
    ],
    // A repeated hour: the first pass only.
    [
      '01:30 on fall back, New York',
      'America/New_York',
      { time: '01:30' },
      '2024-11-03T00:00:00-04:00',
      '2024-11-03T01:30:00-04:00',
    ],
    [
      'after the first 01:30 pass: the next day',
      'America/New_York',
      { time: '01:30' },
      '2024-11-03T01:30:00-04:00',
      '2024-11-04T01:30:00-05:00',
    ],
    [
      '01:30 on fall back, London',
      'Europe/London',
      { time: '01:30' },
      '2024-10-27T00:00:00+01:00',
      '2024-10-27T01:30:00+01:00',
    ],
    // A zone that skipped a whole date: that date has no occurrence.
    [
      'Samoa skipped 30 December 2011',
      'Pacific/Apia',
      { time: '09:00' },
      '2011-12-29T12:00:00-10:00',
      '2011-12-31T09:00:00+14:00',
    ],
  ];
  for (const [name, tz, fields, after, expected] of cases) {
    await t.test(name, () => {
      zone(tz);
      assert.equal(iso(S.nextOccurrence(alarm(fields), ms(after))), iso(ms(expected)));
    });
  }
});

test('rings once a day, every day of a year, at the wall time or just after its gap', async (t) => {
  for (const tz of ['America/New_York', 'Europe/London']) {
    for (const time of ['00:00', '01:30', '02:30', '07:30', '23:59']) {
      await t.test(`${tz} ${time}`, () => {
        zone(tz);
        const [h, m] = time.split(':').map(Number);
        const a = alarm({ time, days: [0, 1, 2, 3, 4, 5, 6], handled: ms('2024-01-01T00:00:00Z') - 2 * 86400000 });
        let now = a.handled;
        const days = new Map();
        // Ticks only when something is due, as the page's tick does with dueAt.
        for (;;) {
          now = Math.max(now + 1000, S.dueAt(a));
          if (now > ms('2025-01-02T00:00:00Z')) break;
          const r = S.check(a, now);
          Object.assign(a, r.changes);
          if (r.event === 'ring') {
            const d = new Date(r.at);
            const key = S.dateKey(r.at);
            assert.ok(!days.has(key), `rang twice on ${key}`);
            days.set(key, r.at);
            const wall = d.getHours() * 60 + d.getMinutes();
            if (wall !== h * 60 + m) {
              // Only inside a gap: the instant before is still before the alarm time.
              const b = new Date(r.at - 1);
              assert.ok(wall > h * 60 + m && b.getHours() * 60 + b.getMinutes() < h * 60 + m, key);
            }
            assert.equal(r.late, 0);
          }
        }
        const in2024 = [...days.keys()].filter((k) => k.startsWith('2024-'));
        assert.equal(in2024.length, 366, 'one ring on every day of 2024');
      });
    }
  }
});

test('a fall-back day rings once, a spring-forward day at the end of the gap', async (t) => {
  const cases = [
    [
      'America/New_York',
      '01:30',
      '2024-11-03T00:00:00-04:00',
      '2024-11-03T04:00:00-05:00',
      ['2024-11-03T01:30:00-04:00'],
    ],
    ['Europe/London', '01:15', '2024-10-27T00:00:00+01:00', '2024-10-27T03:00:00Z', ['2024-10-27T01:15:00+01:00']],
    [
      'America/New_York',
      '02:15',
      '2024-03-10T00:00:00-05:00',
      '2024-03-10T05:00:00-04:00',
      ['2024-03-10T03:00:00-04:00'],
    ],
  ];
  for (const [tz, time, from, to, rings] of cases) {
    await t.test(`${tz} ${time}`, () => {
      zone(tz);
      const events = run(alarm({ time, days: [0], handled: ms(from) }), from, to);
      assert.deepEqual(
        events.map((e) => e.at),
        rings.map((r) => iso(ms(r)))
      );
      assert.ok(events.every((e) => e.event === 'ring' && e.late === 0));
    });
  }
});

test('a clock that jumps: rings if due within 15 minutes, saying how late; older is missed', async (t) => {
  const cases = [
    // [name, last tick before the jump, first tick after it, event, minutes late]
    ['10 minutes forward over the alarm', '2024-06-10T07:25:00', '2024-06-10T07:35:00', 'ring', 5],
    ['3 hours forward over the alarm', '2024-06-10T07:25:00', '2024-06-10T10:25:00', 'missed', 175],
    ['exactly 15 minutes late', '2024-06-10T07:29:00', '2024-06-10T07:45:00', 'ring', 15],
    ['15 minutes and a second late', '2024-06-10T07:29:00', '2024-06-10T07:45:01', 'missed', 15 + 1 / 60],
    [
      'suspended overnight, resumed before the next one',
      '2024-06-10T07:00:00',
      '2024-06-11T03:00:00',
      'missed',
      19.5 * 60,
    ],
    ['suspended over a weekend: only the latest is reported', '2024-06-07T07:00:00', '2024-06-10T07:40:00', 'ring', 10],
  ];
  for (const [name, before, after, event, late] of cases) {
    await t.test(name, () => {
      zone('Europe/London');
      const a = alarm({ time: '07:30', days: [1, 2, 3, 4, 5], handled: ms('2024-06-01T06:00:00+01:00') });
      a.handled = ms(before + '+01:00') - 1000;
      const events = run(a, before + '+01:00', after + '+01:00', {
        jumps: { [iso(ms(before + '+01:00'))]: after + '+01:00' },
      });
      assert.deepEqual(
        events.map((e) => [e.event, e.late / MIN]),
        [[event, late]]
      );
    });
  }
});

test('a clock set back: what is now in the future rings at its time; a step of seconds rings nothing twice', async (t) => {
  // Each case: the clock runs `ahead` (shown = real + ahead) from `from` to `to` in real time,
  // then is put right; then it runs correctly to `until`. Instants are real, London summer time.
  const day = '2024-06-10T';
  const cases = [
    // [name, alarm, ahead (ms), from, to, until, events while ahead, events after]
    [
      'daily, missed 2 h ahead (dual boot), rings at the real 07:00',
      { time: '07:00', days: [0, 1, 2, 3, 4, 5, 6] },
      2 * 60 * MIN,
      '05:59:50',
      '06:00:10',
      '07:00:05',
      [['missed', '07:00']],
      [['ring', '07:00']],
    ],
    [
      'once, missed 2 h ahead, switched on again and rings',
      { time: '07:00' },
      2 * 60 * MIN,
      '05:59:50',
      '06:00:10',
      '07:00:05',
      [['missed', '07:00']],
      [['ring', '07:00']],
    ],
    [
      'daily, rang 10 min early, rings again at its time',
      { time: '07:30', days: [0, 1, 2, 3, 4, 5, 6] },
      10 * MIN,
      '07:19:55',
      '07:20:05',
      '07:30:05',
      [['ring', '07:30']],
      [['ring', '07:30']],
    ],
    [
      'once, a clock 20 s fast rings once',
      { time: '07:30' },
      20 * 1000,
      '07:29:35',
      '07:29:50',
      '07:31:00',
      [['ring', '07:30']],
      [],
    ],
    [
      'daily, a clock 50 s fast rings once',
      { time: '07:30', days: [1] },
      50 * 1000,
      '07:29:05',
      '07:29:20',
      '07:31:00',
      [['ring', '07:30']],
      [],
    ],
  ];
  for (const [name, fields, ahead, from, to, until, whileAhead, after] of cases) {
    await t.test(name, () => {
      zone('Europe/London');
      const real = (hms) => ms(day + hms + '+01:00');
      const at = (hms) => iso(real(hms + ':00'));
      const a = alarm({ ...fields, handled: real('05:00:00') });
      const shown = (hms) => iso(real(hms) + ahead);
      const e1 = run(a, shown(from), shown(to));
      assert.deepEqual(
        e1.map((e) => [e.event, e.at]),
        whileAhead.map(([ev, hm]) => [ev, at(hm)])
      );
      const e2 = run(a, iso(real(to) + 1000), iso(real(until)));
      assert.deepEqual(
        e2.map((e) => [e.event, e.at, e.late]),
        after.map(([ev, hm]) => [ev, at(hm), 0])
      );
      if (whileAhead[0][0] === 'missed') assert.equal(a.missed, null, 'no longer reported missed');
    });
  }
  await t.test('a clock set back days rings the occurrences again too', () => {
    zone('Europe/London');
    const a = alarm({ time: '07:30', days: [0, 1, 2, 3, 4, 5, 6], handled: ms('2024-06-10T06:00:00+01:00') });
    assert.equal(run(a, '2024-06-10T07:29:58+01:00', '2024-06-10T07:30:01+01:00').length, 1);
    const events = run(a, '2024-06-07T07:29:59+01:00', '2024-06-07T07:30:01+01:00');
    assert.deepEqual(
      events.map((e) => [e.event, e.at]),
      [['ring', iso(ms('2024-06-07T07:30:00+01:00'))]]
    );
  });
  await t.test('a one-time alarm switched off by hand stays off', () => {
    zone('Europe/London');
    const a = alarm({ time: '07:00', enabled: false, handled: ms('2024-06-10T08:12:34+01:00') });
    assert.equal(run(a, '2024-06-10T06:59:00+01:00', '2024-06-10T07:01:00+01:00').length, 0);
    assert.equal(a.enabled, false);
  });
});

test('in the repeated hour of a fall-back day, an alarm set after the first pass rings at the second', async (t) => {
  const cases = [
    // [name, zone, alarm, set at, run to, rings]
    [
      'once, New York',
      'America/New_York',
      { time: '01:40' },
      '2024-11-03T01:20:00-05:00',
      '2024-11-03T03:00:00-05:00',
      ['2024-11-03T01:40:00-05:00'],
    ],
    [
      'once, London',
      'Europe/London',
      { time: '01:10' },
      '2024-10-27T01:05:00Z',
      '2024-10-27T03:00:00Z',
      ['2024-10-27T01:10:00Z'],
    ],
    [
      'once, Lord Howe (half an hour)',
      'Australia/Lord_Howe',
      { time: '01:50' },
      '2024-04-07T01:35:00+10:30',
      '2024-04-07T03:00:00+10:30',
      ['2024-04-07T01:50:00+10:30'],
    ],
    [
      'once, before the repeated hour: the first pass',
      'America/New_York',
      { time: '01:40' },
      '2024-11-03T00:30:00-04:00',
      '2024-11-03T03:00:00-05:00',
      ['2024-11-03T01:40:00-04:00'],
    ],
    [
      'daily, set in the second pass: rings then, and next day',
      'America/New_York',
      { time: '01:40', days: [0, 1, 2, 3, 4, 5, 6] },
      '2024-11-03T01:20:00-05:00',
      '2024-11-04T02:00:00-05:00',
      ['2024-11-03T01:40:00-05:00', '2024-11-04T01:40:00-05:00'],
    ],
    [
      'daily, set before: the first pass only',
      'America/New_York',
      { time: '01:40', days: [0, 1, 2, 3, 4, 5, 6] },
      '2024-11-03T00:30:00-04:00',
      '2024-11-04T02:00:00-05:00',
      ['2024-11-03T01:40:00-04:00', '2024-11-04T01:40:00-05:00'],
    ],
  ];
  for (const [name, tz, fields, setAt, to, rings] of cases) {
    await t.test(name, () => {
      zone(tz);
      const a = alarm({ ...fields, handled: ms(setAt) });
      const next = S.nextRing(a, ms(setAt)).at;
      assert.equal(iso(next), iso(ms(rings[0])), 'shown as the next ring');
      assert.equal(iso(S.dueAt(a)), iso(ms(rings[0])), 'due');
      const events = run(a, setAt, to, { step: 10000 });
      assert.deepEqual(
        events.map((e) => [e.event, e.at]),
        rings.map((r) => ['ring', iso(ms(r))])
      );
    });
  }
});

test('one-time alarms switch themselves off; a snooze still rings after that', () => {
  zone('Europe/London');
  const a = alarm({ time: '23:55', handled: ms('2024-06-10T12:00:00+01:00') });
  let events = run(a, '2024-06-10T23:54:58+01:00', '2024-06-10T23:55:01+01:00');
  assert.deepEqual(
    events.map((e) => e.event),
    ['ring']
  );
  assert.equal(a.enabled, false);
  Object.assign(a, S.snooze(a, ms('2024-06-10T23:55:30+01:00')));
  assert.equal(iso(a.snoozeUntil), iso(ms('2024-06-11T00:05:30+01:00')), 'snooze across midnight, from the press');
  assert.equal(S.nextRing(a, ms('2024-06-10T23:56:00+01:00')).at, a.snoozeUntil);
  events = run(a, '2024-06-11T00:04:58+01:00', '2024-06-12T00:00:00+01:00', { step: 500 });
  assert.deepEqual(
    events.map((e) => [e.event, e.source, e.at]),
    [['ring', 'snooze', iso(ms('2024-06-11T00:05:30+01:00'))]]
  );
  assert.equal(a.snoozeUntil, null);
});

test('a snooze counts from the press, its whole length, to the second', () => {
  const cases = [
    // [snooze minutes, pressed at, ends at]
    [10, '2024-06-10T12:06:04Z', '2024-06-10T12:16:04Z'],
    [10, '2024-06-10T12:06:00Z', '2024-06-10T12:16:00Z'],
    [1, '2024-06-10T11:13:16Z', '2024-06-10T11:14:16Z'],
    [1, '2024-06-10T12:06:59Z', '2024-06-10T12:07:59Z'],
    [5, '2024-06-10T12:06:59.900Z', '2024-06-10T12:11:59.900Z'],
  ];
  for (const [snooze, pressed, end] of cases)
    assert.equal(
      iso(S.snooze(alarm({ snooze }), ms(pressed)).snoozeUntil),
      iso(ms(end)),
      `${snooze} min at ${pressed}`
    );
});

test('a repeating alarm snoozed over midnight rings for the snooze and again the next night', () => {
  zone('America/New_York');
  const a = alarm({ time: '23:55', days: [0, 1, 2, 3, 4, 5, 6], snooze: 30, handled: ms('2024-06-10T12:00:00-04:00') });
  run(a, '2024-06-10T23:55:00-04:00', '2024-06-10T23:55:00-04:00');
  Object.assign(a, S.snooze(a, ms('2024-06-10T23:56:00-04:00')));
  const events = run(a, '2024-06-10T23:56:00-04:00', '2024-06-12T00:00:00-04:00', { step: 30000 });
  assert.deepEqual(
    events.map((e) => [e.source, e.at]),
    [
      ['snooze', iso(ms('2024-06-11T00:26:00-04:00'))],
      ['schedule', iso(ms('2024-06-11T23:55:00-04:00'))],
    ]
  );
});

test('a snooze that fell due long ago is missed, not rung', () => {
  zone('Europe/London');
  const a = alarm({ enabled: false, snoozeUntil: ms('2024-06-10T07:40:00+01:00') });
  const r = S.check(a, ms('2024-06-10T09:00:00+01:00'));
  assert.equal(r.event, 'missed');
  assert.equal(r.changes.snoozeUntil, null);
});

test('skip next: that one occurrence passes silently, the following one rings', () => {
  zone('Europe/London');
  const a = alarm({ days: [1, 2, 3, 4, 5], handled: ms('2024-06-07T12:00:00+01:00') }); // a Friday
  Object.assign(a, S.skipNext(a, ms('2024-06-08T10:00:00+01:00')));
  assert.equal(a.skipNext, '2024-06-10', 'the coming Monday');
  const next = S.nextRing(a, ms('2024-06-08T10:00:00+01:00'));
  assert.equal(iso(next.skipped), iso(ms('2024-06-10T07:30:00+01:00')));
  assert.equal(iso(next.at), iso(ms('2024-06-11T07:30:00+01:00')));
  const events = run(a, '2024-06-10T07:00:00+01:00', '2024-06-11T08:00:00+01:00', { step: 10000 });
  assert.deepEqual(
    events.map((e) => [e.event, e.at]),
    [
      ['skipped', iso(ms('2024-06-10T07:30:00+01:00'))],
      ['ring', iso(ms('2024-06-11T07:30:00+01:00'))],
    ]
  );
  assert.equal(a.skipNext, null);
  assert.equal(S.skipNext(alarm({ days: [] }), 0), null, 'a one-time alarm has nothing to skip');
});

test('a skip whose day passed while the page was closed is dropped', () => {
  zone('Europe/London');
  const a = alarm({ days: [1, 2, 3, 4, 5], skipNext: '2024-06-10', handled: ms('2024-06-07T12:00:00+01:00') });
  const r = S.check(a, ms('2024-06-11T07:31:00+01:00'));
  assert.equal(r.event, 'ring');
  assert.equal(r.changes.skipNext, null);
});

test('switched off: never due; dueAt is the next thing to look at', () => {
  zone('Europe/London');
  const off = alarm({ enabled: false, days: [1], handled: 0 });
  assert.equal(S.check(off, ms('2024-06-10T07:30:00+01:00')).event, null);
  assert.equal(S.dueAt(off), Infinity);
  const on = alarm({
    days: [1],
    handled: ms('2024-06-10T08:00:00+01:00'),
    snoozeUntil: ms('2024-06-10T08:10:00+01:00'),
  });
  assert.equal(iso(S.dueAt(on)), iso(ms('2024-06-10T08:10:00+01:00')));
  on.snoozeUntil = null;
  assert.equal(iso(S.dueAt(on)), iso(ms('2024-06-17T07:30:00+01:00')));
});

test('a ring that starts is marked on the alarm: when it fell due, since when it rings, and why', () => {
  zone('Europe/Paris');
  const a = alarm({ days: [1], handled: ms('2024-06-09T12:00:00+02:00') });
  const late = ms('2024-06-10T07:31:05+02:00');
  const r = S.check(a, late);
  assert.equal(r.event, 'ring');
  assert.deepEqual(r.changes.ringing, { at: ms('2024-06-10T07:30:00+02:00'), since: late, source: 'schedule' });
  const snoozed = alarm({ snoozeUntil: ms('2024-06-10T07:40:00+02:00'), enabled: false });
  const s = S.check(snoozed, ms('2024-06-10T07:40:01+02:00'));
  assert.deepEqual(s.changes.ringing, {
    at: snoozed.snoozeUntil,
    since: ms('2024-06-10T07:40:01+02:00'),
    source: 'snooze',
  });
  // Missed or skipped is no ring.
  assert.equal(
    S.check(alarm({ handled: ms('2024-06-10T06:00:00+02:00') }), ms('2024-06-10T09:00:00+02:00')).changes.ringing,
    undefined
  );
});

test('after a reload, a marked ring goes on for the rest of its length unless it was answered or ran out', async (t) => {
  zone('Europe/Paris');
  const due = ms('2024-06-10T07:30:00+02:00');
  const since = due + 20 * 1000; // it began to ring 20 s late
  const LENGTH = 10 * MIN;
  const ringing = { at: due, since, source: 'schedule' };
  const once = { days: [], enabled: false, handled: due, ringing };
  const weekly = { days: [1], enabled: true, handled: due, ringing };
  // [name, alarm fields, now, expected: {event, started?, missed?, keepsMark}]
  const cases = [
    ['one-time, 3 minutes in', once, since + 3 * MIN, { event: 'ring', started: since, keepsMark: true }],
    [
      'weekly, a second before its end',
      weekly,
      since + LENGTH - 1000,
      { event: 'ring', started: since, keepsMark: true },
    ],
    ['at its length: missed, as if it had run out here', once, since + LENGTH, { event: 'missed', missed: due }],
    ['an hour on: missed', weekly, since + 60 * MIN, { event: 'missed', missed: due }],
    ['snoozed meanwhile', { ...weekly, snoozeUntil: since + 5 * MIN }, since + MIN, { event: null }],
    ['weekly, switched off meanwhile', { ...weekly, enabled: false }, since + MIN, { event: null }],
    ['moved or switched on again after it began', { ...once, handled: since + MIN }, since + 2 * MIN, { event: null }],
    ['no mark: nothing rang', { ...weekly, ringing: undefined }, since + MIN, { event: null, noChange: true }],
    [
      'clock set back a few seconds: rings on, in full',
      once,
      since - 30 * 1000,
      { event: 'ring', started: since - 30 * 1000, keepsMark: true },
    ],
    ['clock set back before the ring: the schedule rings it again', once, due - 10 * MIN, { event: null }],
  ];
  for (const [name, fields, now, want] of cases) {
    await t.test(name, () => {
      const a = alarm(fields);
      const r = S.resumeRing(a, now, LENGTH);
      assert.equal(r.event, want.event);
      if (want.event === 'ring') {
        assert.deepEqual([r.at, r.late, r.source, r.started], [due, 20 * 1000, 'schedule', want.started]);
      }
      if (want.keepsMark || want.noChange) assert.deepEqual(r.changes, {});
      else assert.deepEqual(r.changes, want.missed ? { ringing: null, missed: want.missed } : { ringing: null });
    });
  }

  // The clock set back before the ring: with the mark cleared, the occurrence rings again at its time.
  const back = alarm(once);
  Object.assign(back, S.resumeRing(back, due - 10 * MIN, LENGTH).changes);
  const events = run(back, '2024-06-10T07:20:00+02:00', '2024-06-10T07:31:00+02:00');
  assert.deepEqual(
    events.map((e) => [e.event, e.at]),
    [['ring', iso(due)]]
  );
});

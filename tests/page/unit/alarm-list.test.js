'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const { alarmList: A, schedule: S } = load(
  'lib/timefmt',
  'lib/timeinput',
  'lib/liststore',
  'alarms/schedule',
  'alarms/alarm-list'
);

const NOW = Date.parse('2024-06-10T12:00:00Z');

function item(fields) {
  return {
    v: 1,
    id: 'a1',
    time: '07:30',
    label: 'Wake',
    days: [1, 2, 3, 4, 5],
    enabled: true,
    snooze: 10,
    skipNext: null,
    snoozeUntil: null,
    handled: NOW - 3600000,
    missed: null,
    ...fields,
  };
}

test('round trip keeps every field, odd labels, newer items and unknown keys as they were', () => {
  const stored = [
    item({
      label: '<img src=x onerror=alert(1)> "quoted" \\ \u00e9\u6642\ud83d\udd14 \u2028',
      snoozeUntil: NOW + 60000,
      skipNext: '2024-06-11',
      missed: NOW - 7200000,
    }),
    item({ id: 'x-2', days: [], enabled: false, snooze: 30, futureKey: { nested: [1, 2] } }),
    { v: 3, id: 'a9', when: 'tomorrow', zones: ['UTC'] },
    'written by hand',
    { v: 1, time: '7:30' },
  ];
  const text = JSON.stringify(stored);
  const first = A.parse(text, NOW);
  assert.equal(first.ok, true);
  assert.equal(A.serialise(first.entries), text);
  assert.deepEqual(
    first.entries.slice(2).map((e) => e.why),
    ['newer', 'unreadable', 'unreadable']
  );
  assert.equal(first.entries[0].label, stored[0].label);
});

test('version 1 items missing optional keys get defaults; bad ids are replaced without clashing', () => {
  const r = A.parse(
    JSON.stringify([
      { v: 1, time: '06:00' },
      { v: 1, id: 'a1', time: '06:05', days: [5, 1, 1] },
      { v: 1, id: 'a1', time: '06:10' },
      { v: 1, id: 'has space', time: '06:15' },
      { v: 3, id: 'a2' },
    ]),
    NOW
  );
  assert.equal(r.ok, true);
  const [a, b, c, d] = r.entries;
  assert.deepEqual(
    {
      label: a.label,
      days: a.days,
      enabled: a.enabled,
      snooze: a.snooze,
      skipNext: a.skipNext,
      snoozeUntil: a.snoozeUntil,
      handled: a.handled,
      missed: a.missed,
    },
    {
      label: '',
      days: [],
      enabled: true,
      snooze: 10,
      skipNext: null,
      snoozeUntil: null,
      handled: NOW,
      missed: null,
    }
  );
  assert.deepEqual(b.days, [1, 5]);
  assert.equal(b.id, 'a1');
  const ids = [a.id, b.id, c.id, d.id, 'a2'];
  assert.equal(new Set(ids).size, ids.length, `unique ids: ${ids}`);
});

test('ids and keys named like object members are kept as they are', async (t) => {
  // JSON text, not an object literal: a literal "__proto__" key would set the prototype instead.
  const cases = [
    [
      'ids',
      '[' +
        ['constructor', '__proto__', 'toString', 'hasOwnProperty', 'valueOf']
          .map(
            (id, i) =>
              `{"v":1,"id":"${id}","time":"07:0${i}","label":"","days":[],"enabled":true,"snooze":10,` +
              '"skipNext":null,"snoozeUntil":null,"handled":1,"missed":null}'
          )
          .join(',') +
        ']',
    ],
    [
      'unknown keys',
      '[{"v":1,"id":"a1","time":"07:30","label":"","days":[],"enabled":true,"snooze":10,' +
        '"skipNext":null,"snoozeUntil":null,"handled":1,"missed":null,"__proto__":{"x":1},"constructor":2,' +
        '"toString":"t"}]',
    ],
    [
      'a primitive under "__proto__"',
      '[{"v":1,"id":"a1","time":"07:30","label":"","days":[],"enabled":true,' +
        '"snooze":10,"skipNext":null,"snoozeUntil":null,"handled":1,"missed":null,"__proto__":5}]',
    ],
  ];
  for (const [name, text] of cases) {
    await t.test(name, () => {
      const first = A.parse(text, NOW);
      assert.equal(first.ok, true);
      assert.equal(A.serialise(first.entries), text, 'written back unchanged');
      assert.equal(A.serialise(A.parse(A.serialise(first.entries), NOW).entries), text, 'and on the next load');
    });
  }
  await t.test('a new alarm beside them gets a fresh id', () => {
    const entries = A.parse('[{"v":1,"id":"__proto__","time":"07:30"},{"v":1,"id":"a1","time":"07:40"}]', NOW).entries;
    const made = A.makeAlarm({ time: '08:00', label: '', days: [], snooze: 10 }, entries, NOW);
    assert.equal(made.id, 'a2');
    assert.deepEqual(
      entries.map((e) => e.id),
      ['__proto__', 'a1']
    );
  });
});

test('items that cannot be read are kept, not guessed at', async (t) => {
  const cases = [
    ['no version', { id: 'a1', time: '07:30' }],
    ['version 0', item({ v: 0 })],
    ['version as text', item({ v: '1' })],
    ['hour 24', item({ time: '24:00' })],
    ['time without a leading zero', item({ time: '7:30' })],
    ['weekday 7', item({ days: [7] })],
    ['weekday as text', item({ days: ['1'] })],
    ['days not a list', item({ days: 'weekdays' })],
    ['snooze 0', item({ snooze: 0 })],
    ['snooze 31', item({ snooze: 31 })],
    ['snooze 2.5', item({ snooze: 2.5 })],
    ['label a number', item({ label: 7 })],
    ['enabled as text', item({ enabled: 'yes' })],
    ['null', null],
    ['a list', [item({})]],
  ];
  for (const [name, value] of cases) {
    await t.test(name, () => {
      const r = A.parse(JSON.stringify([value]), NOW);
      assert.equal(r.ok, true);
      assert.deepEqual(r.entries[0], { kept: value, why: 'unreadable' });
    });
  }
});

test('a stored list that is not a JSON array is reported, never read as empty', async (t) => {
  const cases = [
    ['', 'empty'],
    ['   ', 'empty'],
    [null, 'empty'],
    ['{"alarms":[]}', 'not-array'],
    ['null', 'not-array'],
    ['"[]"', 'not-array'],
    ['7', 'not-array'],
    ['[{"v":1,', 'not-json'],
    ['[1,]', 'not-json'],
    ['alarms=7:30', 'not-json'],
    ["['07:30']", 'not-json'],
  ];
  for (const [text, reason] of cases) {
    await t.test(JSON.stringify(text), () => {
      assert.deepEqual(A.parse(text, NOW), { ok: false, reason });
    });
  }
  assert.deepEqual(A.parse('[]', NOW), { ok: true, entries: [] });
  assert.deepEqual(A.parse(' [ ] ', NOW), { ok: true, entries: [] });
});

test('size: an edit fits only if the list stays within 32,767 characters whatever later rings change', () => {
  const base = item({ label: '' });
  const projectedFor = (label) => A.projectedLength([{ ...base, label }]);
  const room = A.LIMIT - projectedFor('');
  const atLimit = [{ ...base, label: 'x'.repeat(room) }];
  assert.deepEqual(A.fits(atLimit), { ok: true, length: 32767, limit: 32767 });
  assert.deepEqual(A.fits([{ ...base, label: 'x'.repeat(room + 1) }]), { ok: false, length: 32768, limit: 32767 });
  // A quote takes two characters once written: the limit is on the written text.
  assert.equal(A.fits([{ ...base, label: '"'.repeat(room / 2 + 1) }]).ok, false);

  // Whatever the schedule does to a list that fits, the written text still fits.
  const alarm = atLimit[0];
  const changed = [
    { enabled: false },
    { skipNext: '2024-12-31' },
    { snoozeUntil: Date.parse('2286-11-20T17:46:39.999Z') },
    { handled: Date.parse('2286-11-20T17:46:39.999Z'), missed: Date.parse('2286-11-20T17:46:39.999Z') },
    { ...S.snooze(alarm, Date.now()), missed: Date.now(), enabled: false, skipNext: '2099-01-01' },
  ];
  for (const c of changed) assert.ok(A.serialise([{ ...alarm, ...c }]).length <= A.LIMIT, JSON.stringify(c));
  const stamp = Date.parse('2286-11-20T17:46:39.999Z');
  const ringing = { ringing: { at: stamp, since: stamp, source: 'schedule' }, handled: stamp, enabled: false };
  const marked = A.serialise([{ ...alarm, ...ringing }]);
  assert.ok(marked.length <= A.LIMIT && marked.includes('"ringing"'), 'an alarm that fits has room for its ring mark');
  // A list an older page filled to the limit is still written whole, without the mark.
  const rung = { ...alarm, handled: stamp, enabled: false };
  const full = { ...rung, label: rung.label + 'x'.repeat(A.LIMIT - A.serialise([rung]).length) };
  assert.equal(A.serialise([full]).length, A.LIMIT);
  assert.equal(A.serialise([{ ...full, ringing: ringing.ringing }]), A.serialise([full]));
});

test('the mark of a ring going on: kept while set, written only then, an unreadable one dropped', async (t) => {
  const mark = { at: NOW - 60000, since: NOW - 30000, source: 'snooze' };
  const text = JSON.stringify([item({ tone: 'bell', volume: 0.5, ring: 60, ringing: mark, later: 1 })]);
  const read = A.parse(text, NOW).entries[0];
  assert.deepEqual(read.ringing, mark);
  assert.equal(A.serialise([read]), text, 'written back byte for byte');
  // Answered: the key goes, and the list reads as one written before marks existed.
  assert.equal(A.serialise([A.edited(read, { ringing: null })]), text.replace(/,"ringing":\{[^}]*\}/, ''));

  const bad = [
    ['not an object', 'yes'],
    ['no start', { at: NOW, source: 'schedule' }],
    ['unknown source', { at: NOW, since: NOW, source: 'timer' }],
    ['a negative instant', { at: -1, since: NOW, source: 'schedule' }],
  ];
  for (const [name, value] of bad) {
    await t.test(name, () => {
      const entry = A.parse(JSON.stringify([item({ ringing: value })]), NOW).entries[0];
      assert.equal(entry.kept, undefined, 'the alarm itself is read');
      assert.equal(entry.ringing, undefined);
      assert.doesNotMatch(A.serialise([entry]), /ringing/);
    });
  }

  // Moving a ringing alarm to another time ends its ring for good.
  const moved = A.applyDraft([read], 'a1', { time: '08:00', label: 'Wake', days: [1], snooze: 10 }, NOW).entries[0];
  assert.equal(moved.ringing, null);
});

test('times as typed', () => {
  const cases = [
    ['7:30', '07:30'],
    ['07:30', '07:30'],
    ['0730', '07:30'],
    ['730', '07:30'],
    ['7.30', '07:30'],
    [' 23:59 ', '23:59'],
    ['0:00', '00:00'],
    ['7:30 pm', '19:30'],
    ['7:30PM', '19:30'],
    ['7pm', '19:00'],
    // Digits as other scripts write them: Arabic-Indic, Persian, Devanagari, full width.
    ['\u0667:\u0663\u0660', '07:30'],
    ['\u06f2\u06f3:\u06f4\u06f5', '23:45'],
    ['\u0967\u096f:\u0966\u0966', '19:00'],
    ['\uff17\uff1a\uff13\uff10', '07:30'],
    ['12 am', '00:00'],
    ['12:15 p.m.', '12:15'],
    ['12:15 a.m.', '00:15'],
    ['24:00', null],
    ['7:60', null],
    ['13:00 pm', null],
    ['0 am', null],
    // A bare hour is that hour, as a timer takes a bare number.
    ['7', '07:00'],
    ['', null],
    ['seven', null],
    ['7:3', null],
    ['-1:00', null],
  ];
  for (const [text, expected] of cases) assert.equal(globalThis.Tavrin.timeInput.parse(text), expected, text);
});

test('the editor draft: time and snooze are checked, days cleaned, a new alarm counts from now', () => {
  assert.deepEqual(A.validateDraft({ time: '25:00', label: 'x', days: [], snooze: '0' }).errors, {
    time: 'errors.time',
    snooze: 'errors.snooze',
  });
  for (const snooze of ['31', 'abc', '', '1.5', '-1']) {
    assert.equal(A.validateDraft({ time: '7:00', snooze }).ok, false, snooze);
  }
  const ok = A.validateDraft({ time: '6:45 am', label: 'Gym', days: [6, 0, 6, 9], snooze: ' 30 ' });
  assert.deepEqual(ok, { ok: true, value: { time: '06:45', label: 'Gym', days: [0, 6], snooze: 30 } });
  const made = A.makeAlarm(ok.value, [item({ id: 'a1' }), { kept: { v: 3, id: 'a2' }, why: 'newer' }], NOW);
  assert.equal(made.id, 'a3');
  assert.equal(made.handled, NOW);
  assert.equal(made.enabled, true);
  assert.equal(A.parse(A.serialise([made]), 0).entries[0].time, '06:45');
});

test('saving the editor: a moved or revived alarm counts from now; a new label keeps its skip and snooze', () => {
  const kept = { kept: 'by hand', why: 'unreadable' };
  const old = item({ skipNext: '2024-06-11', snoozeUntil: NOW + 60000, handled: NOW - 3600000 });
  const value = (fields) => ({ time: '07:30', label: 'Wake', days: [1, 2, 3, 4, 5], snooze: 10, ...fields });
  const cases = [
    // [what the editor saved, the alarm before, counts from now]
    [value({ label: 'Up' }), old, false],
    [value({ snooze: 5 }), old, false],
    [value({ time: '07:31' }), old, true],
    [value({ days: [1, 2, 3] }), old, true],
    [value({}), { ...old, enabled: false }, true],
  ];
  for (const [saved, before, fresh] of cases) {
    const result = A.applyDraft([kept, before], 'a1', saved, NOW);
    const after = result.entries[1];
    assert.equal(result.id, 'a1');
    assert.equal(result.entries[0], kept, 'other entries untouched');
    assert.deepEqual(
      [after.time, after.label, after.days, after.snooze, after.enabled],
      [saved.time, saved.label, saved.days, saved.snooze, true]
    );
    assert.deepEqual(
      [after.handled, after.skipNext, after.snoozeUntil],
      fresh ? [NOW, null, null] : [before.handled, before.skipNext, before.snoozeUntil],
      JSON.stringify(saved)
    );
  }
  assert.equal(A.applyDraft([kept], 'a1', value({}), NOW), null, 'a deleted alarm is not brought back');
  const added = A.applyDraft([old], 'new', value({ time: '09:00' }), NOW);
  assert.deepEqual([added.id, added.entries.length, added.entries[1].handled], ['a2', 2, NOW]);
});

test('an id a kept item holds is not given to a readable alarm as well', () => {
  const r = A.parse(
    JSON.stringify([
      { v: 3, id: 'a1' },
      { v: 1, id: 'a1', time: '06:00' },
      { v: 1, time: '06:05' },
    ]),
    NOW
  );
  const ids = [r.entries[0].kept.id, r.entries[1].id, r.entries[2].id];
  assert.equal(new Set(ids).size, 3, `unique ids: ${ids}`);
  assert.equal(r.entries[0].kept.id, 'a1', 'the kept item is written back as it was');
});

test('what an answer to a ring changes in the alarm: snooze, dismiss and missed each end the ring', () => {
  const ringing = { at: NOW - 60000, since: NOW - 30000, source: 'schedule' };
  const cases = [
    // [answer, the alarm, changes]
    ['snooze', item({ snooze: 7, ringing }), { snoozeUntil: NOW + 7 * 60000, ringing: null }],
    ['snooze', item({ snooze: 30 }), { snoozeUntil: NOW + 30 * 60000, ringing: null }],
    ['dismiss', item({ ringing }), { ringing: null }],
    // Its mark was dropped (a list too full for it): nothing to change, the alarm is still stored.
    ['dismiss', item({}), {}],
    ['missed', item({ ringing }), { missed: NOW - 60000, ringing: null }],
    ['stop', item({ ringing }), null],
  ];
  for (const [how, a, want] of cases) {
    assert.deepEqual(A.answered(a, how, NOW + 0.4, ringing.at), want, how);
  }
  // The answer is written with the alarm: a reload neither rings it on nor forgets the snooze.
  const entries = A.parse(JSON.stringify([item({ ringing })]), NOW).entries;
  const snoozed = A.withChanges(entries, 'a1', A.answered(entries[0], 'snooze', NOW, ringing.at));
  const back = A.parse(A.serialise(snoozed), NOW).entries[0];
  assert.equal(back.ringing, undefined);
  assert.equal(back.snoozeUntil, NOW + 10 * 60000);
  assert.equal(entries[0].ringing.at, ringing.at, 'the list answered is a new one: the old is as it was');
});

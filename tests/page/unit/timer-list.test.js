// Countdown timers: what each action does, ends across reloads, suspends and clock changes, and
// the stored list (kept untouched when it cannot be read).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const html = process.env.TAVRIN_HTML || path.join(__dirname, '../../../html');
for (const f of ['lib/liststore.js', 'lib/wallclock.js', 'timers/timer-list.js']) require(path.join(html, f));
const { timerList: Tm, listStore: L, wallClock: W } = globalThis.Tavrin;

const S = 1000;
const M = 60 * S;
const H = 60 * M;
const T0 = Date.parse('2024-06-10T12:00:00Z');

function summary(t, now) {
  return { state: t.state, remaining: Tm.remaining(t, now), total: t.total };
}

test("actions, step by step, with the time each leaves and the ring's full circle", () => {
  // [action, ms after T0, expected {state, remaining, total} at that instant]
  const steps = [
    ['start', 0, { state: 'running', remaining: 5 * M, total: 5 * M }],
    ['pause', 2 * M, { state: 'paused', remaining: 3 * M, total: 5 * M }],
    ['addMinute', 10 * M, { state: 'paused', remaining: 4 * M, total: 6 * M }],
    ['resume', 20 * M, { state: 'running', remaining: 4 * M, total: 6 * M }],
    ['addMinute', 21 * M, { state: 'running', remaining: 4 * M, total: 7 * M }],
    ['start', 22 * M, { state: 'running', remaining: 3 * M, total: 7 * M }],
    ['reset', 23 * M, { state: 'idle', remaining: 5 * M, total: 5 * M }],
    ['pause', 23 * M, { state: 'idle', remaining: 5 * M, total: 5 * M }],
    ['addMinute', 24 * M, { state: 'idle', remaining: 6 * M, total: 6 * M }],
    ['start', 25 * M, { state: 'running', remaining: 6 * M, total: 6 * M }],
  ];
  let t = Tm.create('t1', 5 * M, '  Tea  ');
  assert.equal(t.name, 'Tea');
  for (const [action, at, want] of steps) {
    t = Tm[action](t, T0 + at);
    assert.deepEqual(summary(t, T0 + at), want, `${action} at ${at / M} min`);
  }
  assert.equal(Tm.progress(t, T0 + 25 * M + 3 * M), 0.5);
});

test('a timer ends on time, rings, and +1 min or stop answer it', () => {
  let list = [Tm.start(Tm.create('t1', 3 * M, 'Eggs'), T0), Tm.start(Tm.create('t2', 10 * M), T0)];
  assert.equal(Tm.nextEnd(list), T0 + 3 * M);
  let r = Tm.check(list, T0 + 3 * M - 1);
  assert.deepEqual(r.rang, []);
  r = Tm.check(list, T0 + 3 * M);
  assert.deepEqual(r.rang, ['t1']);
  list = r.timers;
  assert.deepEqual({ state: list[0].state, endedAt: list[0].endedAt }, { state: 'ringing', endedAt: T0 + 3 * M });
  assert.deepEqual(Tm.check(list, T0 + 3 * M + S).rang, [], 'a ringing timer rings once');
  assert.equal(Tm.nextEnd(list), T0 + 10 * M);

  const more = Tm.addMinute(list[0], T0 + 4 * M);
  assert.deepEqual(summary(more, T0 + 4 * M), { state: 'running', remaining: M, total: M });
  const stopped = Tm.stop(list[0]);
  assert.deepEqual(summary(stopped, T0 + 4 * M), { state: 'idle', remaining: 3 * M, total: 3 * M });
  const silent = Tm.silence(list[0]);
  assert.deepEqual(
    { state: silent.state, missed: silent.missed, endedAt: silent.endedAt },
    { state: 'ended', missed: true, endedAt: T0 + 3 * M }
  );
  const again = Tm.start(silent, T0 + H);
  assert.deepEqual(summary(again, T0 + H), { state: 'running', remaining: 3 * M, total: 3 * M });
});

test('after a reload or a restart, a timer rings only if it ran out within the window', () => {
  const cases = [
    // [ms after its end at which the page looks again, state, rings]
    [-5 * S, 'running', false],
    [0, 'ringing', true],
    [14 * M, 'ringing', true],
    [Tm.RING_WINDOW, 'ringing', true],
    [Tm.RING_WINDOW + 1, 'ended', false],
    [5 * H, 'ended', false],
  ];
  for (const [after, state, rings] of cases) {
    const stored = L.serialise([Tm.start(Tm.create('t1', 5 * M), T0)], Tm.KIND);
    const read = L.parse(stored, Tm.KIND);
    const r = Tm.check(read.entries, T0 + 5 * M + after);
    assert.equal(r.timers[0].state, state, `${after} ms after the end`);
    assert.equal(r.rang.length, rings ? 1 : 0, `${after} ms after the end`);
    if (state === 'ended') {
      assert.equal(r.timers[0].endedAt, T0 + 5 * M, 'says when it ended');
      assert.equal(r.timers[0].missed, true);
    }
  }
  // A ring still going when the page was reloaded goes on; an old one falls silent.
  const ringing = Tm.check([Tm.start(Tm.create('t1', M), T0)], T0 + M).timers;
  const reread = L.parse(L.serialise(ringing, Tm.KIND), Tm.KIND).entries;
  assert.equal(Tm.check(reread, T0 + 2 * M).timers[0].state, 'ringing');
  assert.equal(Tm.check(reread, T0 + M + Tm.RING_WINDOW + 1).timers[0].state, 'ended');
});

test('after a reload, a timer that was ringing rings on for the rest of its ring, counted from its end', async (t) => {
  const END = T0 + 5 * M;
  // Stored while it rang, then read by the page that comes back.
  const stored = () => {
    const rang = Tm.check([Tm.start(Tm.create('t1', 5 * M, 'Tea'), T0)], END + 2 * S).timers;
    return L.parse(L.serialise(rang, Tm.KIND), Tm.KIND).entries;
  };
  // [the page loads at (ms after the end), the ring's length, state, the ring goes on from]
  const cases = [
    [0, 10 * M, 'ringing', END],
    [3 * M, 10 * M, 'ringing', END],
    [10 * M - 1, 10 * M, 'ringing', END],
    [10 * M, 10 * M, 'ended', null],
    [5 * H, 10 * M, 'ended', null],
    [10 * S, 15 * S, 'ringing', END],
    [20 * S, 15 * S, 'ended', null],
    // The clock was set back past the end since: its whole ring again, from now.
    [-H, 10 * M, 'ringing', END - H],
  ];
  for (const [after, length, state, from] of cases) {
    await t.test(`${after / S} s after the end, a ring of ${length / S} s`, () => {
      const r = Tm.resumeRings(stored(), END + after, length);
      assert.equal(r.timers[0].state, state);
      assert.deepEqual(r.rang, from === null ? [] : [{ id: 't1', started: from }]);
      assert.equal(r.timers[0].endedAt, END, 'says when it ended');
      assert.equal(r.timers[0].missed, state === 'ended');
      assert.deepEqual(Tm.check(r.timers, END + after).rang, [], 'and check() does not ring it a second time');
    });
  }
  await t.test('timers in other states and items kept unread are left as they are', () => {
    const list = L.parse(
      L.serialise(
        [
          Tm.start(Tm.create('t1', 5 * M), END),
          Tm.create('t2', M),
          Tm.pause(Tm.start(Tm.create('t3', M), T0), T0 + S),
          Tm.silence(stored()[0]),
        ],
        Tm.KIND
      ).replace(/^\[/, '[{"v":7,"state":"ringing","endedAt":0},'),
      Tm.KIND
    ).entries;
    const r = Tm.resumeRings(list, END + M, 10 * M);
    assert.deepEqual(r.rang, []);
    r.timers.forEach((x, i) => assert.equal(x, list[i]));
  });
});

// Plays a page that reads both clocks once a second: `events` maps a second to what happens to
// the wall clock before that reading ({set: ms} sets it by ms; {sleep: ms} suspends the machine,
// so the wall clock runs on and the monotonic one stands still).
function runPage(list, seconds, events) {
  let wall = T0;
  let mono = 1000;
  const clock = W.create(wall, mono);
  const rang = [];
  for (let s = 1; s <= seconds; s++) {
    wall += S;
    mono += S;
    const e = events[s];
    if (e && e.set) wall += e.set;
    if (e && e.sleep) wall += e.sleep;
    list = Tm.shift(list, clock.observe(wall, mono));
    const r = Tm.check(list, wall);
    list = r.timers;
    r.rang.forEach((id) => rang.push({ id, second: s, late: wall - list.find((t) => t.id === id).endedAt }));
  }
  return { list, rang, wall };
}

test('clock set back, clock set forward, suspend: a timer keeps its length or counts real time', () => {
  const five = () => [Tm.start(Tm.create('t1', 5 * M), T0)];
  // Set back an hour at second 60: still ends after 300 s of running.
  let r = runPage(five(), 400, { 60: { set: -H } });
  assert.deepEqual(
    r.rang.map((x) => [x.second, x.late]),
    [[300, 0]]
  );
  // Small corrections of time sync pass unnoticed: the end moves with the clock, by under a second.
  r = runPage(five(), 400, { 60: { set: -800 } });
  assert.equal(r.rang[0].second, 301);
  // A suspend counts: asleep for two minutes from second 60, it ends at second 180 of running.
  r = runPage(five(), 400, { 60: { sleep: 2 * M } });
  assert.deepEqual(
    r.rang.map((x) => [x.second, x.late]),
    [[180, 0]]
  );
  // Asleep past its end, within the window: it rings on waking, saying how late.
  r = runPage(five(), 400, { 100: { sleep: 10 * M } });
  assert.deepEqual(
    r.rang.map((x) => [x.second, x.late]),
    [[100, 100 * S + 10 * M - 5 * M]]
  );
  // Asleep for hours: it never rings, it shows when it ended.
  r = runPage(five(), 400, { 100: { sleep: 3 * H } });
  assert.deepEqual(r.rang, []);
  assert.deepEqual({ state: r.list[0].state, endedAt: r.list[0].endedAt }, { state: 'ended', endedAt: T0 + 5 * M });
  // Paused timers ignore all of this.
  r = runPage([Tm.pause(Tm.start(Tm.create('t1', 5 * M), T0), T0)], 10, { 2: { set: -H }, 3: { sleep: H } });
  assert.deepEqual(summary(r.list[0], r.wall), { state: 'paused', remaining: 5 * M, total: 5 * M });
});

test('stored list: round trip, defaults, and items kept untouched', () => {
  const good = [
    Tm.start(Tm.create('t1', 5 * M, 'Tea "green" <b>'), T0),
    Tm.pause(Tm.start(Tm.create('t2', 90 * M), T0), T0 + M),
    Tm.create('t3', 30 * S),
    Tm.silence(Tm.check([Tm.start(Tm.create('t4', M), T0)], T0 + M).timers[0]),
  ];
  const text = L.serialise(good, Tm.KIND);
  const back = L.parse(text, Tm.KIND);
  assert.equal(back.ok, true);
  assert.equal(L.serialise(back.entries, Tm.KIND), text);
  assert.deepEqual(
    back.entries.map((e) => summary(e, T0 + 2 * M)),
    good.map((e) => summary(e, T0 + 2 * M))
  );

  const odd = [
    { v: 1, id: 't1', duration: 60000, state: 'idle', future: { x: 1 } },
    { v: 2, id: 't9', duration: 'soon', state: 'hatching' },
    { v: 1, id: 't1', duration: 60000, state: 'running', endsAt: T0 },
    { v: 1, id: 't5', duration: 60000, state: 'running' },
    { v: 1, id: 't6', duration: 0, state: 'idle' },
    { v: 1, id: 't7', duration: 60000, state: 'paused', left: -1 },
    { v: 1, id: 't8', duration: 60000, state: 'ended' },
    { v: 1, id: 'tx', duration: Tm.MAX + 1, state: 'idle' },
    { v: 1, id: 'ty', duration: 60000, state: 'idle', name: 7 },
    'a note',
    [1, 2],
    null,
  ];
  const r = L.parse(JSON.stringify(odd), Tm.KIND);
  assert.equal(r.ok, true);
  assert.equal(L.serialise(r.entries, Tm.KIND).includes('"future":{"x":1}'), true, 'unknown keys written back');
  assert.deepEqual(
    r.entries.map((e) => e.why || e.state),
    [
      'idle',
      'newer',
      'running',
      'unreadable',
      'unreadable',
      'unreadable',
      'unreadable',
      'unreadable',
      'unreadable',
      'unreadable',
      'unreadable',
      'unreadable',
    ]
  );
  assert.deepEqual(L.keptCount(r.entries), { newer: 1, unreadable: 9 });
  const ids = L.live(r.entries).map((e) => e.id);
  assert.equal(ids[0], 't1');
  assert.notEqual(ids[1], 't1', 'a repeated id is replaced');
  assert.ok(!['t5', 't6', 't7', 't8', 't9', 'tx', 'ty'].includes(ids[1]), 'never by one a kept item has');
  assert.equal(
    JSON.parse(L.serialise(r.entries, Tm.KIND)).slice(3).map(JSON.stringify).join(),
    odd.slice(3).map(JSON.stringify).join(),
    'kept items written back as they were'
  );
  assert.notEqual(L.newId(r.entries, 't'), 't1');
});

test('stored list: ids and keys named like object members are kept as they are', async (t) => {
  // JSON text, not object literals: a literal "__proto__" key would set the prototype instead.
  const item = (id, more = '') =>
    `{"v":1,"id":"${id}","name":"","duration":60000,"state":"idle","total":60000,"left":60000${more}}`;
  const cases = [
    [
      'ids',
      '[' + ['constructor', '__proto__', 'toString', 'hasOwnProperty', 'valueOf'].map((id) => item(id)).join(',') + ']',
    ],
    ['unknown keys', '[' + item('t1', ',"__proto__":{"x":1},"constructor":2,"toString":"t","future":[1]') + ']'],
    ['a primitive under "__proto__"', '[' + item('t1', ',"__proto__":5') + ']'],
    ['beside an item kept unread', '[{"v":9,"id":"__proto__"},' + item('constructor', ',"__proto__":null') + ']'],
  ];
  for (const [name, text] of cases) {
    await t.test(name, () => {
      const first = L.parse(text, Tm.KIND);
      assert.equal(first.ok, true);
      assert.equal(L.serialise(first.entries, Tm.KIND), text, 'written back unchanged');
      const next = L.parse(L.serialise(first.entries, Tm.KIND), Tm.KIND).entries;
      assert.equal(L.serialise(next, Tm.KIND), text, 'and on the next load');
    });
  }
  await t.test('a timer that runs and is stopped keeps them', () => {
    const text = '[' + item('__proto__', ',"__proto__":{"x":1},"constructor":2') + ']';
    const [timer] = L.parse(text, Tm.KIND).entries;
    const stopped = Tm.stop(Tm.check([Tm.start(timer, T0)], T0 + M).timers[0]);
    assert.equal(L.serialise([stopped], Tm.KIND), text);
  });
  await t.test('a new timer beside them gets a fresh id', () => {
    const entries = L.parse(
      '[' + item('__proto__') + ',' + item('constructor') + ',' + item('t1') + ']',
      Tm.KIND
    ).entries;
    assert.deepEqual(
      entries.map((e) => e.id),
      ['__proto__', 'constructor', 't1']
    );
    assert.equal(L.newId(entries, 't'), 't2');
  });
});

test('a stored text that is no list is reported, not replaced', () => {
  for (const [text, reason] of [
    ['', 'empty'],
    [undefined, 'empty'],
    ['{"v":1}', 'not-array'],
    ['[{"v":1,', 'not-json'],
    ['null', 'not-array'],
  ]) {
    assert.deepEqual(L.parse(text, Tm.KIND), { ok: false, reason }, String(text));
  }
});

test('+1 min and creating stop at the longest a timer runs', () => {
  const long = Tm.create('t1', Tm.MAX);
  assert.equal(Tm.addMinute(long, T0), long);
  const running = Tm.start(Tm.create('t1', Tm.MAX - 30 * S), T0);
  assert.equal(Tm.remaining(Tm.addMinute(running, T0), T0), Tm.MAX);
  assert.equal(Tm.create('t1', Tm.MAX * 2).duration, Tm.MAX);
  assert.deepEqual(Tm.PRESETS, [1, 3, 5, 10, 15, 30, 60]);
});

// The page's entries kept by the program: the answer to "getstore" read, each change posted as the
// program takes it, and the one-time take-over of what the engine's shared storage holds.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load(
  'lib/duration',
  'lib/liststore',
  'lib/prefs',
  'timers/timer-list',
  'stopwatch/stopwatch-state',
  'world/world-clocks',
  'alarms/holiday',
  'lib/wake',
  'lib/program',
  'lib/program-entries'
);
const P = T.programEntries;

// A Storage over a plain object, recording nothing; `refuse` makes every call throw.
function shared(values = {}, refuse = false) {
  const data = { ...values };
  const check = () => {
    if (refuse) throw new Error('denied');
  };
  return {
    data,
    getItem: (k) => (check(), Object.prototype.hasOwnProperty.call(data, k) ? data[k] : null),
    setItem: (k, v) => (check(), (data[k] = String(v))),
  };
}

// The entries over a program whose messages are recorded as posted.
function programStore(entries = {}) {
  const posted = [];
  const program = T.program.create({ tavrin: { postMessage: (text) => posted.push(text) } });
  const store = P.create(new Map(Object.entries(entries)), program);
  return { store, posted };
}

test("the program's answer: an object of strings, names it can keep", () => {
  const cases = [
    ['{}', []],
    [
      '{"tavrin.timers":"[]","a-b_c.9":"x"}',
      [
        ['tavrin.timers', '[]'],
        ['a-b_c.9', 'x'],
      ],
    ],
    [
      '{"__proto__":"p","ok":"1"}',
      [
        ['__proto__', 'p'],
        ['ok', '1'],
      ],
    ],
    ['{"n":1,"o":{},"bad key":"x","ok":"1"}', [['ok', '1']]],
    ['[]', null],
    ['null', null],
    ['"{}"', null],
    ['{', null],
    ['', null],
  ];
  for (const [text, want] of cases) {
    const got = P.parse(text);
    assert.deepEqual(got && [...got], want, text);
  }
});

test('reads what was handed over; each change is posted once, as the program takes it', () => {
  const { store, posted } = programStore({ a: '1' });
  assert.equal(store.getItem('a'), '1');
  assert.equal(store.getItem('missing'), null);
  assert.equal(store.getItem('__proto__'), null);
  store.setItem('a', '1');
  store.setItem('b', 'x=y\n"z"');
  store.setItem('a', 2);
  store.removeItem('a');
  store.removeItem('a');
  assert.deepEqual(posted, ['store:b=x=y\n"z"', 'store:a=2', 'unstore:a']);
  assert.equal(store.length, 1);

  const longest = 'v'.repeat(P.MAX_VALUE);
  store.setItem('c', longest);
  assert.equal(posted.at(-1), 'store:c=' + longest);
  for (const [key, value] of [
    ['c', longest + 'v'],
    ['bad key', '1'],
    ['', '1'],
    ['k'.repeat(65), '1'],
  ]) {
    assert.throws(() => store.setItem(key, value), { name: 'QuotaExceededError' }, key);
  }
  assert.equal(store.getItem('c'), longest, 'a refused value leaves the stored one');
  assert.equal(posted.length, 4);
});

test('the shared storage is taken over once, by the first clock that finds it, and left in place', () => {
  const old = { 'tavrin.clock.prefs': '{"analog":true}', 'tavrin.stopwatch': 'sw', 'tavrin.alarms': '[]', x: '1' };
  const cases = [
    // [name, program store, shared storage, taken over]
    ['an empty clock takes the page keys', {}, old, ['tavrin.clock.prefs', 'tavrin.stopwatch']],
    ['a clock that keeps something takes nothing', { 'tavrin.timers': '[]' }, old, []],
    ['once taken, never again', {}, { ...old, [P.TAKEN]: '1' }, []],
    ['nothing of the page there: nothing to take', {}, { x: '1' }, []],
  ];
  for (const [name, entries, values, want] of cases) {
    const { store, posted } = programStore(entries);
    const s = shared(values);
    assert.deepEqual(P.takeOver(store, s), want, name);
    assert.deepEqual(
      posted,
      want.map((k) => 'store:' + k + '=' + values[k]),
      name
    );
    for (const [k, v] of Object.entries(values)) assert.equal(s.data[k], v, name + ': ' + k + ' stays');
    assert.equal(s.data[P.TAKEN], want.length || values[P.TAKEN] ? '1' : undefined, name + ': the mark');
  }
  const { store, posted } = programStore();
  assert.deepEqual(P.takeOver(store, shared(old, true)), [], 'refused storage');
  assert.deepEqual(P.takeOver(store, null), [], 'no storage');
  assert.deepEqual(posted, []);
});

test("every part's storage key is one the take-over knows", () => {
  for (const key of [
    T.prefs.KEY,
    T.timerList.STORAGE_KEY,
    T.stopwatchState.STORAGE_KEY,
    T.worldClocks.STORAGE_KEY,
    T.holiday.KEY,
  ]) {
    assert.ok(P.KEYS.includes(key), key);
  }
});

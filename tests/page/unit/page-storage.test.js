'use strict';
// Where the page keeps what it keeps: the program's entries once it answers, localStorage without
// the program or when the program cannot be asked, and never the shared storage while it is asked.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load('lib/wake', 'lib/program', 'lib/program-entries', 'lib/page-storage');

// A window with a recording program (none when program is false), its own localStorage and
// timers that run only when told.
function fakeWindow({ program = true, throws = false } = {}) {
  const posted = [];
  const timers = [];
  const local = new Map();
  const win = {
    posted,
    localStorage: {
      getItem: (k) => (local.has(k) ? local.get(k) : null),
      setItem: (k, v) => local.set(k, String(v)),
      removeItem: (k) => local.delete(k),
    },
    setTimeout: (fn) => timers.push(fn),
    clearTimeout: () => (timers.length = 0),
    runTimers: () => timers.splice(0).forEach((fn) => fn()),
  };
  if (program)
    win.tavrin = {
      postMessage: (text) => {
        if (throws) throw new Error('gone');
        posted.push(text);
      },
    };
  return win;
}

function open(win) {
  const storage = T.pageStorage.create({ win, program: T.program.create(win) });
  let done = 0;
  storage.open(() => done++);
  return { storage, done: () => done };
}

test('without the program, or when it cannot be asked, the page keeps things in localStorage at once', () => {
  for (const win of [fakeWindow({ program: false }), fakeWindow({ throws: true })]) {
    const { storage, done } = open(win);
    assert.equal(done(), 1);
    assert.equal(storage.storage(), win.localStorage);
  }
});

test("the program's answer gives the entries, whose changes go back to it; the fallback timer then does nothing", () => {
  const win = fakeWindow();
  const { storage, done } = open(win);
  assert.deepEqual(win.posted, ['getstore']);
  assert.equal(done(), 0, 'waits for the answer');
  win.tavrinStore('{"tavrin.timers":"[]"}');
  assert.equal(done(), 1);
  assert.equal(storage.storage().getItem('tavrin.timers'), '[]');
  storage.storage().setItem('tavrin.worldrow', '1');
  assert.deepEqual(win.posted, ['getstore', 'store:tavrin.worldrow=1']);
  win.runTimers();
  win.tavrinStore('{}');
  assert.equal(done(), 1, 'done once');
});

test('an answer that never comes, or one that is no object, leaves localStorage', () => {
  const late = fakeWindow();
  const first = open(late);
  late.runTimers();
  assert.equal(first.done(), 1);
  assert.equal(first.storage.storage(), late.localStorage);
  const wrong = fakeWindow();
  const second = open(wrong);
  wrong.tavrinStore('[1, 2]');
  assert.equal(second.done(), 1);
  assert.equal(second.storage.storage(), wrong.localStorage);
});

'use strict';
// The page's line to the program: what each message says, what happens without a program or when
// posting fails, and which window function each answer sets.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load.js');

const T = load('lib/wake', 'lib/program');

// A window whose program records each message; throws: every post throws.
function fakeWindow({ throws = false } = {}) {
  const posted = [];
  return {
    posted,
    tavrin: {
      postMessage: (text) => {
        if (throws) throw new Error('gone');
        posted.push(text);
      },
    },
  };
}

const SENDS = [
  ['getStore', [], 'getstore'],
  ['store', ['tavrin.timers', '[{"a":1}]'], 'store:tavrin.timers=[{"a":1}]'],
  ['unstore', ['tavrin.timers'], 'unstore:tavrin.timers'],
  ['getAlarms', [], 'getalarms'],
  ['saveAlarms', ['[{"id":"a"}]'], 'alarms:[{"id":"a"}]'],
  ['getAutostart', [], 'getautostart'],
  ['setAutostart', [true], 'autostart:1'],
  ['setAutostart', [false], 'autostart:0'],
  ['getStartClock', [], 'getstartclock'],
  ['setStartClock', [true], 'startclock:1'],
  ['setStartClock', [0], 'startclock:0'],
  ['timezone', ['Asia/Kolkata'], 'timezone:Asia/Kolkata'],
  ['timezone', [''], 'timezone:'],
  ['fullScreen', [], 'fullscreen'],
  ['dialog', [true], 'dialog:1'],
  ['dialog', [false], 'dialog:0'],
  ['ring', [], 'alarm'],
  [
    'ringNotice',
    [{ title: '07:30', body: 'Wake', stop: 'Dismiss', snooze: 'Snooze' }],
    'ring:07:30\nWake\nDismiss\nSnooze',
  ],
  ['ringNotice', [null], 'ring:'],
  ['wake', [1718000000000], 'wake:1718000000000'],
  ['wake', [null], 'wake:'],
];

test('each message says what it is, and reports that it was sent', () => {
  for (const [method, args, text] of SENDS) {
    const win = fakeWindow();
    const program = T.program.create(win);
    assert.equal(program.present(), true);
    assert.equal(program[method](...args), true, method);
    assert.deepEqual(win.posted, [text], method + ' ' + JSON.stringify(args));
  }
});

test('without a program, or when posting throws, nothing is sent and every message says false', () => {
  const windows = [
    ['no program', {}],
    ['no postMessage', { tavrin: {} }],
    ['postMessage no function', { tavrin: { postMessage: 'x' } }],
    ['post throws', fakeWindow({ throws: true })],
  ];
  for (const [name, win] of windows) {
    const program = T.program.create(win);
    assert.equal(program.present(), name === 'post throws', name);
    for (const [method, args] of SENDS) assert.equal(program[method](...args), false, name + ': ' + method);
  }
});

test('"wake:" goes to the program the first time and whenever the instant changes, never twice alike', () => {
  const win = fakeWindow();
  const program = T.program.create(win);
  const said = [null, null, 1718000000000, 1718000000000, 1718000600000, null].map((at) => program.wake(at));
  assert.deepEqual(win.posted, ['wake:', 'wake:1718000000000', 'wake:1718000600000', 'wake:']);
  assert.deepEqual(said, [true, false, true, false, true, true]);
});

test('on() sets the window function the program calls, and refuses a name it does not call', () => {
  const names = {
    store: 'tavrinStore',
    alarms: 'tavrinAlarms',
    wake: 'tavrinWake',
    autostart: 'tavrinAutostart',
    startClock: 'tavrinStartClock',
    answer: 'tavrinAnswer',
    key: 'tavrinKey',
    audioState: 'tavrinAudioState',
    keepInput: 'tavrinKeepInput',
    clockJumped: 'tavrinClockJumped',
  };
  const win = {};
  const program = T.program.create(win);
  for (const [name, fn] of Object.entries(names)) {
    const handler = () => name;
    program.on(name, handler);
    assert.equal(win[fn], handler, name);
  }
  assert.deepEqual(Object.keys(win).sort(), Object.values(names).sort());
  assert.throws(() => program.on('tavrinAlarms', () => {}), /no tavrinAlarms/);
  assert.throws(() => program.on('toString', () => {}));
  const stats = { lags: [] };
  program.publishStats(stats);
  assert.equal(win.tavrinStats, stats);
});

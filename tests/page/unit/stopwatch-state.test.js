// The stopwatch: its time across stops, reloads and clock changes, the laps' statistics and
// text, and the stored form (kept untouched when it cannot be read).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const html = process.env.TAVRIN_HTML || path.join(__dirname, '../../../html');
for (const f of ['lib/duration.js', 'lib/liststore.js', 'lib/wallclock.js', 'stopwatch/stopwatch-state.js'])
  require(path.join(html, f));
const { stopwatchState: SW, wallClock: W } = globalThis.Tavrin;

const T0 = Date.parse('2024-06-10T12:00:00Z');
const S = 1000;

// Runs `script` ([ms after T0, action]) and reads the time at the end.
function run(script, end) {
  let sw = SW.idle();
  for (const [at, action] of script) sw = SW[action](sw, T0 + at);
  return { sw, shown: SW.elapsed(sw, T0 + end) };
}

test('start, stop, lap and reset', () => {
  const cases = [
    ['never started', [], 5000, 0, []],
    ['running', [[0, 'start']], 5000, 5000, []],
    [
      'stopped keeps its time',
      [
        [0, 'start'],
        [3000, 'stop'],
      ],
      9000,
      3000,
      [],
    ],
    [
      'started again goes on from there',
      [
        [0, 'start'],
        [3000, 'stop'],
        [8000, 'start'],
      ],
      9000,
      4000,
      [],
    ],
    [
      'Space toggles',
      [
        [0, 'toggle'],
        [1000, 'toggle'],
        [2000, 'toggle'],
      ],
      2500,
      1500,
      [],
    ],
    [
      'laps while running only',
      [
        [0, 'start'],
        [1000, 'lap'],
        [2500, 'lap'],
        [3000, 'stop'],
        [4000, 'lap'],
      ],
      4000,
      3000,
      [1000, 2500],
    ],
    [
      'a second press in the same instant adds no lap',
      [
        [0, 'start'],
        [1000, 'lap'],
        [1000, 'lap'],
      ],
      1000,
      1000,
      [1000],
    ],
    [
      'reset clears all',
      [
        [0, 'start'],
        [1000, 'lap'],
        [2000, 'reset'],
      ],
      5000,
      0,
      [],
    ],
    [
      'start twice changes nothing',
      [
        [0, 'start'],
        [2000, 'start'],
      ],
      3000,
      3000,
      [],
    ],
  ];
  for (const [name, script, end, shown, laps] of cases) {
    const r = run(script, end);
    assert.equal(r.shown, shown, name);
    assert.deepEqual(r.sw.laps, laps, name);
  }
});

test('laps: split and total, best and worst marked once there are two, ties unmarked', () => {
  const rows = (laps) => SW.lapRows({ state: 'stopped', elapsed: laps[laps.length - 1] || 0, laps });
  assert.deepEqual(rows([12300]), [{ n: 1, split: 12300, total: 12300, best: false, worst: false }]);
  assert.deepEqual(
    rows([10000, 25000, 33000, 48000]).map((r) => [r.split, r.best, r.worst]),
    [
      [10000, false, false],
      [15000, false, true],
      [8000, true, false],
      [15000, false, false],
    ]
  );
  assert.deepEqual(
    rows([5000, 10000]).map((r) => [r.best, r.worst]),
    [
      [false, false],
      [false, false],
    ]
  );
  const words = { lap: (n) => `Lap ${n}`, best: 'best', worst: 'worst' };
  assert.equal(
    SW.lapsText({ laps: [12300, 25000, 62349] }, words),
    'Lap 1\t0:12.3\t0:12.3\tbest\nLap 2\t0:12.7\t0:25.0\nLap 3\t0:37.3\t1:02.3\tworst'
  );
});

test('its time survives a reload, and a clock set back while it runs', () => {
  let sw = SW.lap(SW.start(SW.idle(), T0), T0 + 4000);
  const back = SW.parse(SW.serialise(sw));
  assert.equal(back.ok, true);
  assert.equal(SW.elapsed(back.sw, T0 + 60 * S), 60 * S);
  assert.deepEqual(back.sw.laps, [4000]);

  // The page reads both clocks each second; at second 10 the wall clock is set back an hour,
  // at second 20 the machine sleeps a minute (a stopwatch, like a real one, counts that).
  let wall = T0;
  let mono = 0;
  const clock = W.create(wall, mono);
  sw = SW.start(SW.idle(), wall);
  for (let s = 1; s <= 30; s++) {
    wall += S;
    mono += S;
    if (s === 10) wall -= 3600 * S;
    if (s === 20) wall += 60 * S;
    sw = SW.shift(sw, clock.observe(wall, mono));
  }
  assert.equal(SW.elapsed(sw, wall), 90 * S);
  const stopped = SW.stop(sw, wall);
  assert.equal(SW.shift(stopped, -3600 * S), stopped, 'a stopped stopwatch ignores the clock');
});

test('stored form: unknown keys kept; what cannot be read is reported, never replaced', () => {
  const text = '{"v":1,"state":"stopped","startedAt":null,"elapsed":5000,"laps":[1000,3000],"colour":"red"}';
  const r = SW.parse(text);
  assert.equal(r.ok, true);
  assert.equal(SW.serialise(r.sw), text);
  assert.equal(
    SW.serialise(SW.reset(r.sw)),
    '{"v":1,"state":"idle","startedAt":null,"elapsed":0,"laps":[],"colour":"red"}'
  );
  // JSON text, not object literals: a literal "__proto__" key would set the prototype instead.
  for (const more of [
    ',"__proto__":{"x":1},"constructor":2,"toString":"t","hasOwnProperty":[]',
    ',"__proto__":5',
    ',"__proto__":null,"valueOf":{"__proto__":1}',
  ]) {
    const named = '{"v":1,"state":"stopped","startedAt":null,"elapsed":5000,"laps":[1000,3000]' + more + '}';
    const back = SW.parse(named);
    assert.equal(back.ok, true, more);
    assert.equal(SW.serialise(back.sw), named, `${more}: written back unchanged`);
    assert.equal(SW.serialise(SW.parse(SW.serialise(back.sw)).sw), named, `${more}: and on the next load`);
    const again = SW.stop(SW.start(SW.reset(back.sw), T0), T0 + 5000);
    assert.equal(
      SW.serialise(again),
      '{"v":1,"state":"stopped","startedAt":null,"elapsed":5000,"laps":[]' + more + '}',
      `${more}: kept through a reset and a run`
    );
  }
  const bad = [
    ['', 'empty'],
    ['{', 'not-json'],
    ['[]', 'unreadable'],
    ['{"v":2,"state":"lapping"}', 'newer'],
    ['{"v":1,"state":"running"}', 'unreadable'],
    ['{"v":1,"state":"stopped","elapsed":-1}', 'unreadable'],
    ['{"v":1,"state":"idle","laps":[3000,1000]}', 'unreadable'],
    ['{"v":1,"state":"idle","laps":"none"}', 'unreadable'],
    ['{"state":"idle"}', 'unreadable'],
    ['{"v":1,"state":"paused"}', 'unreadable'],
  ];
  for (const [t, reason] of bad) assert.deepEqual(SW.parse(t), { ok: false, reason }, t);
});

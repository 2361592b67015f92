// The ringing tones: what each one sounds like (its pitch and rhythm, measured on its samples),
// that its loop joins without a click, and how a ring's level and length are laid into the graph.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

require(path.join(process.env.TAVRIN_HTML || path.join(__dirname, '../../../html'), 'ring/tones.js'));
const Tones = globalThis.Tavrin.tones;

const RATE = 48000;

// Strength of one frequency in a signal (Goertzel), normalised to an amplitude.
function strength(x, freq, rate = RATE) {
  const w = (2 * Math.PI * freq) / rate;
  const c = 2 * Math.cos(w);
  let s1 = 0;
  let s2 = 0;
  for (let i = 0; i < x.length; i++) {
    const s = x[i] + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return (2 * Math.sqrt(s1 * s1 + s2 * s2 - c * s1 * s2)) / x.length;
}

// Share of 10 ms windows that carry sound: the rhythm of the tone.
function soundingShare(x) {
  const n = RATE / 100;
  let on = 0;
  let all = 0;
  for (let i = 0; i + n <= x.length; i += n, all++) {
    let e = 0;
    for (let j = i; j < i + n; j++) e += x[j] * x[j];
    if (Math.sqrt(e / n) > 0.05) on++;
  }
  return on / all;
}

test('each tone has its own pitch and rhythm, a peak of 1 and a seamless loop', () => {
  const cases = [
    // [tone, period s, loud frequencies, quiet frequency, sounding share of the period lo..hi]
    ['rising', 0.5, [880, 1320], 440, [0.45, 0.55]],
    ['chime', 2, [784, 659], 880, [0.4, 0.9]],
    ['beeper', 1, [2048, 6144], 1024, [0.25, 0.32]],
    ['bell', 3, [523, 261.67], 700, [0.7, 1]],
  ];
  assert.deepEqual(
    cases.map((c) => c[0]),
    Tones.NAMES
  );
  for (const [name, period, loud, quiet, [lo, hi]] of cases) {
    const x = Tones.render(name, RATE);
    assert.equal(x.length, period * RATE, name);
    const peak = x.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
    assert.ok(Math.abs(peak - 1) < 1e-6, `${name} peak ${peak}`);
    for (const f of loud) assert.ok(strength(x, f) > 0.02, `${name} sounds at ${f} Hz: ${strength(x, f)}`);
    assert.ok(strength(x, quiet) < 0.005, `${name} is silent at ${quiet} Hz: ${strength(x, quiet)}`);
    const share = soundingShare(x);
    assert.ok(share >= lo && share <= hi, `${name} sounds ${share} of the time`);
    // Where the loop joins, the step between samples is no larger than anywhere inside.
    const join = Math.abs(x[0] - x[x.length - 1]);
    assert.ok(join < 0.3, `${name} joins with a step of ${join}`);
  }
  const rendered = Tones.render('rising', 44100);
  assert.equal(rendered.length, 22050, 'any sample rate');
});

test('settings: stored values are checked, and anything else takes its default', () => {
  const cases = [
    [undefined, Tones.DEFAULTS],
    [
      { tone: 'bell', volume: 0.5, seconds: 30 },
      { tone: 'bell', volume: 0.5, seconds: 30 },
    ],
    [
      { tone: 'siren', volume: 2, seconds: 31 },
      { tone: 'rising', volume: 1, seconds: 600 },
    ],
    [
      { tone: 'chime', volume: -1, seconds: '60' },
      { tone: 'chime', volume: 0, seconds: 600 },
    ],
    [{ volume: NaN }, Tones.DEFAULTS],
    [{ volume: 0.333333 }, { ...Tones.DEFAULTS, volume: 0.33 }],
  ];
  for (const [given, want] of cases) assert.deepEqual(Tones.settings(given), want, JSON.stringify(given));
});

// A stand-in for an AudioContext that records what the ring lays into the graph.
function fakeContext(now = 100) {
  const log = [];
  const param = (name) => ({
    value: 1,
    setValueAtTime: (v, t) => log.push([name, 'set', v, t]),
    linearRampToValueAtTime: (v, t) => log.push([name, 'linear', v, t]),
    exponentialRampToValueAtTime: (v, t) => log.push([name, 'exp', v, t]),
    setTargetAtTime: (v, t) => log.push([name, 'target', v, t]),
    cancelScheduledValues: (t) => log.push([name, 'cancel', t]),
  });
  return {
    log,
    currentTime: now,
    sampleRate: 8000,
    destination: { name: 'out' },
    createGain: () => ({ gain: param('gain'), connect() {}, disconnect() {} }),
    createBuffer: (ch, n, rate) => {
      const data = new Float32Array(n);
      return { length: n, sampleRate: rate, getChannelData: () => data };
    },
    createBufferSource: () => ({
      connect() {},
      start: (t) => log.push(['source', 'start', t]),
      stop: (t) => log.push(['source', 'stop', t]),
    }),
  };
}

test('a ring: the rising tone swells, others start at once; each ends by itself after its length', () => {
  let ctx = fakeContext();
  const ring = Tones.play(ctx, { tone: 'rising', volume: 1, seconds: 60 });
  assert.equal(ring.ends, 160);
  const gains = ctx.log.filter((e) => e[0] === 'gain');
  assert.deepEqual(gains, [
    ['gain', 'set', 0.0001, 100],
    ['gain', 'exp', 0.015, 101.5],
    ['gain', 'linear', Tones.PEAK, 100 + Tones.RISE_SECONDS],
    ['gain', 'set', Tones.PEAK, 159.8],
    ['gain', 'linear', 0, 160],
  ]);
  assert.deepEqual(
    ctx.log.filter((e) => e[0] === 'source'),
    [
      ['source', 'start', 100],
      ['source', 'stop', 160.05],
    ]
  );
  ctx.currentTime = 110;
  ring.stop();
  ring.stop();
  assert.deepEqual(ctx.log.slice(-3), [
    ['gain', 'cancel', 110],
    ['gain', 'target', 0, 110],
    ['source', 'stop', 110.15],
  ]);

  ctx = fakeContext();
  Tones.play(ctx, { tone: 'bell', volume: 0.5, seconds: 15 });
  const level = Tones.PEAK * 0.25;
  assert.deepEqual(
    ctx.log.filter((e) => e[0] === 'gain'),
    [
      ['gain', 'set', 0, 100],
      ['gain', 'linear', level, 100.02],
      ['gain', 'set', level, 114.8],
      ['gain', 'linear', 0, 115],
    ]
  );

  ctx = fakeContext();
  const preview = Tones.play(ctx, { tone: 'rising', volume: 1, seconds: 600, preview: true });
  assert.equal(preview.ends, 103, 'a preview is three seconds, at its level at once');
  assert.deepEqual(ctx.log[1], ['gain', 'linear', Tones.PEAK, 100.02]);

  ctx = fakeContext();
  Tones.play(ctx, { tone: 'rising', volume: 1, seconds: 15 });
  const times = ctx.log.filter((e) => e[0] === 'gain').map((e) => e[3]);
  assert.ok(
    times.every((t, i) => i === 0 || times[i - 1] <= t),
    `a short ring keeps its events in order: ${times}`
  );
});

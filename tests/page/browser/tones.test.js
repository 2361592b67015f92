'use strict';
// The ringing tones through the engine's real Web Audio, rendered offline: the rising tone swells,
// every tone falls silent by itself after its length, the volume sets the level and stop() ends it.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { sharedBrowser } = require('./helpers/page.js');

let page;
sharedBrowser(async ({ browser, server }) => {
  page = await browser.newPage();
  await page.setContent('<!doctype html><title>tones</title>');
  await page.addScriptTag({ url: server.url + '/ring/tones.js' });
});

// Renders a ring offline and returns the RMS level of each half second.
function levels(opts, seconds, stopAt) {
  return page.evaluate(
    async ({ opts, seconds, stopAt }) => {
      const rate = 8000;
      const ctx = new OfflineAudioContext(1, rate * seconds, rate);
      const ring = globalThis.Tavrin.tones.play(ctx, opts);
      if (stopAt !== undefined)
        ctx.suspend(stopAt).then(() => {
          ring.stop();
          ctx.resume();
        });
      const data = (await ctx.startRendering()).getChannelData(0);
      const out = [];
      for (let i = 0; i < data.length; i += rate / 2) {
        let e = 0;
        for (let j = i; j < i + rate / 2; j++) e += data[j] * data[j];
        out.push(Math.sqrt(e / (rate / 2)));
      }
      return out;
    },
    { opts, seconds, stopAt }
  );
}

test('the rising tone starts near silence and swells to its full level over half a minute', async () => {
  const l = await levels({ tone: 'rising', volume: 1, seconds: 60 }, 62);
  assert.ok(l[1] < 0.01, `at 0.5 s: ${l[1]}`);
  assert.ok(l[20] > 5 * l[2] && l[58] > l[20], `rises: ${l[2]} ${l[20]} ${l[58]}`);
  assert.ok(l[62] > 0.1 && Math.abs(l[100] - l[62]) < 0.01, `full from 30 s on: ${l[62]} ${l[100]}`);
  assert.ok(
    l.slice(121).every((x) => x < 1e-4),
    `silent after its minute: ${l.slice(119)}`
  );
});

test('every tone sounds at once, ends after its length, and the volume sets its level', async () => {
  for (const tone of ['chime', 'beeper', 'bell']) {
    const loud = await levels({ tone, volume: 1, seconds: 15 }, 17);
    const soft = await levels({ tone, volume: 0.5, seconds: 15 }, 17);
    const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
    const on = mean(loud.slice(0, 28));
    assert.ok(on > 0.02, `${tone} sounds: ${on}`);
    assert.ok(
      loud.slice(31).every((x) => x < 1e-4),
      `${tone} silent after 15 s: ${loud.slice(29)}`
    );
    const ratio = mean(soft.slice(0, 28)) / on;
    assert.ok(ratio > 0.2 && ratio < 0.3, `${tone} at half volume is a quarter of the level: ${ratio}`);
  }
});

test('stop ends a ring within a fraction of a second', async () => {
  const l = await levels({ tone: 'beeper', volume: 1, seconds: 600 }, 6, 2);
  assert.ok(l[0] > 0.05 && l[2] > 0.05, `ringing before (the beeps fill each first half second): ${l}`);
  assert.ok(
    l.slice(5).every((x) => x < 1e-4),
    `silent after stop: ${l.slice(4)}`
  );
});

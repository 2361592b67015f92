// The tone player: after a ring the audio context is suspended, so that the audio thread does not
// run between rings, however the ring's sound and its answer fall in time.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { load } = require('./load');

const T = load('ring/tones', 'ring/tone-player');

// A stand-in for the engine's AudioContext: its state, and buffer sources whose end the test
// fires, as the audio thread would.
function fakeWindow() {
  const sources = [];
  class FakeContext {
    constructor() {
      this.state = 'suspended';
      this.currentTime = 0;
      this.sampleRate = 8000;
      this.destination = {};
      this.suspends = 0;
    }
    resume() {
      this.state = 'running';
      return Promise.resolve();
    }
    suspend() {
      this.suspends++;
      this.state = 'suspended';
      return Promise.resolve();
    }
    createGain() {
      const param = { setValueAtTime() {}, linearRampToValueAtTime() {}, exponentialRampToValueAtTime() {} };
      param.setTargetAtTime = param.cancelScheduledValues = () => {};
      return { gain: param, connect() {}, disconnect() {} };
    }
    createBuffer(ch, n) {
      const data = new Float32Array(n);
      return { getChannelData: () => data };
    }
    createBufferSource() {
      const source = {
        ended: false,
        connect() {},
        start() {},
        stop() {},
        // What the audio thread does once the source has played out or was stopped.
        end() {
          if (source.ended) return;
          source.ended = true;
          source.onended();
        },
      };
      sources.push(source);
      return source;
    }
  }
  return { win: { AudioContext: FakeContext }, sources };
}

test('after a ring the context is suspended, whether the sound ran out before the answer or after it', async () => {
  const cases = [
    // [what happens, in order: 'answer' (the ringer stops the tone) or 'end' (the sound ends)]
    ['answered while sounding', ['answer', 'end']],
    ['sound ran out, then the ring was answered', ['end', 'answer']],
  ];
  for (const [name, steps] of cases) {
    const { win, sources } = fakeWindow();
    let ringing = true;
    const player = T.tonePlayer.create(win, () => ringing);
    player.start({ tone: 'chime', volume: 0.5, seconds: 15 });
    await Promise.resolve();
    assert.equal(player.state(), 'running', name);
    for (const step of steps) {
      if (step === 'end') sources[0].end();
      else {
        ringing = false;
        player.stop();
      }
    }
    await Promise.resolve();
    assert.equal(player.state(), 'suspended', name);
  }
});

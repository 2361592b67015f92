// The alarm's tone: Web Audio only, rising over half a minute in pulses; the envelope and the
// pulses run inside the audio graph, so no page timer wakes for them.
(function (T) {
  'use strict';

  var RISE_SECONDS = 30;

  function noop() {}

  // isRinging() tells whether an alarm rings now.
  function create(win, isRinging) {
    var audio = { ctx: null, nodes: null, unlocked: false };

    function ensureContext() {
      if (audio.ctx) return audio.ctx;
      var AC = win.AudioContext || win.webkitAudioContext;
      if (!AC) return null;
      try {
        audio.ctx = new AC();
      } catch (e) {
        audio.ctx = null;
      }
      return audio.ctx;
    }

    function resume() {
      var ctx = audio.ctx;
      if (!ctx || ctx.state === 'running' || ctx.state === 'closed') return;
      try {
        var p = ctx.resume();
        if (p && p.catch) p.catch(noop);
      } catch (e) {
        /* refused without a gesture: the flash and the program's beep remain */
      }
    }

    function start() {
      var ctx = ensureContext();
      if (!ctx) return;
      try {
        var t = ctx.currentTime;
        var master = ctx.createGain();
        master.gain.setValueAtTime(0.0001, t);
        master.gain.exponentialRampToValueAtTime(0.015, t + 1.5);
        master.gain.linearRampToValueAtTime(0.5, t + RISE_SECONDS);
        // Pulses: gain 0.5 + 0.5 * a rounded square wave at 2 Hz.
        var pulse = ctx.createGain();
        pulse.gain.value = 0.5;
        var lfo = ctx.createOscillator();
        lfo.type = 'square';
        lfo.frequency.value = 2;
        var round = ctx.createBiquadFilter();
        round.type = 'lowpass';
        round.frequency.value = 40;
        var depth = ctx.createGain();
        depth.gain.value = 0.5;
        lfo.connect(round);
        round.connect(depth);
        depth.connect(pulse.gain);
        var low = ctx.createOscillator();
        low.frequency.value = 880;
        var high = ctx.createOscillator();
        high.frequency.value = 1320;
        var highGain = ctx.createGain();
        highGain.gain.value = 0.3;
        low.connect(pulse);
        high.connect(highGain);
        highGain.connect(pulse);
        pulse.connect(master);
        master.connect(ctx.destination);
        [low, high, lfo].forEach(function (o) {
          o.start(t);
        });
        audio.nodes = { master: master, sources: [low, high, lfo] };
      } catch (e) {
        audio.nodes = null;
      }
      resume();
    }

    function stop() {
      var ctx = audio.ctx;
      var nodes = audio.nodes;
      audio.nodes = null;
      if (!ctx || !nodes) return;
      try {
        var t = ctx.currentTime;
        nodes.master.gain.cancelScheduledValues(t);
        nodes.master.gain.setTargetAtTime(0, t, 0.02);
        nodes.sources.forEach(function (o) {
          o.stop(t + 0.15);
        });
        // Once silent, let the audio thread rest until the next alarm.
        nodes.sources[0].onended = function () {
          nodes.master.disconnect();
          if (!audio.nodes && ctx.state === 'running') ctx.suspend().catch(noop);
        };
        if (ctx.state !== 'running') {
          nodes.master.disconnect();
        }
      } catch (e) {
        /* already stopped */
      }
    }

    // Engines may keep audio suspended until the user acts: every input is a chance to start it.
    function userInput() {
      if (isRinging()) {
        ensureContext();
        resume();
        return;
      }
      if (audio.unlocked) return;
      var ctx = ensureContext();
      if (!ctx) return;
      try {
        var p = ctx.resume();
        if (p && p.then) {
          p.then(function () {
            if (ctx.state === 'running') audio.unlocked = true;
            if (!isRinging() && ctx.state === 'running') ctx.suspend().catch(noop);
          }, noop);
        }
      } catch (e) {
        /* try again on the next input */
      }
    }

    function state() {
      return audio.ctx ? audio.ctx.state : 'none';
    }

    return { start: start, stop: stop, userInput: userInput, state: state };
  }

  T.alarmTone = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

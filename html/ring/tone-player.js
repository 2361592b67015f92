// The ringing tone: the chosen one of tones.js (the rising tone unless another was chosen), its
// volume and its length; the sound runs inside the audio graph, so no page timer wakes for it.
(function (T) {
  'use strict';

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

    // sound: {tone, volume, seconds} (tones.js), or nothing for the default rising tone. The
    // ring ends by itself after its length, inside the audio graph.
    function start(sound) {
      var ctx = ensureContext();
      if (!ctx) return;
      try {
        if (audio.nodes) audio.nodes.stop();
        audio.nodes = T.tones.play(ctx, T.tones.settings(sound));
      } catch (e) {
        audio.nodes = null;
      }
      resume();
    }

    // A few seconds of a tone, as chosen in a form: the click that asks for it lets audio start.
    function preview(sound) {
      var ctx = ensureContext();
      if (!ctx) return;
      resume();
      if (isRinging()) return;
      try {
        if (audio.nodes) audio.nodes.stop();
        var s = T.tones.settings(sound);
        s.preview = true;
        var ring = T.tones.play(ctx, s);
        audio.nodes = ring;
        ring.onEnded(function () {
          if (audio.nodes !== ring) return;
          audio.nodes = null;
          if (ctx.state === 'running') ctx.suspend().catch(noop);
        });
      } catch (e) {
        audio.nodes = null;
      }
    }

    function stop() {
      var ctx = audio.ctx;
      var nodes = audio.nodes;
      audio.nodes = null;
      if (!ctx || !nodes) return;
      // Once silent, let the audio thread rest until the next ring.
      nodes.onEnded(function () {
        if (!audio.nodes && ctx.state === 'running') ctx.suspend().catch(noop);
      });
      nodes.stop();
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

    return { start: start, stop: stop, preview: preview, userInput: userInput, state: state };
  }

  T.tonePlayer = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

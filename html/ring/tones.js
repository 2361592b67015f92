// The ringing tones: each is one period of sound computed here, looped by Web Audio, with the
// volume, the slow rise and the length of a ring applied in the audio graph. No sound files.
//
// The samples are pure (render() runs in node and is tested there); play() needs an AudioContext.
// A ring runs wholly inside the audio thread: no script timer or animation drives it.
(function (T) {
  'use strict';

  var TWO_PI = 2 * Math.PI;
  var NAMES = ['rising', 'chime', 'beeper', 'bell'];
  // How long a ring lasts before it stops by itself, in seconds.
  var LENGTHS = [15, 30, 60, 120, 300, 600];
  var DEFAULTS = { tone: 'rising', volume: 1, seconds: 600 };
  // The rising tone starts near silence and reaches its full level after this long.
  var RISE_SECONDS = 30;
  var PEAK = 0.5; // the graph's level at full volume: loud, with room before clipping

  // Fades in and out over `ramp` seconds inside [start, end): keeps the looped sound free of clicks.
  function gate(t, start, end, ramp) {
    if (t < start || t >= end) return 0;
    return Math.min(1, (t - start) / ramp, (end - t) / ramp);
  }

  // Fades out over the last `ramp` seconds before `end`, so a loop of struck notes ends silent.
  function tail(t, end, ramp) {
    return Math.max(0, Math.min(1, (end - t) / ramp));
  }

  // A struck partial: a quick attack, then an exponential decay with time constant tau.
  function strike(t, at, tau) {
    if (t < at) return 0;
    var d = t - at;
    return Math.min(1, d / 0.004) * Math.exp(-d / tau);
  }

  // Each tone: its period in seconds (frequencies are whole cycles per period, so the loop joins
  // without a seam) and its sample at time t within the period.
  var TONES = {
    // Two notes, 880 and 1320 Hz, pulsed four times a second: the alarm tone the page has always had.
    rising: {
      period: 0.5,
      sample: function (t) {
        return (Math.sin(TWO_PI * 880 * t) + 0.3 * Math.sin(TWO_PI * 1320 * t)) * gate(t, 0, 0.25, 0.008);
      },
    },
    // A soft two-note chime (G5, then E5), sine tones with a short ring, every two seconds.
    chime: {
      period: 2,
      sample: function (t) {
        var a = strike(t, 0, 0.35) * (Math.sin(TWO_PI * 784 * t) + 0.15 * Math.sin(TWO_PI * 1568 * t));
        var b = strike(t, 0.45, 0.35) * (Math.sin(TWO_PI * 659 * t) + 0.15 * Math.sin(TWO_PI * 1318 * t));
        return (a + b) * tail(t, 2, 0.05);
      },
    },
    // The classic alarm-clock beeper: four short square-ish beeps at 2 kHz, then a pause, each second.
    beeper: {
      period: 1,
      sample: function (t) {
        var on = 0;
        for (var i = 0; i < 4; i++) on += gate(t, i * 0.125, i * 0.125 + 0.07, 0.003);
        if (!on) return 0;
        var w = TWO_PI * 2048 * t;
        return on * (Math.sin(w) + Math.sin(3 * w) / 3 + Math.sin(5 * w) / 5);
      },
    },
    // A bell struck every three seconds: the inharmonic partials of a bell (hum, prime, minor
    // third, fifth, octave, ...) on C5, the higher ones dying away sooner.
    bell: {
      period: 3,
      // [frequency (a third of a hertz apart, whole cycles in 3 s), level, decay time constant]
      partials: [
        [0.5, 0.6, 1.6],
        [1, 1, 1.2],
        [1.2, 0.5, 0.9],
        [1.5, 0.35, 0.7],
        [2, 0.45, 0.6],
        [2.5, 0.2, 0.4],
        [3, 0.15, 0.3],
        [4.2, 0.1, 0.2],
      ].map(function (p) {
        return [Math.round(523 * p[0] * 3) / 3, p[1], p[2]];
      }),
      sample: function (t) {
        var partials = TONES.bell.partials;
        var s = 0;
        for (var i = 0; i < partials.length; i++) {
          var p = partials[i];
          s += p[1] * strike(t, 0, p[2]) * Math.sin(TWO_PI * p[0] * t);
        }
        return s * tail(t, 3, 0.08);
      },
    },
  };

  function isTone(name) {
    return NAMES.indexOf(name) >= 0;
  }

  // One period of a tone at a sample rate, its peak scaled to 1.
  function render(name, sampleRate) {
    var tone = TONES[name];
    var n = Math.round(tone.period * sampleRate);
    var out = new Float32Array(n);
    var peak = 0;
    for (var i = 0; i < n; i++) {
      var v = tone.sample(i / sampleRate);
      out[i] = v;
      if (Math.abs(v) > peak) peak = Math.abs(v);
    }
    if (peak > 0) for (var j = 0; j < n; j++) out[j] /= peak;
    return out;
  }

  // Stored or chosen settings -> {tone, volume 0..1, seconds one of LENGTHS}; anything unreadable
  // takes its default.
  function settings(s) {
    s = s || {};
    var volume =
      typeof s.volume === 'number' && isFinite(s.volume) ? Math.min(1, Math.max(0, s.volume)) : DEFAULTS.volume;
    return {
      tone: isTone(s.tone) ? s.tone : DEFAULTS.tone,
      volume: Math.round(volume * 100) / 100,
      seconds: LENGTHS.indexOf(s.seconds) >= 0 ? s.seconds : DEFAULTS.seconds,
    };
  }

  // The graph's level for a volume: the ear hears level roughly by its square.
  function level(volume) {
    return PEAK * volume * volume;
  }

  var buffers = {};
  function bufferFor(ctx, name) {
    var key = name + '@' + ctx.sampleRate;
    if (!buffers[key]) {
      var data = render(name, ctx.sampleRate);
      var buffer = ctx.createBuffer(1, data.length, ctx.sampleRate);
      buffer.getChannelData(0).set(data);
      buffers[key] = buffer;
    }
    return buffers[key];
  }

  // Starts a ring on `ctx`: opts {tone, volume, seconds, preview}. A preview is short and at full
  // level at once; a ring of the rising tone swells over RISE_SECONDS. Returns {stop(), ends}
  // (ends: the context time at which it falls silent by itself), onEnded(fn).
  function play(ctx, opts) {
    var s = settings(opts);
    var seconds = opts && opts.preview ? 3 : s.seconds;
    var t = ctx.currentTime;
    var full = Math.max(0.0001, level(s.volume));
    var master = ctx.createGain();
    if (s.tone === 'rising' && !(opts && opts.preview)) {
      master.gain.setValueAtTime(Math.min(full, 0.0001), t);
      master.gain.exponentialRampToValueAtTime(Math.min(full, 0.015), t + 1.5);
      master.gain.linearRampToValueAtTime(full, t + Math.max(1.6, Math.min(RISE_SECONDS, seconds - 0.3)));
    } else {
      master.gain.setValueAtTime(0, t);
      master.gain.linearRampToValueAtTime(full, t + 0.02);
    }
    var ends = t + seconds;
    master.gain.setValueAtTime(full, Math.max(t + 0.03, ends - 0.2));
    master.gain.linearRampToValueAtTime(0, ends);
    var source = ctx.createBufferSource();
    source.buffer = bufferFor(ctx, s.tone);
    source.loop = true;
    source.connect(master);
    master.connect(ctx.destination);
    source.start(t);
    source.stop(ends + 0.05);
    var stopped = false;
    var ended = false;
    var whenEnded = [];
    source.onended = function () {
      ended = true;
      master.disconnect();
      var fns = whenEnded;
      whenEnded = [];
      fns.forEach(function (f) {
        f();
      });
    };
    return {
      ends: ends,
      // fn runs once the sound has ended, by itself or stopped (in the audio thread's time); at
      // once when it already has, so that a ring answered after its sound ran out still lets
      // the audio thread rest.
      onEnded: function (fn) {
        if (ended) fn();
        else whenEnded.push(fn);
      },
      stop: function () {
        if (stopped) return;
        stopped = true;
        try {
          var now = ctx.currentTime;
          master.gain.cancelScheduledValues(now);
          master.gain.setTargetAtTime(0, now, 0.02);
          source.stop(now + 0.15);
        } catch (e) {
          /* already over */
        }
      },
    };
  }

  T.tones = {
    NAMES: NAMES,
    LENGTHS: LENGTHS,
    DEFAULTS: DEFAULTS,
    RISE_SECONDS: RISE_SECONDS,
    PEAK: PEAK,
    isTone: isTone,
    render: render,
    settings: settings,
    level: level,
    play: play,
  };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// Bench-only: added to a copy of the clock page by ring_memory.py, before main.js. Rings the page
// again and again through its own ringer (or a part of it, by `variant`) and reports each step to
// the loopback server, where the bench samples the web process's memory.
// ring_memory.py sets `window.ringDriverConfig = {url, variant, rings, ringMs, gapMs, tone, toneSeconds}`
// first.
(function (T) {
  'use strict';
  var cfg = window.ringDriverConfig;
  var ringer = null;
  var sound = { tone: cfg.tone, volume: 0.5, seconds: cfg.toneSeconds };

  function report(what, i, extra) {
    var body = { kind: what === 'ready' ? 'ready' : 'step', what: what, i: i };
    Object.keys(extra || {}).forEach(function (k) {
      body[k] = extra[k];
    });
    var xhr = new XMLHttpRequest();
    xhr.open('POST', cfg.url);
    xhr.send(JSON.stringify(body));
  }

  // What the page holds, to tell a page that keeps things ring after ring from an engine that
  // keeps memory: its elements, its timers still to run, what it stores.
  var pendingTimers = new Set();
  var setT = window.setTimeout;
  var clearT = window.clearTimeout;
  window.setTimeout = function (fn) {
    var rest = Array.prototype.slice.call(arguments, 1);
    var id = setT.apply(
      window,
      [
        function () {
          pendingTimers.delete(id);
          if (typeof fn === 'function') fn.apply(this, arguments);
        },
      ].concat(rest)
    );
    pendingTimers.add(id);
    return id;
  };
  window.clearTimeout = function (id) {
    pendingTimers.delete(id);
    clearT.call(window, id);
  };
  function pageCounts() {
    var stored = 0;
    try {
      for (var k = 0; k < localStorage.length; k++) stored += localStorage.getItem(localStorage.key(k)).length;
    } catch (e) {
      stored = -1;
    }
    return {
      elements: document.getElementsByTagName('*').length,
      notices: document.querySelectorAll('.alarm-notices *').length,
      timers: pendingTimers.size,
      stored: stored,
    };
  }

  var alarms = null; // what the alarms part serves the ringer: find(id) gives the live alarm
  var makeRinger = T.ringer.create;
  T.ringer.create = function (opts) {
    ringer = makeRinger(opts);
    var serve = ringer.serveAlarms;
    ringer.serveAlarms = function (hooks) {
      alarms = hooks;
      serve(hooks);
    };
    return ringer;
  };

  function quietPlayer() {
    return {
      start: function () {},
      stop: function () {},
      preview: function () {},
      userInput: function () {},
      state: function () {
        return 'none';
      },
    };
  }
  if (cfg.variant === 'notone' || cfg.variant === 'alarmnotone') T.tonePlayer.create = quietPlayer;
  if (cfg.variant === 'noview') {
    T.ringView.create = function (doc) {
      var el = doc.createElement('div');
      var button = doc.createElement('button');
      button.className = 'alarm-snooze';
      el.appendChild(button);
      return {
        render: function () {},
        setNow: function () {},
        remove: function () {},
        element: function () {
          return el;
        },
      };
    };
  }

  // The ring itself, by variant: start() then stop(), and the audio state to report.
  var ringing = false;
  var own = null; // the tone player of the tone-only variants
  var ctx = null;
  var nodes = null;
  function start(i) {
    ringing = true;
    if (cfg.variant === 'toneonly') {
      own =
        own ||
        T.tonePlayer.create(window, function () {
          return ringing;
        });
      own.start(sound);
      return;
    }
    if (cfg.variant === 'closectx') {
      ctx = new AudioContext();
      nodes = T.tones.play(ctx, sound);
      ctx.resume();
      return;
    }
    if (cfg.variant === 'none') return;
    if (cfg.variant === 'alarm' || cfg.variant === 'alarmnotone') {
      // The seeded alarm rings out unanswered: it started long enough ago to end after ringMs,
      // counts as missed and is stored, as an alarm nobody answers does.
      var a = alarms.find('drive');
      var now = Date.now();
      ringer.start(
        [{ alarm: a, r: { at: now, late: 0, source: 'alarm', started: now - a.ring * 1000 + cfg.ringMs } }],
        now
      );
      return;
    }
    ringer.startTimer({
      id: 'drive',
      name: 'Ring ' + i,
      length: '1:00',
      at: Date.now(),
      late: 0,
      words: { detail: 'Time is up', snooze: '+1 min', dismiss: 'Stop' },
      sound: sound,
    });
  }
  function stop() {
    ringing = false;
    if (cfg.variant === 'toneonly') own.stop();
    else if (cfg.variant === 'closectx') {
      var c = ctx;
      nodes.onEnded(function () {
        c.close();
      });
      nodes.stop();
      ctx = null;
    } else if (cfg.variant !== 'none' && cfg.variant !== 'alarm' && cfg.variant !== 'alarmnotone')
      ringer.answer('stop');
  }
  function audioState() {
    if (own) return own.state();
    if (ctx) return ctx.state;
    return ringer ? ringer.audioState() : 'none';
  }

  function loop(i) {
    if (i >= cfg.rings) {
      report('done', i);
      return;
    }
    start(i);
    setTimeout(function () {
      report('rung', i, { audio: audioState() });
      stop();
      setTimeout(function () {
        report('quiet', i, { audio: audioState(), page: pageCounts() });
        loop(i + 1);
      }, cfg.gapMs);
    }, cfg.ringMs);
  }

  (function waitReady() {
    if (document.documentElement.dataset.ready === '1') {
      report('ready', -1);
      setTimeout(function () {
        loop(0);
      }, 3000);
    } else setTimeout(waitReady, 200);
  })();
})(globalThis.Tavrin);

// Countdown timers: their states, what each action does to them, when they end, and their stored
// form. Pure: every function takes the time (ms since the epoch) and returns new objects.
//
// A timer: {id, name, duration, state, endsAt, left, total, endedAt, missed}
//   duration  the length it was set to (ms); reset and a finished ring return to it.
//   state     'idle' (set, not started), 'running', 'paused', 'ringing' (ended, the user has not
//             answered) or 'ended' (ended and silent: answered by nobody, or ended while the
//             program was closed or the machine asleep).
//   endsAt    running: the instant it ends. The end, not the time left, is stored, so a timer
//             runs on across a reload, a restart of the program and a suspend of the machine.
//   left      idle and paused: the time left (ms).
//   total     the length of the current run, +1 min included: the progress ring's full circle.
//   endedAt   ringing and ended: the instant it ran out.
//   missed    ended: true when it ran out unheard (so the list says when it ended).
// A timer that ran out at most RING_WINDOW ago rings; one that ran out longer ago (the program
// was closed, the machine slept) is shown as ended at its time and never rings late. A ring that
// was going on when the page went away goes on in the page that comes back (resumeRings).
(function (T) {
  'use strict';

  var SECOND = 1000;
  var MINUTE = 60 * SECOND;
  var MAX = 100 * 60 * MINUTE - SECOND;
  var RING_WINDOW = 15 * MINUTE;
  var LIMIT = 20;
  var NAME_LIMIT = 60;
  var PRESETS = [1, 3, 5, 10, 15, 30, 60];
  var STATES = ['idle', 'running', 'paused', 'ringing', 'ended'];

  function copy(t, changes) {
    var out = {};
    Object.keys(t).forEach(function (k) {
      out[k] = t[k];
    });
    Object.keys(changes).forEach(function (k) {
      out[k] = changes[k];
    });
    return out;
  }

  function clampLength(ms) {
    return Math.min(MAX, Math.max(0, Math.round(ms)));
  }

  // A new idle timer; `id` comes from the list it joins.
  function create(id, duration, name) {
    var d = clampLength(duration);
    return {
      id: id,
      name: String(name || '')
        .trim()
        .slice(0, NAME_LIMIT),
      duration: d,
      state: 'idle',
      endsAt: null,
      left: d,
      total: d,
      endedAt: null,
      missed: false,
    };
  }

  function remaining(t, now) {
    if (t.state === 'running') return Math.max(0, t.endsAt - now);
    if (t.state === 'idle' || t.state === 'paused') return t.left;
    return 0;
  }

  // Share of the current run that has passed, 0..1 (the progress ring).
  function progress(t, now) {
    if (!(t.total > 0)) return 1;
    return Math.min(1, Math.max(0, 1 - remaining(t, now) / t.total));
  }

  function start(t, now) {
    if (t.state === 'running') return t;
    if (t.state === 'ringing' || t.state === 'ended') {
      return copy(t, {
        state: 'running',
        endsAt: now + t.duration,
        left: null,
        total: t.duration,
        endedAt: null,
        missed: false,
      });
    }
    if (!(t.left > 0)) return t;
    return copy(t, { state: 'running', endsAt: now + t.left, left: null });
  }

  function pause(t, now) {
    if (t.state !== 'running') return t;
    return copy(t, { state: 'paused', left: Math.max(0, t.endsAt - now), endsAt: null });
  }

  // +1 min: longer by a minute while set, running or paused; once it has ended, one more minute from now.
  function addMinute(t, now) {
    if (t.state === 'ringing' || t.state === 'ended') {
      return copy(t, {
        state: 'running',
        endsAt: now + MINUTE,
        left: null,
        total: MINUTE,
        endedAt: null,
        missed: false,
      });
    }
    if (t.state === 'running') {
      var add = Math.min(MINUTE, MAX - (t.endsAt - now));
      if (add <= 0) return t;
      return copy(t, { endsAt: t.endsAt + add, total: t.total + add });
    }
    var more = Math.min(MINUTE, MAX - t.left);
    if (more <= 0) return t;
    return copy(t, { left: t.left + more, total: t.total + more });
  }

  function reset(t) {
    return copy(t, { state: 'idle', endsAt: null, left: t.duration, total: t.duration, endedAt: null, missed: false });
  }

  // The user answered the ring: the timer is set again to its length, ready to start.
  var stop = reset;

  // A ring that went on unanswered for as long as a ring lasts falls silent; the list then says
  // when the timer ended.
  function silence(t) {
    if (t.state !== 'ringing') return t;
    return copy(t, { state: 'ended', missed: true });
  }

  // Timers that ran out by `now`: {timers, rang: [ids that start ringing now]}. A ring nobody
  // silenced (no ringing part on the page) falls silent once the window has passed.
  function check(timers, now) {
    var rang = [];
    var out = timers.map(function (t) {
      if (t.state === 'running' && t.endsAt <= now) {
        if (now - t.endsAt <= RING_WINDOW) {
          rang.push(t.id);
          return copy(t, { state: 'ringing', endedAt: t.endsAt, endsAt: null, left: null });
        }
        return copy(t, { state: 'ended', endedAt: t.endsAt, endsAt: null, left: null, missed: true });
      }
      if (t.state === 'ringing' && now - t.endedAt > RING_WINDOW) return silence(t);
      return t;
    });
    return { timers: out, rang: rang };
  }

  // Once the list is read after a (re)load (a new zone, a crashed web process, F5): a timer stored
  // as ringing was ringing when the page went away, unanswered. It rings on for what is left of its
  // ring, `length` ms counted from its end; one whose ring ran out meanwhile falls silent, missed.
  // {timers, rang: [{id, started}]}: started is when the ring that goes on began (never later than
  // now, so a clock set back since gives it its whole length again).
  function resumeRings(timers, now, length) {
    var rang = [];
    var out = timers.map(function (t) {
      if (t.state !== 'ringing') return t;
      if (now - t.endedAt >= length) return silence(t);
      rang.push({ id: t.id, started: Math.min(t.endedAt, now) });
      return t;
    });
    return { timers: out, rang: rang };
  }

  // The wall clock was set back by -shift ms: running timers keep the time they had left.
  function shift(timers, delta) {
    if (!delta) return timers;
    return timers.map(function (t) {
      return t.state === 'running' ? copy(t, { endsAt: t.endsAt + delta }) : t;
    });
  }

  // The next instant at which a timer ends, or null: the page sleeps until then when no
  // timer is in view.
  function nextEnd(timers) {
    var next = null;
    timers.forEach(function (t) {
      if (t.state === 'running' && (next === null || t.endsAt < next)) next = t.endsAt;
    });
    return next;
  }

  function anyRunning(timers) {
    return timers.some(function (t) {
      return t.state === 'running';
    });
  }

  // --- the stored list ---
  function isStamp(x) {
    return typeof x === 'number' && isFinite(x) && x >= 0 && Math.floor(x) === x;
  }

  function isLength(x) {
    return isStamp(x) && x <= MAX;
  }

  function read(item) {
    if (STATES.indexOf(item.state) < 0 || !isLength(item.duration) || item.duration <= 0) return null;
    var name = item.name === undefined ? '' : item.name;
    if (typeof name !== 'string') return null;
    var total = item.total === undefined ? item.duration : item.total;
    if (!isStamp(total)) return null;
    var t = {
      name: name.slice(0, NAME_LIMIT),
      duration: item.duration,
      state: item.state,
      endsAt: null,
      left: null,
      total: total,
      endedAt: null,
      missed: false,
    };
    if (item.state === 'running') {
      if (!isStamp(item.endsAt)) return null;
      t.endsAt = item.endsAt;
    } else if (item.state === 'idle' || item.state === 'paused') {
      var left = item.left === undefined ? item.duration : item.left;
      if (!isLength(left)) return null;
      t.left = left;
    } else {
      if (!isStamp(item.endedAt)) return null;
      t.endedAt = item.endedAt;
      t.missed = item.missed === true;
    }
    return t;
  }

  function write(t) {
    var out = { name: t.name, duration: t.duration, state: t.state, total: t.total };
    if (t.state === 'running') out.endsAt = t.endsAt;
    else if (t.state === 'idle' || t.state === 'paused') out.left = t.left;
    else {
      out.endedAt = t.endedAt;
      out.missed = t.missed;
    }
    return out;
  }

  // The stored form: {"v":1,"id":"t1","name":"Tea","duration":180000,"state":"running",
  // "total":180000,"endsAt":1718000000000} (idle and paused store "left", ringing and ended
  // "endedAt" and "missed").
  var KIND = {
    version: 1,
    prefix: 't',
    keys: ['name', 'duration', 'state', 'total', 'endsAt', 'left', 'endedAt', 'missed'],
    read: read,
    write: write,
  };

  T.timerList = {
    MINUTE: MINUTE,
    MAX: MAX,
    RING_WINDOW: RING_WINDOW,
    LIMIT: LIMIT,
    NAME_LIMIT: NAME_LIMIT,
    PRESETS: PRESETS,
    KIND: KIND,
    STORAGE_KEY: 'tavrin.timers',
    create: create,
    remaining: remaining,
    progress: progress,
    start: start,
    pause: pause,
    resume: start,
    addMinute: addMinute,
    reset: reset,
    stop: stop,
    silence: silence,
    check: check,
    resumeRings: resumeRings,
    shift: shift,
    nextEnd: nextEnd,
    anyRunning: anyRunning,
  };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// The stopwatch: start, stop, lap, reset, the laps' statistics, the laps as text and the stored
// form. Pure: every function takes the time (ms since the epoch) and returns a new object.
//
// A stopwatch: {state: 'idle' | 'running' | 'stopped', startedAt, elapsed, laps}
//   startedAt  running: the instant it would have been started had it never stopped, so the time
//              shown is now - startedAt and survives a reload and a restart of the program.
//   elapsed    stopped: the time it shows.
//   laps       the total time at each lap press, ascending.
(function (T) {
  'use strict';

  var LAP_LIMIT = 999;
  var MAX = 1000 * 3600 * 1000; // a thousand hours; past that the digits would not fit

  function idle() {
    return { state: 'idle', startedAt: null, elapsed: 0, laps: [] };
  }

  function copy(sw, changes) {
    var out = {};
    Object.keys(sw).forEach(function (k) {
      out[k] = sw[k];
    });
    Object.keys(changes).forEach(function (k) {
      out[k] = changes[k];
    });
    return out;
  }

  function elapsed(sw, now) {
    if (sw.state === 'running') return Math.min(MAX, Math.max(0, now - sw.startedAt));
    return sw.elapsed;
  }

  function start(sw, now) {
    if (sw.state === 'running') return sw;
    return copy(sw, { state: 'running', startedAt: now - sw.elapsed, elapsed: 0 });
  }

  function stop(sw, now) {
    if (sw.state !== 'running') return sw;
    return copy(sw, { state: 'stopped', elapsed: elapsed(sw, now), startedAt: null });
  }

  // Space: start when idle or stopped, stop when running.
  function toggle(sw, now) {
    return sw.state === 'running' ? stop(sw, now) : start(sw, now);
  }

  // A lap counts only while running, and only once the total has moved on since the last one.
  function lap(sw, now) {
    if (sw.state !== 'running' || sw.laps.length >= LAP_LIMIT) return sw;
    var at = elapsed(sw, now);
    var last = sw.laps.length ? sw.laps[sw.laps.length - 1] : 0;
    if (at <= last) return sw;
    return copy(sw, { laps: sw.laps.concat([at]) });
  }

  function reset(sw) {
    var out = idle();
    if (sw.extra) out.extra = sw.extra;
    return out;
  }

  // The wall clock was set back by -delta ms: a running stopwatch keeps the time it showed.
  function shift(sw, delta) {
    if (!delta || sw.state !== 'running') return sw;
    return copy(sw, { startedAt: sw.startedAt + delta });
  }

  // Each lap, newest last: {n, split, total, best, worst}. Best and worst mark the shortest and
  // the longest split once there are two laps or more; ties mark the first.
  function lapRows(sw) {
    var rows = sw.laps.map(function (total, i) {
      return { n: i + 1, split: total - (i ? sw.laps[i - 1] : 0), total: total, best: false, worst: false };
    });
    if (rows.length >= 2) {
      var best = 0;
      var worst = 0;
      rows.forEach(function (r, i) {
        if (r.split < rows[best].split) best = i;
        if (r.split > rows[worst].split) worst = i;
      });
      if (rows[best].split !== rows[worst].split) {
        rows[best].best = true;
        rows[worst].worst = true;
      }
    }
    return rows;
  }

  // The laps as plain text, one a line: "<lap name>\t<split>\t<total>[\t<mark>]". `words` gives
  // the lap's name and the marks in the user's language: {lap(n), best, worst}.
  function lapsText(sw, words) {
    return lapRows(sw)
      .map(function (r) {
        var line =
          words.lap(r.n) +
          '\t' +
          T.duration.clock(r.split, { tenths: true }) +
          '\t' +
          T.duration.clock(r.total, { tenths: true });
        if (r.best) line += '\t' + words.best;
        if (r.worst) line += '\t' + words.worst;
        return line;
      })
      .join('\n');
  }

  // --- the stored form: {"v":1,"state":"running","startedAt":1718000000000,"elapsed":0,"laps":[]} ---
  var VERSION = 1;
  var KEYS = ['v', 'state', 'startedAt', 'elapsed', 'laps'];

  function isSpan(x) {
    return typeof x === 'number' && isFinite(x) && x >= 0 && Math.floor(x) === x;
  }

  // Text -> {ok: true, sw} or {ok: false, reason: 'empty' | 'not-json' | 'newer' | 'unreadable'}.
  // A caller that gets ok false for a stored text must leave it untouched and say so.
  function parse(text) {
    if (typeof text !== 'string' || text.trim() === '') return { ok: false, reason: 'empty' };
    var v;
    try {
      v = JSON.parse(text);
    } catch (e) {
      return { ok: false, reason: 'not-json' };
    }
    if (!T.listStore.isPlainObject(v)) return { ok: false, reason: 'unreadable' };
    if (typeof v.v === 'number' && Math.floor(v.v) === v.v && v.v > VERSION) return { ok: false, reason: 'newer' };
    if (v.v !== VERSION || ['idle', 'running', 'stopped'].indexOf(v.state) < 0)
      return { ok: false, reason: 'unreadable' };
    var laps = v.laps === undefined ? [] : v.laps;
    if (
      !Array.isArray(laps) ||
      laps.length > LAP_LIMIT ||
      !laps.every(isSpan) ||
      !laps.every(function (x, i) {
        return i === 0 || x > laps[i - 1];
      })
    ) {
      return { ok: false, reason: 'unreadable' };
    }
    var sw = { state: v.state, startedAt: null, elapsed: 0, laps: laps.slice() };
    if (v.state === 'running') {
      if (!isSpan(v.startedAt)) return { ok: false, reason: 'unreadable' };
      sw.startedAt = v.startedAt;
    } else if (v.state === 'stopped') {
      if (!isSpan(v.elapsed)) return { ok: false, reason: 'unreadable' };
      sw.elapsed = v.elapsed;
    }
    Object.keys(v).forEach(function (k) {
      if (KEYS.indexOf(k) < 0) {
        sw.extra = sw.extra || {};
        T.listStore.put(sw.extra, k, v[k]);
      }
    });
    return { ok: true, sw: sw };
  }

  function serialise(sw) {
    var out = { v: VERSION, state: sw.state, startedAt: sw.startedAt, elapsed: sw.elapsed, laps: sw.laps };
    if (sw.extra)
      Object.keys(sw.extra).forEach(function (k) {
        if (!T.listStore.has(out, k)) T.listStore.put(out, k, sw.extra[k]);
      });
    return JSON.stringify(out);
  }

  T.stopwatchState = {
    LAP_LIMIT: LAP_LIMIT,
    STORAGE_KEY: 'tavrin.stopwatch',
    idle: idle,
    elapsed: elapsed,
    start: start,
    stop: stop,
    toggle: toggle,
    lap: lap,
    reset: reset,
    shift: shift,
    lapRows: lapRows,
    lapsText: lapsText,
    parse: parse,
    serialise: serialise,
  };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// Durations as people type them into a timer, and the digits a countdown or stopwatch shows. Pure.
(function (T) {
  'use strict';

  var SECOND = 1000;
  var MINUTE = 60 * SECOND;
  var HOUR = 60 * MINUTE;
  // A timer runs for less than 100 hours, so its digits never need a fourth column.
  var MAX = 100 * HOUR - SECOND;

  var UNITS = {
    h: HOUR,
    hr: HOUR,
    hrs: HOUR,
    hour: HOUR,
    hours: HOUR,
    m: MINUTE,
    min: MINUTE,
    mins: MINUTE,
    minute: MINUTE,
    minutes: MINUTE,
    "'": MINUTE,
    s: SECOND,
    sec: SECOND,
    secs: SECOND,
    second: SECOND,
    seconds: SECOND,
    '"': SECOND,
  };
  var RANK = {};
  RANK[HOUR] = 0;
  RANK[MINUTE] = 1;
  RANK[SECOND] = 2;

  function result(ms) {
    if (ms <= 0) return { ok: false, error: 'zero' };
    if (ms > MAX) return { ok: false, error: 'range' };
    return { ok: true, ms: ms };
  }

  // "1:30" is one minute thirty, "1:30:00" one hour thirty: a timer's field reads like the
  // countdown it starts (phone and desktop timers show m:ss and h:mm:ss), so the last group is
  // always seconds.
  function parseColons(s) {
    var groups = s.split(':');
    if (
      groups.length > 3 ||
      !groups.every(function (g) {
        return /^\d{1,3}$/.test(g);
      })
    )
      return null;
    var n = groups.map(Number);
    var sec = n[n.length - 1];
    if (groups[groups.length - 1].length !== 2 || sec > 59) return null;
    if (n.length === 3) {
      if (groups[1].length !== 2 || n[1] > 59) return null;
      return n[0] * HOUR + n[1] * MINUTE + sec * SECOND;
    }
    return n[0] * MINUTE + sec * SECOND;
  }

  // "1h 30m", "1h30", "2 h", "45s", "1.5h", "5m30": units largest first, each at most once; a
  // bare number after a unit counts in the next smaller one.
  function parseUnits(s) {
    var re = /(\d+(?:[.,]\d+)?)\s*(hours|hour|hrs|hr|h|minutes|minute|mins|min|m|seconds|second|secs|sec|s|'|")?\s*/gy;
    var total = 0;
    var lastRank = -1;
    var pos = 0;
    var m;
    while (pos < s.length && ((re.lastIndex = pos), (m = re.exec(s)))) {
      if (m[0] === '') return null;
      pos = re.lastIndex;
      var value = Number(m[1].replace(',', '.'));
      var unit;
      if (m[2]) {
        unit = UNITS[m[2]];
      } else {
        // Only a trailing number may go without a unit: "1h30" is 1 h 30 min.
        if (pos < s.length || lastRank < 0 || lastRank === 2) return null;
        unit = lastRank === 0 ? MINUTE : SECOND;
      }
      if (RANK[unit] <= lastRank) return null;
      if (!m[2] && /[.,]/.test(m[1])) return null;
      lastRank = RANK[unit];
      total += value * unit;
    }
    if (pos !== s.length || lastRank < 0) return null;
    return Math.round(total / SECOND) * SECOND;
  }

  // Text -> {ok: true, ms} or {ok: false, error: 'empty' | 'format' | 'zero' | 'range'}.
  // A bare whole number is minutes ("90" is an hour and a half), as kitchen timers count.
  function parse(text) {
    var s = String(text === undefined || text === null ? '' : text)
      .trim()
      .toLowerCase()
      .replace(/\u2032/g, "'")
      .replace(/\u2033/g, '"')
      .replace(/\s+/g, ' ');
    if (s === '') return { ok: false, error: 'empty' };
    if (/^\d+$/.test(s)) return result(Number(s) * MINUTE);
    var ms = s.indexOf(':') >= 0 ? parseColons(s) : parseUnits(s);
    if (ms === null) return { ok: false, error: 'format' };
    return result(ms);
  }

  // Whole hours, minutes and seconds of a span; `up` rounds a part second up, as a countdown
  // shows it (it reads 0:00 only when it has ended), otherwise down, as a stopwatch does.
  function parts(ms, up) {
    var total = Math.max(0, ms);
    var whole = up ? Math.ceil(total / SECOND) : Math.floor(total / SECOND);
    return {
      hours: Math.floor(whole / 3600),
      minutes: Math.floor(whole / 60) % 60,
      seconds: whole % 60,
      tenths: up ? 0 : Math.floor((total % SECOND) / 100),
    };
  }

  function pad(n) {
    return (n < 10 ? '0' : '') + n;
  }

  // "4:59", "1:00:00", "0:07.3" (tenths when asked); hours appear only when there are some.
  function clock(ms, opts) {
    opts = opts || {};
    var p = parts(ms, !!opts.up);
    var text = p.hours > 0 ? p.hours + ':' + pad(p.minutes) + ':' + pad(p.seconds) : p.minutes + ':' + pad(p.seconds);
    if (opts.tenths && !opts.up) text += '.' + p.tenths;
    return text;
  }

  // clock()'s text in the digits and decimal sign of a locale's numbering system, as Intl writes
  // them ("٠:٠٧٫٣" in Arabic); the colons stay.
  var digitSets = {};
  function inDigits(text, locale) {
    var key = locale || '';
    if (!digitSets[key]) {
      var set = { digits: [], point: '.' };
      try {
        var f = new Intl.NumberFormat(locale || undefined, { useGrouping: false });
        for (var d = 0; d < 10; d++) set.digits.push(f.format(d));
        f.formatToParts(1.5).forEach(function (p) {
          if (p.type === 'decimal') set.point = p.value;
        });
      } catch (e) {
        set.digits = '0123456789'.split('');
      }
      digitSets[key] = set;
    }
    var s = digitSets[key];
    return text.replace(/[0-9.]/g, function (c) {
      return c === '.' ? s.point : s.digits[c.charCodeAt(0) - 48];
    });
  }

  T.duration = {
    SECOND: SECOND,
    MINUTE: MINUTE,
    HOUR: HOUR,
    MAX: MAX,
    parse: parse,
    parts: parts,
    clock: clock,
    inDigits: inDigits,
  };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

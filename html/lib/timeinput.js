// A time of day as the user reads and types it: written in the clock's 12- or 24-hour form, and
// read back from either form, with the day period as English or the language writes it
// ("7:30 pm", "午後7:30"). Pure: no DOM, runs in node.
(function (T) {
  'use strict';

  var cache = Object.create(null);

  // The language's own AM and PM, lower-cased and without dots or spaces.
  function periods(locale) {
    var key = String(locale || '');
    if (!cache[key]) {
      var f = T.timefmt.formatter(locale, {
        hour: 'numeric',
        hourCycle: 'h12',
      });
      var word = function (hour) {
        var p = f.formatToParts(new Date(2000, 0, 1, hour).getTime()).filter(function (x) {
          return x.type === 'dayPeriod';
        });
        return p.length ? squash(p[0].value) : '';
      };
      cache[key] = { am: word(1), pm: word(13) };
    }
    return cache[key];
  }

  // Digits other scripts write (Arabic-Indic, Persian, Devanagari, full width) as 0-9, and the
  // full-width colon as ':'.
  var DIGIT_ZEROS = [0x660, 0x6f0, 0x966, 0xff10];
  function westernDigits(text) {
    return String(text).replace(/[\u0660-\u0669\u06f0-\u06f9\u0966-\u096f\uff10-\uff19\uff1a]/g, function (c) {
      var code = c.charCodeAt(0);
      if (code === 0xff1a) return ':';
      for (var i = 0; i < DIGIT_ZEROS.length; i++) {
        if (code >= DIGIT_ZEROS[i] && code <= DIGIT_ZEROS[i] + 9) return String(code - DIGIT_ZEROS[i]);
      }
      return c;
    });
  }

  // Native digits as ASCII; case, dots and spaces dropped.
  function squash(text) {
    return westernDigits(String(text || ''))
      .toLowerCase()
      .replace(/[\s.\u200e\u200f\u061c]/g, '');
  }

  // 'HH:MM' -> what the field shows, as the clock writes times: '07:30' in 24 hours, '7:30 AM'
  // (as the language writes it, in its digits) in 12.
  function format(hhmm, opts) {
    var t = T.schedule.parseTime(hhmm);
    if (!t) return '';
    return T.timefmt.shortTime(new Date(2000, 0, 1, t.h, t.m).getTime(), {
      locale: opts && opts.locale,
      hour12: !!(opts && opts.hour12),
    });
  }

  // What the user typed -> 'HH:MM', or null. Takes 7:30, 07.30, 0730, 730, 19h30, 7:30 pm, 7 pm,
  // a bare hour (7 is 7:00, 19 is 19:00, as timers take a bare number) and the language's own day
  // periods before or after the digits. Digits without a day period read as 24 hours in either
  // form of the clock; a day period with an hour past 12 contradicts itself and is refused.
  function parse(text, opts) {
    var s = squash(text);
    var own = periods(opts && opts.locale);
    var pm = null;
    var words = [
      [own.am, false],
      [own.pm, true],
      ['am', false],
      ['pm', true],
      ['a', false],
      ['p', true],
    ];
    for (var i = 0; i < words.length && pm === null; i++) {
      var w = words[i][0];
      if (!w || /^\d/.test(w)) continue;
      if (s.length > w.length && s.slice(-w.length) === w) s = s.slice(0, -w.length);
      else if (s.length > w.length && s.slice(0, w.length) === w) s = s.slice(w.length);
      else continue;
      pm = words[i][1];
    }
    var m = /^(\d{1,2})(?:[:h]?(\d{2}))?$/.exec(s);
    if (!m) return null;
    var h = Number(m[1]);
    var min = m[2] === undefined ? 0 : Number(m[2]);
    if (min > 59) return null;
    if (pm !== null) {
      if (h < 1 || h > 12) return null;
      h = (h % 12) + (pm ? 12 : 0);
    } else if (h > 23) return null;
    return T.timefmt.hhmm(h, min);
  }

  T.timeInput = { format: format, parse: parse, periods: periods, westernDigits: westernDigits };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

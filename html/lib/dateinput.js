// A day as the user reads and types it: written as the language writes a short date ("05/01/2027",
// "01/05/2027", "05.01.2027", "2027/01/05"), and read back in that same order, with any
// separator or none ("01052027"), or as ISO ("2027-01-05"). Pure: no DOM, runs in node.
(function (T) {
  'use strict';

  var cache = Object.create(null);

  // The order of day, month and year in the locale's short date, and the separator it writes
  // between them: {order: ['month', 'day', 'year'], sep: '/'}.
  function shape(locale) {
    var key = String(locale || '');
    if (!cache[key]) {
      var parts = T.timefmt
        .formatter(locale, { year: 'numeric', month: '2-digit', day: '2-digit' })
        .formatToParts(new Date(2027, 10, 23, 12).getTime());
      var order = [];
      var sep = '';
      parts.forEach(function (p) {
        if (p.type === 'day' || p.type === 'month' || p.type === 'year') order.push(p.type);
        else if (p.type === 'literal' && order.length === 1) sep = p.value.replace(/[\u200e\u200f\u061c]/g, '');
      });
      if (order.length !== 3) order = ['year', 'month', 'day'];
      cache[key] = { order: order, sep: sep.trim() || sep || '-' };
    }
    return cache[key];
  }

  function pad(n, width) {
    var s = String(n);
    while (s.length < width) s = '0' + s;
    return s;
  }

  // A real day as 'YYYY-MM-DD', or null.
  function keyOf(y, m, d) {
    if (!(y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1)) return null;
    var days = new Date(Date.UTC(2000, m, 0)).getUTCDate();
    if (m === 2) days = (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0 ? 29 : 28;
    if (d > days) return null;
    return pad(y, 4) + '-' + pad(m, 2) + '-' + pad(d, 2);
  }

  // 'YYYY-MM-DD' -> what the field shows: the locale's short date, in its digits.
  function format(key, locale) {
    var m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(key || ''));
    if (!m) return '';
    return T.timefmt
      .formatter(locale, { year: 'numeric', month: '2-digit', day: '2-digit' })
      .format(new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 12).getTime());
  }

  // What the user typed -> 'YYYY-MM-DD', '' for an empty field, or null for what is not a day.
  // A two-digit year is this century's.
  function parse(text, locale) {
    var s = T.timeInput
      .westernDigits(String(text || ''))
      .replace(/[\u200e\u200f\u061c]/g, '')
      .trim();
    if (!s) return '';
    var iso = /^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})$/.exec(s);
    if (iso) return keyOf(Number(iso[1]), Number(iso[2]), Number(iso[3]));
    var order = shape(locale).order;
    var groups;
    if (/^\d+$/.test(s)) {
      // Digits alone: two for the day and the month, two or four for the year.
      if (s.length !== 6 && s.length !== 8) return null;
      var yearLength = s.length - 4;
      groups = [];
      var at = 0;
      order.forEach(function (f) {
        var n = f === 'year' ? yearLength : 2;
        groups.push(s.slice(at, at + n));
        at += n;
      });
    } else {
      groups = s.split(/[^0-9]+/).filter(function (g) {
        return g !== '';
      });
      if (groups.length !== 3) return null;
    }
    var v = {};
    for (var i = 0; i < 3; i++) {
      var g = groups[i];
      if (order[i] === 'year' ? g.length !== 2 && g.length !== 4 : g.length > 2) return null;
      v[order[i]] = Number(g);
      if (order[i] === 'year' && g.length === 2) v.year += 2000;
    }
    return keyOf(v.year, v.month, v.day);
  }

  T.dateInput = { shape: shape, format: format, parse: parse };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// Time and date text for the clock page, all through Intl: the digits, the date line, short
// times, lengths of time, day counts and lists, the calendar fields of a moment in a zone.
// Pure: no DOM, runs in node.
(function (T) {
  'use strict';

  // Building an Intl formatter costs far more than using one: keep them.
  var formatters = new Map();
  function formatter(locale, options) {
    var key = (locale || '') + '|' + JSON.stringify(options);
    var f = formatters.get(key);
    if (!f) {
      f = new Intl.DateTimeFormat(locale, options);
      formatters.set(key, f);
    }
    return f;
  }

  // Number and list formatters, kept the same way.
  var others = new Map();
  function cached(Kind, locale, options) {
    var key = Kind.name + '|' + (locale || '') + '|' + JSON.stringify(options);
    var f = others.get(key);
    if (!f) {
      f = new Kind(locale, options);
      others.set(key, f);
    }
    return f;
  }

  // A length of time in hours and minutes as the language writes it ("5 hrs 30 mins", "5 Std.,
  // 30 Min."); signed, with the language's plus or minus sign in front ("+5 hrs", "-15 mins").
  function duration(minutes, locale, signed) {
    var m = Math.abs(Math.round(minutes));
    var h = Math.floor(m / 60);
    var rest = m % 60;
    var sign = signed ? (minutes < 0 ? -1 : 1) : 1;
    var parts = [];
    var unit = function (value, name, first) {
      var options = { style: 'unit', unit: name, unitDisplay: 'short' };
      if (signed && first) options.signDisplay = 'always';
      return cached(Intl.NumberFormat, locale, options).format(first ? sign * value : value);
    };
    if (h) parts.push(unit(h, 'hour', true));
    if (rest || !h) parts.push(unit(rest, 'minute', !h));
    return cached(Intl.ListFormat, locale, { type: 'unit', style: 'narrow' }).format(parts);
  }

  // A length given in whole units ({days, hours, minutes}, absent or 0 left out) as the language
  // writes it: Intl.DurationFormat where the engine has it, else each unit from Intl.NumberFormat
  // joined as Intl.ListFormat lists units. `intl` stands in for Intl (tests give one without
  // DurationFormat, or with a stand-in).
  function span(parts, locale, intl) {
    var I = intl || Intl;
    var fields = {};
    ['days', 'hours', 'minutes'].forEach(function (k) {
      if (parts[k]) fields[k] = parts[k];
    });
    if (!Object.keys(fields).length) fields.minutes = 0;
    if (typeof I.DurationFormat === 'function') {
      try {
        return new I.DurationFormat(locale, { style: 'short' }).format(fields);
      } catch (e) {
        /* a locale it cannot take: the units one by one */
      }
    }
    var names = { days: 'day', hours: 'hour', minutes: 'minute' };
    var words = Object.keys(fields).map(function (k) {
      var options = { style: 'unit', unit: names[k], unitDisplay: 'short' };
      return (I === Intl ? cached(Intl.NumberFormat, locale, options) : new I.NumberFormat(locale, options)).format(
        fields[k]
      );
    });
    var listOptions = { type: 'unit', style: 'narrow' };
    return (I === Intl ? cached(Intl.ListFormat, locale, listOptions) : new I.ListFormat(locale, listOptions)).format(
      words
    );
  }

  // "tomorrow", "yesterday", "in 2 days" in the language.
  function relativeDays(n, locale) {
    return cached(Intl.RelativeTimeFormat, locale, { numeric: 'auto' }).format(n, 'day');
  }

  // The weekdays (0 = Sunday) in the order the locale's calendar shows a week: from Intl's week
  // data, which engines give as a method (getWeekInfo) or as a getter (weekInfo); firstDay counts
  // 1 = Monday .. 7 = Sunday. Monday first where the engine has none.
  function weekOrder(locale) {
    var first = 1;
    try {
      var l = new Intl.Locale(locale || new Intl.DateTimeFormat().resolvedOptions().locale);
      var info = typeof l.getWeekInfo === 'function' ? l.getWeekInfo() : l.weekInfo;
      var day = info && Number(info.firstDay);
      if (day >= 1 && day <= 7) first = day % 7;
    } catch (e) {
      /* no week data in this engine */
    }
    var out = [];
    for (var i = 0; i < 7; i++) out.push((first + i) % 7);
    return out;
  }

  // Items joined as the language lists them ("Mon, Wed, Fri").
  function list(items, locale) {
    return cached(Intl.ListFormat, locale, { type: 'unit', style: 'short' }).format(items);
  }

  function pad2(n) {
    return (n < 10 ? '0' : '') + n;
  }

  // "HH:MM", the form alarms are stored in and <time datetime> takes.
  function hhmm(hour, minute) {
    return pad2(hour) + ':' + pad2(minute);
  }

  // "YYYY-MM-DDTHH:MM" from calendar fields, for <time datetime>.
  function isoMinute(f) {
    return f.year + '-' + pad2(f.month) + '-' + pad2(f.day) + 'T' + hhmm(f.hour, f.minute);
  }

  // The locale that writes times and dates for a language: the system's own variant of it
  // (en-GB, de-AT, ar-EG) where the system speaks that language, else the language's default;
  // the 12 or 24 hours follow from there.
  function localeFor(language, systemTags) {
    var lang = String(language).split('-')[0].toLowerCase();
    for (var i = 0; i < (systemTags || []).length; i++) {
      var s = String(systemTags[i] || '');
      if (s.split(/[-_]/)[0].toLowerCase() !== lang) continue;
      try {
        if (Intl.DateTimeFormat.supportedLocalesOf([s]).length) return s;
      } catch (e) {
        /* not a tag Intl takes */
      }
    }
    return language;
  }

  function uses12Hour(locale) {
    var o = formatter(locale, { hour: 'numeric' }).resolvedOptions();
    if (o.hourCycle) return o.hourCycle === 'h11' || o.hourCycle === 'h12';
    return !!o.hour12;
  }

  // The digits of the clock, split so that each part can sit in its own box.
  function timeParts(epochMs, opts) {
    opts = opts || {};
    var options = {
      hour: opts.hour12 ? 'numeric' : '2-digit',
      minute: '2-digit',
      second: '2-digit',
      hourCycle: opts.hour12 ? 'h12' : 'h23',
    };
    if (opts.timeZone) options.timeZone = opts.timeZone;
    var parts = formatter(opts.locale, options).formatToParts(epochMs);
    var out = { hour: '', minute: '', second: '', dayPeriod: '', periodFirst: false, separator: ':' };
    var seenHour = false;
    var sepTaken = false;
    for (var i = 0; i < parts.length; i++) {
      var p = parts[i];
      if (p.type === 'hour') {
        out.hour = p.value;
        seenHour = true;
      } else if (p.type === 'minute') out.minute = p.value;
      else if (p.type === 'second') out.second = p.value;
      else if (p.type === 'dayPeriod') {
        out.dayPeriod = p.value;
        out.periodFirst = !seenHour;
      } else if (p.type === 'literal' && seenHour && !sepTaken && out.minute === '') {
        out.separator = p.value.trim() || ':';
        sepTaken = true;
      }
    }
    return out;
  }

  // Hours and minutes only, as one string (the bottom panel, the picker's list).
  function shortTime(epochMs, opts) {
    opts = opts || {};
    var options = {
      hour: opts.hour12 ? 'numeric' : '2-digit',
      minute: '2-digit',
      hourCycle: opts.hour12 ? 'h12' : 'h23',
    };
    if (opts.timeZone) options.timeZone = opts.timeZone;
    return formatter(opts.locale, options).format(epochMs);
  }

  function dateLine(epochMs, opts) {
    opts = opts || {};
    var options = { weekday: 'long', day: 'numeric', month: 'long' };
    if (opts.timeZone) options.timeZone = opts.timeZone;
    return formatter(opts.locale, options).format(epochMs);
  }

  // Calendar fields of a moment in a zone (the engine's own zone when none is named).
  function fields(epochMs, timeZone) {
    if (!timeZone) {
      var d = new Date(epochMs);
      return {
        year: d.getFullYear(),
        month: d.getMonth() + 1,
        day: d.getDate(),
        hour: d.getHours(),
        minute: d.getMinutes(),
        second: d.getSeconds(),
      };
    }
    var parts = formatter('en-US', {
      timeZone: timeZone,
      hourCycle: 'h23',
      year: 'numeric',
      month: 'numeric',
      day: 'numeric',
      hour: 'numeric',
      minute: 'numeric',
      second: 'numeric',
    }).formatToParts(epochMs);
    var f = {};
    for (var i = 0; i < parts.length; i++) {
      if (parts[i].type !== 'literal') f[parts[i].type] = parseInt(parts[i].value, 10);
    }
    if (f.hour === 24) f.hour = 0;
    return { year: f.year, month: f.month, day: f.day, hour: f.hour, minute: f.minute, second: f.second };
  }

  T.timefmt = {
    formatter: formatter,
    cached: cached,
    duration: duration,
    span: span,
    relativeDays: relativeDays,
    weekOrder: weekOrder,
    list: list,
    pad2: pad2,
    hhmm: hhmm,
    isoMinute: isoMinute,
    localeFor: localeFor,
    uses12Hour: uses12Hour,
    timeParts: timeParts,
    shortTime: shortTime,
    dateLine: dateLine,
    fields: fields,
  };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

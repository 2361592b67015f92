// How the alarms views word times and days, in the language shown: an alarm's time in
// the clock's hour format, an instant, weekday names, the repeat days, lateness. Times,
// days and lists come from Intl, words from the catalogue. Pure: no DOM, runs in node.
(function (T) {
  'use strict';

  // 7 January 2024 was a Sunday: weekday d falls on the (7 + d)th.
  function weekdayDate(d) {
    return new Date(2024, 0, 7 + d, 12, 0).getTime();
  }

  // settings() returns {locale, hour12} as the clock shows them now; intl stands in for Intl
  // where a test needs an engine without (or with) Intl.DurationFormat.
  function create(settings, intl) {
    var t = function (key, params) {
      return T.i18n.t(key, params);
    };

    function timeOptions(s) {
      return {
        hour: s.hour12 ? 'numeric' : '2-digit',
        minute: '2-digit',
        hourCycle: s.hour12 ? 'h12' : 'h23',
      };
    }

    // An alarm's time and a ring's lateness are worded as the ringing view words them.
    var wall = T.wallTime.create(settings);
    var time = wall.time;
    var late = wall.late;

    // A day and time near now: "Wed 12 Jun, 06:45".
    function instant(ms) {
      var s = settings();
      var options = timeOptions(s);
      options.weekday = 'short';
      options.day = 'numeric';
      options.month = 'short';
      return T.timefmt.formatter(s.locale, options).format(ms);
    }

    // Weekday d (0 = Sunday) by name: 'short' ("Mon") or 'long' ("Monday").
    function weekday(d, width) {
      return T.timefmt.formatter(settings().locale, { weekday: width }).format(weekdayDate(d));
    }

    // A local day "YYYY-MM-DD" by name: "Thu 24 Dec", with the year when it is not this one's;
    // 'long' writes it in full ("Thursday 24 December 2026").
    function day(key, width) {
      var p = T.schedule.parseDate(key);
      if (!p) return key;
      var at = new Date(p.y, p.m, p.d, 12, 0);
      var options =
        width === 'long'
          ? { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' }
          : { weekday: 'short', day: 'numeric', month: 'short' };
      if (width !== 'long' && p.y !== new Date().getFullYear()) options.year = 'numeric';
      return T.timefmt.formatter(settings().locale, options).format(at);
    }

    // The first to the last of two local days, as the language writes a range of dates.
    function dayRange(first, last) {
      var a = T.schedule.parseDate(first);
      var b = T.schedule.parseDate(last);
      if (!a || !b) return first + ' \u2013 ' + last;
      var options = { day: 'numeric', month: 'short' };
      if (a.y !== b.y || a.y !== new Date().getFullYear()) options.year = 'numeric';
      var f = T.timefmt.formatter(settings().locale, options);
      var from = new Date(a.y, a.m, a.d, 12, 0);
      var to = new Date(b.y, b.m, b.d, 12, 0);
      return first === last ? f.format(from) : f.formatRange(from, to);
    }

    // How an alarm repeats: its days, or the one date it rings on.
    function repeat(days, date) {
      if (date) return t('alarms.repeat.date', { date: day(date) });
      if (!days.length) return t('alarms.repeat.once');
      if (days.length === 7) return t('alarms.repeat.daily');
      var key = days.join(',');
      if (key === '1,2,3,4,5') return t('alarms.repeat.weekdays');
      if (key === '0,6') return t('alarms.repeat.weekends');
      var names = week()
        .filter(function (d) {
          return days.indexOf(d) >= 0;
        })
        .map(function (d) {
          return weekday(d, 'short');
        });
      return T.timefmt.list(names, settings().locale);
    }

    // The weekdays from the first of the locale's week.
    function week() {
      return T.timefmt.weekOrder(settings().locale);
    }

    function name(a) {
      return time(a.time) + (a.label ? ' ' + a.label : '');
    }

    // An instant on the face's next-alarm line: the time alone today, with its weekday within
    // the week, and with its date beyond (a holiday can put the next ring a week or more away,
    // where a weekday alone would read as this week's).
    function soon(ms, now) {
      var s = settings();
      var options = timeOptions(s);
      var a = new Date(ms);
      var b = new Date(now);
      if (a.toDateString() !== b.toDateString()) options.weekday = 'short';
      var days = Math.round(
        (Date.UTC(a.getFullYear(), a.getMonth(), a.getDate()) - Date.UTC(b.getFullYear(), b.getMonth(), b.getDate())) /
          86400000
      );
      if (days >= 7) {
        options.month = 'short';
        options.day = 'numeric';
      }
      return T.timefmt.formatter(s.locale, options).format(ms);
    }

    // The face's line for the next alarm ({at, snoozed} or null): '' when none is due.
    function nextLine(next, now) {
      if (!next) return '';
      return t(next.snoozed ? 'face.snoozedUntil' : 'face.nextAlarm', { time: soon(next.at, now) });
    }

    // How long until the next alarm ({at, snoozed} or null), for the face: "in 7 hr, 12 min";
    // '' when none is due. The face writes it at each new minute, when a minute or less is left
    // for its last minute: that says "less than a minute"; more is rounded up to whole minutes, so
    // that it never says "in 0 min" before it rings. Minutes are left out beyond a day.
    function countdown(next, now) {
      if (!next) return '';
      var left = next.at - now;
      if (left <= 60000) return t('face.inUnderMinute');
      var total = Math.ceil(left / 60000);
      var days = Math.floor(total / 1440);
      var parts = days
        ? { days: days, hours: Math.floor((total % 1440) / 60) }
        : { hours: Math.floor(total / 60), minutes: total % 60 };
      return t('face.in', { duration: T.timefmt.span(parts, settings().locale, intl) });
    }

    // When countdown() next says something else: it counts whole minutes up to the ring, so at the
    // ring less a whole number of minutes (a snooze may end mid-minute); null without a ring.
    function countdownChange(next, now) {
      if (!next) return null;
      var left = next.at - now;
      if (left <= 60000) return next.at;
      return next.at - (Math.ceil(left / 60000) - 1) * 60000;
    }

    // How long until an instant as the language writes it: hours and minutes within a day, days
    // and hours beyond ("16 days, 20 hr", not "404 hr").
    function until(ms, now) {
      var total = Math.max(1, Math.ceil((ms - now) / 60000));
      if (total < 1440) return T.timefmt.duration(total, settings().locale, false);
      var parts = { days: Math.floor(total / 1440), hours: Math.floor((total % 1440) / 60) };
      return T.timefmt.span(parts, settings().locale, intl);
    }

    return {
      time: time,
      instant: instant,
      weekday: weekday,
      week: week,
      repeat: repeat,
      late: late,
      name: name,
      nextLine: nextLine,
      until: until,
      countdown: countdown,
      countdownChange: countdownChange,
      day: day,
      dayRange: dayRange,
      settings: settings,
    };
  }

  T.alarmText = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

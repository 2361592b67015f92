// How the alarms views word times and days, in the language shown: an alarm's time in
// the clock's hour format, an instant, weekday names, the repeat days, lateness. Times,
// days and lists come from Intl, words from the catalogue. Pure: no DOM, runs in node.
(function (T) {
  'use strict';

  // 7 January 2024 was a Sunday: weekday d falls on the (7 + d)th.
  function weekdayDate(d) {
    return new Date(2024, 0, 7 + d, 12, 0).getTime();
  }

  // settings() returns {locale, hour12} as the clock shows them now.
  function create(settings) {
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

    // "07:30" as the clock shows times: "07:30", "7:30 AM", "7:30".
    function time(hhmm) {
      var p = T.schedule.parseTime(hhmm);
      if (!p) return hhmm;
      var s = settings();
      return T.timefmt.shortTime(new Date(2000, 0, 3, p.h, p.m).getTime(), { locale: s.locale, hour12: s.hour12 });
    }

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

    function repeat(days) {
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

    function late(ms) {
      var min = Math.round(ms / 60000);
      if (min < 1) return '';
      return t('ring.late', { count: min });
    }

    function name(a) {
      return time(a.time) + (a.label ? ' ' + a.label : '');
    }

    // An instant on the face's next-alarm line: the time alone today, else with its weekday.
    function soon(ms, now) {
      var s = settings();
      var options = timeOptions(s);
      if (new Date(ms).toDateString() !== new Date(now).toDateString()) options.weekday = 'short';
      return T.timefmt.formatter(s.locale, options).format(ms);
    }

    // The face's line for the next alarm ({at, snoozed} or null): '' when none is due.
    function nextLine(next, now) {
      if (!next) return '';
      return t(next.snoozed ? 'face.snoozedUntil' : 'face.nextAlarm', { time: soon(next.at, now) });
    }

    // How long until an instant, in hours and minutes as the language writes them.
    function until(ms, now) {
      return T.timefmt.duration(Math.max(1, Math.ceil((ms - now) / 60000)), settings().locale, false);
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
      settings: settings,
    };
  }

  T.alarmText = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

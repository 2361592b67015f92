// The words the alarms and the ringing view share: an alarm's time of day ("07:30", local wall
// time) as the clock shows times, and how late a ring began. Times from Intl, words from the
// catalogue. Pure: no DOM, runs in node.
(function (T) {
  'use strict';

  // settings() returns {locale, hour12} as the clock shows them now.
  function create(settings) {
    // "07:30" as the clock shows times: "07:30", "7:30 AM", "7:30"; anything else as it is.
    function time(hhmm) {
      var m = /^([01]\d|2[0-3]):([0-5]\d)$/.exec(hhmm || '');
      if (!m) return hhmm;
      var s = settings();
      var at = new Date(2000, 0, 3, Number(m[1]), Number(m[2])).getTime();
      return T.timefmt.shortTime(at, { locale: s.locale, hour12: s.hour12 });
    }

    // "5 minutes late", or '' for less than a minute.
    function late(ms) {
      var min = Math.round(ms / 60000);
      if (min < 1) return '';
      return T.i18n.t('ring.late', { count: min });
    }

    return { time: time, late: late, settings: settings };
  }

  T.wallTime = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

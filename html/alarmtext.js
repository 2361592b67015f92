// How the alarms views word times, days and counts: an alarm's time in the clock's hour
// format, an instant, the repeat days, lateness. Pure: no DOM, runs in node.
(function (T) {
  'use strict';

  var WD = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
  var MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  var WEEK_ORDER = [1, 2, 3, 4, 5, 6, 0];

  // settings() returns {hour12, locale} as the clock shows them now.
  function create(settings) {
    function time(hhmm) {
      var t = T.schedule.parseTime(hhmm);
      if (!t) return hhmm;
      if (!settings().hour12) return hhmm;
      var h12 = t.h % 12 === 0 ? 12 : t.h % 12;
      return h12 + ':' + T.timefmt.pad2(t.m) + (t.h < 12 ? ' AM' : ' PM');
    }

    function instant(ms) {
      var d = new Date(ms);
      var hhmm = T.timefmt.hhmm(d.getHours(), d.getMinutes());
      return WD[d.getDay()] + ' ' + d.getDate() + ' ' + MONTHS[d.getMonth()] + ' ' + time(hhmm);
    }

    function repeat(days) {
      if (!days.length) return 'Once';
      if (days.length === 7) return 'Every day';
      var key = days.join(',');
      if (key === '1,2,3,4,5') return 'Weekdays';
      if (key === '0,6') return 'Weekends';
      return WEEK_ORDER.filter(function (d) {
        return days.indexOf(d) >= 0;
      })
        .map(function (d) {
          return WD[d];
        })
        .join(', ');
    }

    function late(ms) {
      var min = Math.round(ms / 60000);
      if (min < 1) return '';
      return min === 1 ? '1 minute late' : min + ' minutes late';
    }

    function name(a) {
      return time(a.time) + (a.label ? ' ' + a.label : '');
    }

    function count(n) {
      return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
    }

    return { time: time, instant: instant, repeat: repeat, late: late, name: name, count: count };
  }

  T.alarmText = { WEEK_ORDER: WEEK_ORDER, create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// How the timers' views word a timer, in the language shown: lengths in Intl's units, end
// times in the clock's hour format, a timer's label and state line, and its length for a
// <time> element. Pure: no DOM, runs in node.
(function (T) {
  'use strict';

  // opts: t(key, params), locale(), hour12(), now().
  function create(opts) {
    var t = opts.t;

    function unitText(value, unit) {
      try {
        return new Intl.NumberFormat(opts.locale(), { style: 'unit', unit: unit, unitDisplay: 'short' }).format(value);
      } catch (e) {
        return String(value);
      }
    }

    function minuteText(m) {
      return unitText(m, 'minute');
    }

    // A length in words from Intl's units: "1 hr 30 min", "45 sec".
    function lengthWords(ms) {
      var p = T.duration.parts(ms, true);
      var out = [];
      if (p.hours) out.push(unitText(p.hours, 'hour'));
      if (p.minutes) out.push(unitText(p.minutes, 'minute'));
      if (p.seconds || !out.length) out.push(unitText(p.seconds, 'second'));
      return out.join(' ');
    }

    // A time of day; with the weekday when it is not within a day of now.
    function clockTime(ms) {
      var o = { hour: opts.hour12() ? 'numeric' : '2-digit', minute: '2-digit', hour12: opts.hour12() };
      if (Math.abs(opts.now() - ms) > 20 * 3600000) o.weekday = 'short';
      return new Intl.DateTimeFormat(opts.locale(), o).format(ms);
    }

    function label(timer) {
      return timer.name || t('timers.unnamed', { duration: lengthWords(timer.duration) });
    }

    function stateText(timer) {
      switch (timer.state) {
        case 'running':
          return t('timers.endsAt', { time: clockTime(timer.endsAt) });
        case 'paused':
          return t('timers.paused');
        case 'ringing':
          return t('timers.ringing');
        case 'ended':
          return t('timers.endedAt', { time: clockTime(timer.endedAt) });
        default:
          return t('timers.ready');
      }
    }

    // "PT1H5M0S", as a <time> element's datetime wants a length.
    function isoDuration(ms) {
      var p = T.duration.parts(ms, true);
      return 'PT' + (p.hours ? p.hours + 'H' : '') + (p.minutes ? p.minutes + 'M' : '') + p.seconds + 'S';
    }

    return {
      minuteText: minuteText,
      lengthWords: lengthWords,
      clockTime: clockTime,
      label: label,
      stateText: stateText,
      isoDuration: isoDuration,
    };
  }

  T.timerText = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// The holiday: a range of local days on which repeating alarms keep quiet. Reading, checking and
// writing it; the page keeps it as JSON {"first":"YYYY-MM-DD","last":"YYYY-MM-DD"} under KEY in its
// store (tavrin.ini's [page] section), apart from the alarms list, so that a page that knows no
// holiday reads that list as before. Pure: no DOM.
(function (T) {
  'use strict';

  var KEY = 'tavrin.holiday';

  // Stored text -> {first, last}, or null when there is none or it cannot be read.
  function read(text) {
    var h;
    try {
      h = JSON.parse(String(text));
    } catch (e) {
      return null;
    }
    if (!h || typeof h !== 'object') return null;
    var ok = T.schedule.parseDate(h.first) && T.schedule.parseDate(h.last) && h.first <= h.last;
    return ok ? { first: h.first, last: h.last } : null;
  }

  function write(h) {
    return JSON.stringify({ first: h.first, last: h.last });
  }

  // The holiday as it stands at `now`: null once its last day is over (it ends by itself).
  function current(h, now) {
    return h && T.schedule.dateKey(now) <= h.last ? h : null;
  }

  // The instant it ends: the first moment of the day after its last.
  function endsAt(h) {
    var after = T.schedule.addDays(T.schedule.parseDate(h.last), 1);
    var at = T.schedule.occurrenceOn(after, 0, 0);
    // A zone that skipped that day's midnight: the day after it.
    return at === null ? T.schedule.occurrenceOn(T.schedule.addDays(after, 1), 0, 0) : at;
  }

  // Whether the day of `now` is one of its days.
  function covers(h, now) {
    var k = T.schedule.dateKey(now);
    return !!h && k >= h.first && k <= h.last;
  }

  // The two days as the form gives them -> {ok: true, value: {first, last}} or {ok: false, errors}
  // with errors.first / errors.last the catalogue keys of their messages.
  function validate(firstText, lastText, now) {
    var first = T.alarmList.parseDay(firstText);
    var last = T.alarmList.parseDay(lastText);
    var errors = {};
    if (!first) errors.first = 'holiday.errorDay';
    if (!last) errors.last = 'holiday.errorDay';
    else if (first && last < first) errors.last = 'holiday.errorOrder';
    else if (last < T.schedule.dateKey(now)) errors.last = 'holiday.errorPast';
    if (Object.keys(errors).length) return { ok: false, errors: errors };
    return { ok: true, value: { first: first, last: last } };
  }

  T.holiday = {
    KEY: KEY,
    read: read,
    write: write,
    current: current,
    endsAt: endsAt,
    covers: covers,
    validate: validate,
  };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

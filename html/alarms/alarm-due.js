// What the schedule makes of the alarms at an instant: which ring, which were missed, which ring
// on after a reload, when to look again and which rings next. Works on the alarms part's own
// records (the alarms in its list, {kept} items left out), whose fields it brings up to date.
// Pure: no DOM, runs in node.
(function (T) {
  'use strict';

  var S = T.schedule;

  function apply(a, changes) {
    var keys = Object.keys(changes);
    keys.forEach(function (k) {
      a[k] = changes[k];
    });
    return keys.length > 0;
  }

  // At `now`: {changed, rings: [{alarm, r}], missed} where r is what the schedule said of a ring.
  function check(alarms, now, holiday) {
    var out = { changed: false, rings: [], missed: false };
    alarms.forEach(function (a) {
      // A few steps at most: a missed occurrence, then the one that rings now.
      for (var guard = 0; guard < 4; guard++) {
        var r = S.check(a, now, holiday);
        if (apply(a, r.changes)) out.changed = true;
        if (!r.event) break;
        if (r.event === 'ring') out.rings.push({ alarm: a, r: r });
        else if (r.event === 'missed') {
          a.missed = r.at;
          out.missed = true;
        }
      }
    });
    return out;
  }

  // Once the list is read after a (re)load: the rings the alarms are marked with go on for the
  // rest of their length; one that ran out meanwhile counts as missed. {changed, rings}.
  function resume(alarms, now) {
    var out = { changed: false, rings: [] };
    alarms.forEach(function (a) {
      var seconds = T.tones.settings({ tone: a.tone, volume: a.volume, seconds: a.ring }).seconds;
      var r = S.resumeRing(a, now, seconds * 1000);
      if (apply(a, r.changes)) out.changed = true;
      if (r.event === 'ring') out.rings.push({ alarm: a, r: r });
    });
    return out;
  }

  // When the alarms must be looked at next: a ring, a snooze's end, the holiday's end (it ends by
  // itself at the start of the day after its last); Infinity for never.
  function nextCheck(alarms, holiday) {
    var at = Infinity;
    alarms.forEach(function (a) {
      at = Math.min(at, S.dueAt(a));
    });
    return holiday ? Math.min(at, T.holiday.endsAt(holiday)) : at;
  }

  // The alarm that rings next, for the face: {at, snoozed}, or null.
  function next(alarms, now, holiday) {
    var best = null;
    alarms.forEach(function (a) {
      var n = S.nextRing(a, now, holiday);
      if (n.at === null || (!a.enabled && !n.snoozed)) return;
      if (!best || n.at < best.at) best = { at: n.at, snoozed: n.snoozed };
    });
    return best;
  }

  T.alarmDue = { check: check, resume: resume, nextCheck: nextCheck, next: next };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

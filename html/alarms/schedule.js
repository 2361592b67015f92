// When alarms fall due. Pure: no DOM, wall-clock instants in, decisions out.
// Every instant is milliseconds since the epoch; every calendar date is the local one.
(function (T) {
  'use strict';

  var MINUTE = 60 * 1000;
  var HOUR = 60 * MINUTE;
  var DAY = 24 * HOUR;
  // An alarm that fell due this long ago or less still rings; an older one is reported missed.
  var RING_WINDOW = 15 * MINUTE;
  // A clock put back by at most this much (a time service's small step) rings nothing again.
  var SETBACK_SLACK = MINUTE;
  // How far back or ahead the search for an allowed weekday goes; covers a day the zone skipped.
  var SEARCH_DAYS = 15;

  function parseTime(text) {
    var m = /^([01]\d|2[0-3]):([0-5]\d)$/.exec(text || '');
    return m ? { h: Number(m[1]), m: Number(m[2]) } : null;
  }

  function dateOf(ms) {
    var d = new Date(ms);
    return { y: d.getFullYear(), m: d.getMonth(), d: d.getDate() };
  }

  // Calendar arithmetic in UTC so that no zone rule can shift the day.
  function addDays(p, n) {
    var u = new Date(Date.UTC(p.y, p.m, p.d + n));
    return { y: u.getUTCFullYear(), m: u.getUTCMonth(), d: u.getUTCDate() };
  }

  function weekdayOf(p) {
    return new Date(Date.UTC(p.y, p.m, p.d)).getUTCDay();
  }

  function dateKey(p) {
    if (typeof p === 'number') p = dateOf(p);
    var pad2 = T.timefmt.pad2;
    return p.y + '-' + pad2(p.m + 1) + '-' + pad2(p.d);
  }

  // The local wall time of an instant, as a number that orders like the wall time.
  function wallStamp(ms) {
    var d = new Date(ms);
    return Date.UTC(
      d.getFullYear(),
      d.getMonth(),
      d.getDate(),
      d.getHours(),
      d.getMinutes(),
      d.getSeconds(),
      d.getMilliseconds()
    );
  }

  // The first instant whose local date is p and whose local time is h:m or later; null when the
  // zone skipped that date or everything after h:m on it. On a spring-forward day a time inside
  // the gap thus maps to the end of the gap; on a fall-back day a repeated time maps to its first pass.
  function occurrenceOn(p, h, m) {
    var x = new Date(p.y, p.m, p.d, h, m).getTime();
    var lx = new Date(x);
    if (
      lx.getFullYear() === p.y &&
      lx.getMonth() === p.m &&
      lx.getDate() === p.d &&
      lx.getHours() === h &&
      lx.getMinutes() === m
    ) {
      return x; // the Date constructor takes the earlier of two passes
    }
    // h:m does not exist that day: the constructor went past the gap; find where the gap ends.
    var target = Date.UTC(p.y, p.m, p.d, h, m);
    var lo = x - 2 * DAY;
    var hi = x;
    while (hi - lo > 1) {
      var mid = Math.floor((lo + hi) / 2);
      if (wallStamp(mid) >= target) hi = mid;
      else lo = mid;
    }
    var r = dateOf(hi);
    return r.y === p.y && r.m === p.m && r.d === p.d ? hi : null;
  }

  // Where a clock change repeats h:m on date p, its second pass; else null. The offset after a
  // fall-back is smaller, so the same wall time comes again later by the difference.
  function secondPassOn(p, h, m, first) {
    if (first === null) return null;
    var offsetAfter = wallStamp(first + DAY) - (first + DAY);
    var t = Date.UTC(p.y, p.m, p.d, h, m) - offsetAfter;
    return t > first && wallStamp(t) === wallStamp(first) ? t : null;
  }

  // "YYYY-MM-DD" -> {y, m, d}, or null when it names no real day.
  function parseDate(text) {
    var x = /^(\d{4})-(\d\d)-(\d\d)$/.exec(typeof text === 'string' ? text : '');
    if (!x) return null;
    var p = { y: Number(x[1]), m: Number(x[2]) - 1, d: Number(x[3]) };
    return dateKey(addDays(p, 0)) === text ? p : null;
  }

  // A one-time alarm rings once: at its date (a dated alarm) or at the first occurrence after it was set.
  function isOnce(alarm) {
    return !alarm.days || alarm.days.length === 0;
  }

  function allowed(alarm, p) {
    return isOnce(alarm) || alarm.days.indexOf(weekdayOf(p)) >= 0;
  }

  // holiday: {first, last} local dates "YYYY-MM-DD", both days included, or null. Only repeating
  // alarms keep quiet on its days; one-time and dated alarms ring through it.
  function silenced(alarm, p, holiday) {
    if (!holiday || isOnce(alarm)) return false;
    var k = dateKey(p);
    return k >= holiday.first && k <= holiday.last;
  }

  // A repeated wall hour counts once: an occurrence is its first pass, or its second pass when
  // `ref` (the instant the alarm was last handled) lies between the two, that is, the alarm was
  // set or switched on during the repeated hour after its first pass had gone by.

  // The occurrence on day p strictly after `after` (a repeated hour's second pass only when
  // `after` lies between the two), or null.
  function occurrenceAfter(p, t, after) {
    var at = occurrenceOn(p, t.h, t.m);
    if (at === null) return null;
    if (at > after) return at;
    var again = secondPassOn(p, t.h, t.m, at);
    return again !== null && at < after && after < again ? again : null;
  }

  // The first occurrence strictly after the instant `after`, or null; with a holiday, the first
  // one that is not silenced by it.
  function nextOccurrence(alarm, after, holiday) {
    var t = parseTime(alarm.time);
    if (!t) return null;
    if (alarm.date) {
      var on = parseDate(alarm.date);
      return on ? occurrenceAfter(on, t, after) : null;
    }
    var p = dateOf(after);
    var jumped = false;
    for (var i = 0; i <= SEARCH_DAYS; i++, p = addDays(p, 1)) {
      if (silenced(alarm, p, holiday) && !jumped) {
        // A holiday of any length is passed over at once: the search goes on from its last day.
        jumped = true;
        p = parseDate(holiday.last) || p;
        i = -1;
        continue;
      }
      if (!allowed(alarm, p) || silenced(alarm, p, holiday)) continue;
      var at = occurrenceAfter(p, t, after);
      if (at !== null) return at;
    }
    return null;
  }

  // The last occurrence at or before `now`, or null; `ref` as above.
  function latestOccurrence(alarm, now, ref) {
    var t = parseTime(alarm.time);
    if (!t) return null;
    var dated = alarm.date ? parseDate(alarm.date) : null;
    if (alarm.date && !dated) return null;
    var start = dated || dateOf(now);
    for (var i = 0; i <= (dated ? 0 : SEARCH_DAYS); i++) {
      var p = addDays(start, -i);
      if (!allowed(alarm, p)) continue;
      var at = occurrenceOn(p, t.h, t.m);
      if (at === null) continue;
      var again = secondPassOn(p, t.h, t.m, at);
      if (again !== null && again <= now && typeof ref === 'number' && at < ref && ref < again) return again;
      if (at <= now) return at;
    }
    return null;
  }

  // Whether the alarm fell due at exactly this instant (either pass of a repeated hour).
  function isOccurrence(alarm, instant) {
    var t = parseTime(alarm.time);
    if (!t) return false;
    var p = dateOf(instant);
    if (alarm.date && alarm.date !== dateKey(p)) return false;
    var at = occurrenceOn(p, t.h, t.m);
    return at === instant || (at !== null && secondPassOn(p, t.h, t.m, at) === instant);
  }

  function verdict(late) {
    return late <= RING_WINDOW ? 'ring' : 'missed';
  }

  // What the alarm does at `now`. Returns {event, at, late, source, changes}:
  // event is null, 'ring', 'missed' or 'skipped'; at the instant it fell due; late = now - at;
  // source 'snooze' or 'schedule'; changes the fields to store back into the alarm.
  // One event per call: call again after applying the changes until event is null. An occurrence
  // of a repeating alarm on a day of `holiday` (see silenced) is 'skipped'.
  //
  // `handled` marks the instant up to which occurrences have rung, been missed or been skipped,
  // so a repeated wall hour never rings one twice.
  function check(alarm, now, holiday) {
    var changes = {};
    var handled = typeof alarm.handled === 'number' ? alarm.handled : now;
    var enabled = alarm.enabled;
    if (handled > now + SETBACK_SLACK) {
      // The clock went back (a clock that ran ahead was put right): what was rung, missed or
      // skipped at an instant that is now in the future has not really happened and falls due
      // again at its time. A one-time alarm that switched itself off then is on again.
      if (isOnce(alarm) && !enabled && isOccurrence(alarm, handled)) {
        enabled = true;
        changes.enabled = true;
      }
      if (typeof alarm.missed === 'number' && alarm.missed > now) changes.missed = null;
      handled = now;
      changes.handled = now;
    }
    if (typeof alarm.snoozeUntil === 'number' && now >= alarm.snoozeUntil) {
      changes.snoozeUntil = null;
      var lateS = now - alarm.snoozeUntil;
      return marked(
        { event: verdict(lateS), at: alarm.snoozeUntil, late: lateS, source: 'snooze', changes: changes },
        now
      );
    }
    if (!enabled) return { event: null, changes: changes };

    var at = null;
    if (isOnce(alarm)) {
      var n = nextOccurrence(alarm, handled);
      if (n !== null && n <= now) at = n;
    } else {
      var l = latestOccurrence(alarm, now, handled);
      if (l !== null && l > handled) at = l;
    }
    if (at === null) return { event: null, changes: changes };

    changes.handled = at;
    if (isOnce(alarm)) changes.enabled = false;
    var late = now - at;
    if (silenced(alarm, dateOf(at), holiday)) {
      return { event: 'skipped', at: at, late: late, source: 'schedule', changes: changes };
    }
    if (alarm.skipNext) {
      var k = dateKey(at);
      if (alarm.skipNext === k) {
        changes.skipNext = null;
        return { event: 'skipped', at: at, late: late, source: 'schedule', changes: changes };
      }
      if (alarm.skipNext < k) changes.skipNext = null; // its date passed while nothing ran
    }
    return marked({ event: verdict(late), at: at, late: late, source: 'schedule', changes: changes }, now);
  }

  // A ring that starts is stored with the alarm until it is answered or runs out, so that a page
  // that reloads meanwhile (a new time zone, a crashed web process, F5) rings it on.
  function marked(r, now) {
    if (r.event === 'ring') r.changes.ringing = { at: r.at, since: Math.floor(now), source: r.source };
    return r;
  }

  // After a reload, what becomes of the ring the alarm was marked with: {event, at, late, source,
  // started, changes} as check() says it, with event 'ring' (it goes on, from `started`, for what
  // is left of `length` ms), 'missed' (it ran out meanwhile, unanswered) or null. A mark left on an
  // alarm that was snoozed, switched off or moved since is only cleared; so is one from an instant
  // the clock has since been set back before: the schedule rings that occurrence again at its time.
  function resumeRing(alarm, now, length) {
    var mark = alarm.ringing;
    if (!mark) return { event: null, changes: {} };
    var changes = { ringing: null };
    var answered =
      typeof alarm.snoozeUntil === 'number' ||
      (!isOnce(alarm) && !alarm.enabled) ||
      (typeof alarm.handled === 'number' && alarm.handled > mark.since);
    if (answered || now < mark.since - SETBACK_SLACK) return { event: null, changes: changes };
    if (now - mark.since >= length) {
      changes.missed = mark.at;
      return { event: 'missed', at: mark.at, changes: changes };
    }
    return {
      event: 'ring',
      at: mark.at,
      late: mark.since - mark.at,
      source: mark.source,
      started: Math.min(mark.since, now),
      changes: {},
    };
  }

  // The earliest instant at which check() can report something; Infinity when never.
  // A clock that jumps back, or a change of zone, makes this stale: recompute then.
  function dueAt(alarm) {
    var due = Infinity;
    if (typeof alarm.snoozeUntil === 'number') due = alarm.snoozeUntil;
    if (alarm.enabled) {
      var n = nextOccurrence(alarm, typeof alarm.handled === 'number' ? alarm.handled : -Infinity);
      if (n !== null && n < due) due = n;
    }
    return due;
  }

  // For display and the wake: when the alarm rings next. {at, snoozed, skipped} where skipped is
  // the occurrence being skipped (or null); at is null when it will not ring. Days of `holiday`
  // are passed over.
  function nextRing(alarm, now, holiday) {
    var handled = typeof alarm.handled === 'number' ? Math.min(alarm.handled, now + DAY) : now;
    var from = Math.max(handled, now);
    var at = null;
    var skipped = null;
    if (alarm.enabled) {
      at = nextOccurrence(alarm, from, holiday);
      if (at !== null && alarm.skipNext && alarm.skipNext === dateKey(at)) {
        skipped = at;
        at = nextOccurrence(alarm, at, holiday);
      }
    }
    var snoozed = typeof alarm.snoozeUntil === 'number' && (at === null || alarm.snoozeUntil <= at);
    if (snoozed) at = alarm.snoozeUntil;
    return { at: at, snoozed: snoozed, skipped: skipped };
  }

  // A snooze counts from the press, as its button says: "Snooze 1 min" rings again one minute
  // after it was pressed, to the second (as phone clocks do), whenever in the ring it was pressed.
  function snooze(alarm, now) {
    return { snoozeUntil: Math.floor(now) + (alarm.snooze || 10) * MINUTE };
  }

  // Skips the coming occurrence of a repeating alarm; null for a one-time alarm.
  function skipNext(alarm, now, holiday) {
    if (isOnce(alarm)) return null;
    var handled = typeof alarm.handled === 'number' ? Math.min(alarm.handled, now + DAY) : now;
    var n = nextOccurrence(alarm, Math.max(handled, now), holiday);
    return n === null ? null : { skipNext: dateKey(n) };
  }

  T.schedule = {
    MINUTE: MINUTE,
    RING_WINDOW: RING_WINDOW,
    parseTime: parseTime,
    dateKey: dateKey,
    parseDate: parseDate,
    addDays: addDays,
    occurrenceOn: occurrenceOn,
    nextOccurrence: nextOccurrence,
    latestOccurrence: latestOccurrence,
    isOccurrence: isOccurrence,
    check: check,
    resumeRing: resumeRing,
    dueAt: dueAt,
    nextRing: nextRing,
    snooze: snooze,
    skipNext: skipNext,
    isOnce: isOnce,
  };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// The alarms list: its text (read, checked, written) and the edits made to it, on the shared rules
// for versioned lists (lib/liststore.js). Pure: no DOM. What stores it is alarm-store.js.
//
// The list is a JSON array; the program keeps it as opaque text of at most 32,767 characters.
// Each alarm is an object, written with its keys in this order:
//   {"v":1,"id":"a1","time":"07:30","label":"Wake up","days":[1,2,3,4,5],"enabled":true,"snooze":10,
//    "skipNext":null,"snoozeUntil":null,"handled":1710000000000,"missed":null}
//   v            format version of the item: 2 for an alarm on a date, else 1.
//   id           1-32 of A-Z a-z 0-9 _ -, unique in the list.
//   time         "HH:MM", 24-hour local wall time.
//   label        any text; shown as text, never as markup.
//   days         weekdays it repeats on, 0 = Sunday .. 6 = Saturday, ascending; [] = once.
//   date         only on an alarm for one day: "YYYY-MM-DD", the local date it rings on once
//                (days is then []). Such an item is version 2: a page that knows no date reads
//                it as an alarm of a newer version and keeps it untouched, where it would have
//                rung it (an unknown key, empty days) at the next occurrence of its time.
//   enabled      false: switched off (a one-time alarm switches itself off once it fell due).
//   snooze       snooze length in whole minutes, 1-30.
//   skipNext     "YYYY-MM-DD": the local date of the one occurrence to skip; or null.
//   snoozeUntil  ms since the epoch when a snoozed alarm rings again; or null.
//   handled      ms since the epoch: occurrences up to this instant have rung, been missed or
//                been skipped. A one-time alarm rings at its first occurrence after it.
//   missed       ms since the epoch of the last occurrence that did not ring (or rang unanswered)
//                and that the user has not yet acknowledged; or null.
// and, only when a sound other than the default was chosen (ring/tones.js):
//   tone         the tone's name, 1-20 of a-z; volume  0-1; ring  seconds it rings unanswered, 1-3600.
// and, only while it rings (schedule.js marks a ring that starts; an answer or the end clears it):
//   ringing      {"at": ms it fell due, "since": ms it began to ring, "source": "schedule"|"snooze"},
//                so a page that reloads meanwhile rings it on; an unreadable one is dropped.
// Reading version 1, missing optional keys take defaults (label "", days [], enabled true,
// snooze 10, handled = the time of reading) and unknown keys are kept and written back.
// An item with a higher version, or one that cannot be read, is kept exactly and written back
// in its place, so an older page never destroys what a newer one (or a hand edit) wrote.
(function (T) {
  'use strict';

  var VERSION = 2;
  // Version 2 only adds the date: an alarm without one is still written as version 1, which
  // every page reads.
  var PLAIN = 1;
  var LIMIT = 32767;
  var MAX_SNOOZE = 30;
  var DEFAULT_SNOOZE = 10;
  var KNOWN = [
    'v',
    'id',
    'time',
    'label',
    'days',
    'date',
    'enabled',
    'snooze',
    'skipNext',
    'snoozeUntil',
    'handled',
    'missed',
  ];
  // Written after the others, and only when set.
  var SOUND = ['tone', 'volume', 'ring'];
  var RINGING = 'ringing';

  // A stored sound: all three keys or none; null when one is there but not readable.
  function readSound(item) {
    if (item.tone === undefined && item.volume === undefined && item.ring === undefined) return {};
    var ok =
      typeof item.tone === 'string' &&
      /^[a-z]{1,20}$/.test(item.tone) &&
      typeof item.volume === 'number' &&
      item.volume >= 0 &&
      item.volume <= 1 &&
      typeof item.ring === 'number' &&
      item.ring % 1 === 0 &&
      item.ring >= 1 &&
      item.ring <= 3600;
    return ok ? { tone: item.tone, volume: item.volume, ring: item.ring } : null;
  }
  function readRinging(x) {
    var ok =
      isPlainObject(x) && isStamp(x.at) && isStamp(x.since) && (x.source === 'schedule' || x.source === 'snooze');
    return ok ? { at: x.at, since: x.since, source: x.source } : null;
  }

  // Widest values the fields that change without an edit can take, to size a list before it grows.
  var WIDEST_RINGING = { at: 9999999999999, since: 9999999999999, source: 'schedule' };
  var WIDEST = {
    enabled: false,
    skipNext: '9999-12-31',
    snoozeUntil: 9999999999999,
    handled: 9999999999999,
    missed: 9999999999999,
  };

  var L = T.listStore;
  var isPlainObject = L.isPlainObject;

  function isStamp(x) {
    return typeof x === 'number' && isFinite(x) && x >= 0;
  }

  function validTime(text) {
    return typeof text === 'string' && /^([01]\d|2[0-3]):[0-5]\d$/.test(text);
  }

  function validDate(text) {
    var m = typeof text === 'string' && /^(\d{4})-(\d\d)-(\d\d)$/.exec(text);
    if (!m) return false;
    var d = new Date(Date.UTC(+m[1], +m[2] - 1, +m[3]));
    return d.getUTCFullYear() === +m[1] && d.getUTCMonth() === +m[2] - 1 && d.getUTCDate() === +m[3];
  }

  function isWeekday(d) {
    return typeof d === 'number' && d % 1 === 0 && d >= 0 && d <= 6;
  }

  function uniqueSorted(days) {
    return days
      .filter(function (d, i) {
        return days.indexOf(d) === i;
      })
      .sort(function (a, b) {
        return a - b;
      });
  }

  // The alarms' kind of list item (lib/liststore.js), read at `now` (the default of `handled`);
  // `widest` writes the fields that change without an edit at their widest, `marks` the marks of
  // rings going on.
  function kind(now, widest, marks) {
    return {
      version: VERSION,
      reads: [PLAIN, VERSION],
      prefix: 'a',
      keys: KNOWN.concat(SOUND, [RINGING]),
      read: function (item) {
        return readItem(item, now);
      },
      write: function (entry) {
        return itemOf(entry, widest, marks);
      },
    };
  }

  // One stored item of a version this page reads -> its fields, or null when they cannot be read.
  function readItem(item, now) {
    if (!validTime(item.time)) return null;
    var days = item.days === undefined ? [] : item.days;
    if (!Array.isArray(days) || !days.every(isWeekday)) return null;
    var date = item.date === undefined || item.date === null ? null : item.date;
    if (date !== null && (!validDate(date) || days.length)) return null;
    var label = item.label === undefined ? '' : item.label;
    var enabled = item.enabled === undefined ? true : item.enabled;
    var snooze = item.snooze === undefined ? DEFAULT_SNOOZE : item.snooze;
    var sound = readSound(item);
    if (
      !sound ||
      typeof label !== 'string' ||
      typeof enabled !== 'boolean' ||
      !(typeof snooze === 'number' && snooze % 1 === 0 && snooze >= 1 && snooze <= MAX_SNOOZE)
    ) {
      return null;
    }
    var alarm = {
      v: date ? VERSION : PLAIN,
      time: item.time,
      label: label,
      days: uniqueSorted(days),
      date: date,
      enabled: enabled,
      snooze: snooze,
      skipNext: validDate(item.skipNext) ? item.skipNext : null,
      snoozeUntil: isStamp(item.snoozeUntil) ? item.snoozeUntil : null,
      handled: isStamp(item.handled) ? item.handled : now,
      missed: isStamp(item.missed) ? item.missed : null,
    };
    SOUND.forEach(function (k) {
      if (sound[k] !== undefined) alarm[k] = sound[k];
    });
    var ringing = readRinging(item.ringing);
    if (ringing) alarm.ringing = ringing;
    return alarm;
  }

  // Text as handed over by the program (or from the page's storage) -> {ok: true, entries} or
  // {ok: false, reason: 'empty'|'not-json'|'not-array'}. Entries are alarms or {kept, why}.
  function parse(text, now) {
    return L.parse(text, kind(Math.floor(now)));
  }

  // An alarm's fields as written, after its v and id (the list's rules add those and its unknown keys).
  function itemOf(entry, widest, marks) {
    var out = {};
    KNOWN.forEach(function (k) {
      if (k === 'id') return;
      if (k === 'date' && !entry.date) return; // written only on an alarm for one day
      out[k] = widest && k in WIDEST ? WIDEST[k] : entry[k];
    });
    out.v = entry.date ? VERSION : PLAIN;
    SOUND.forEach(function (k) {
      if (entry[k] !== undefined && entry[k] !== null) out[k] = entry[k];
    });
    if (widest) out.ringing = WIDEST_RINGING;
    else if (entry.ringing && marks) out.ringing = entry.ringing;
    return out;
  }

  function write(entries, widest, marks) {
    return L.serialise(entries, kind(0, widest, marks));
  }

  // A list filled close to the limit before rings were marked may have no room for the marks:
  // it is then written without them (a reload then does not ring on), never refused.
  function serialise(entries) {
    var text = write(entries, false, true);
    return text.length > LIMIT ? write(entries, false, false) : text;
  }

  // The length the list can reach without another edit (rings, snoozes, skips and misses change
  // only fixed-width fields): an edit is accepted only if this fits, so later writes always fit too.
  function projectedLength(entries) {
    return write(entries, true, true).length;
  }

  function fits(entries) {
    var length = projectedLength(entries);
    return { ok: length <= LIMIT, length: length, limit: LIMIT };
  }

  // A day as a date field gives it ("2026-12-24"; an engine without a date picker leaves what was
  // typed, so other digits and "2026-12-4" are taken too) -> "YYYY-MM-DD", or null.
  function parseDay(text) {
    var m = /^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})$/.exec(T.timeInput.westernDigits(String(text || '')).trim());
    if (!m) return null;
    var key = m[1] + '-' + T.timefmt.pad2(Number(m[2])) + '-' + T.timefmt.pad2(Number(m[3]));
    return T.schedule.parseDate(key) ? key : null;
  }

  // What the editor collected -> {ok: true, value: {time, label, days, date, snooze}} or {ok: false,
  // errors} where errors names, for each field in error, the catalogue key of its message. A date
  // ("YYYY-MM-DD" as a date field gives it; '' for none) makes an alarm for that day alone, which
  // must lie after `now`.
  function validateDraft(draft, now) {
    var errors = {};
    var time = T.timeInput.parse(draft.time);
    if (!time) errors.time = 'errors.time';
    var dateText = String(draft.date || '').trim();
    var date = dateText ? parseDay(dateText) : null;
    if (dateText && !date) errors.date = 'errors.date';
    else if (date && (draft.days || []).length) errors.date = 'errors.dateWithDays';
    else if (date && time && typeof now === 'number') {
      var t = T.schedule.parseTime(time);
      var at = T.schedule.occurrenceOn(T.schedule.parseDate(date), t.h, t.m);
      if (at === null || at <= now) errors.date = 'errors.datePast';
    }
    var snoozeText = T.timeInput
      .westernDigits(String(draft.snooze === undefined ? DEFAULT_SNOOZE : draft.snooze))
      .trim();
    var snooze = /^\d{1,2}$/.test(snoozeText) ? Number(snoozeText) : NaN;
    if (!(snooze >= 1 && snooze <= MAX_SNOOZE)) errors.snooze = 'errors.snooze';
    var days = uniqueSorted((draft.days || []).filter(isWeekday));
    if (Object.keys(errors).length) return { ok: false, errors: errors };
    var value = { time: time, label: String(draft.label || ''), days: days, snooze: snooze };
    if (date) value.date = date;
    // The editor's sound comes from its own controls, checked there (ring/tones.js); the default is not stored.
    var s = draft.sound;
    if (s && !(s.tone === 'rising' && s.volume === 1 && s.seconds === 600)) {
      value.tone = s.tone;
      value.volume = s.volume;
      value.ring = s.seconds;
    }
    return { ok: true, value: value };
  }

  // A new alarm from validated editor values, switched on, counting from `now`.
  function makeAlarm(value, entries, now) {
    var made = {
      v: value.date ? VERSION : PLAIN,
      id: L.newId(entries, 'a'),
      time: value.time,
      label: value.label,
      days: value.days.slice(),
      date: value.date || null,
      enabled: true,
      snooze: value.snooze,
      skipNext: null,
      snoozeUntil: null,
      handled: Math.floor(now),
      missed: null,
    };
    SOUND.forEach(function (k) {
      if (value[k] !== undefined) made[k] = value[k];
    });
    return made;
  }

  // A copy of alarm a with changes applied.
  function edited(a, changes) {
    var copy = {};
    Object.keys(a).forEach(function (k) {
      copy[k] = a[k];
    });
    Object.keys(changes).forEach(function (k) {
      copy[k] = changes[k];
    });
    return copy;
  }

  // The list with the alarm of that id changed; every other entry as it was.
  function withChanges(entries, id, changes) {
    return entries.map(function (e) {
      return e.id === id ? edited(e, changes) : e;
    });
  }

  // The list after the editor saved validated values, for a new alarm (editing 'new') or the alarm
  // of that id: {entries, id}, or null when that alarm is gone. An alarm moved to another time or
  // days, or switched on again, counts from now: nothing before now rings, no skip or snooze remains.
  function applyDraft(entries, editing, value, now) {
    if (editing === 'new') {
      var made = makeAlarm(value, entries, now);
      return { entries: entries.concat([made]), id: made.id };
    }
    var a = null;
    entries.forEach(function (e) {
      if (e.kept === undefined && e.id === editing) a = e;
    });
    if (!a) return null;
    var date = value.date || null;
    var moved = a.time !== value.time || a.days.join() !== value.days.join() || (a.date || null) !== date;
    var changes = {
      v: date ? VERSION : PLAIN,
      time: value.time,
      label: value.label,
      days: value.days,
      date: date,
      snooze: value.snooze,
      enabled: true,
    };
    SOUND.forEach(function (k) {
      changes[k] = value[k];
    });
    if (moved || !a.enabled) {
      changes.handled = Math.floor(now);
      changes.skipNext = null;
      changes.snoozeUntil = null;
      changes.ringing = null;
    }
    return { entries: withChanges(entries, a.id, changes), id: a.id };
  }

  // What an answer to an alarm's ring changes in it, or null for an answer it does not know:
  // 'snooze' rings it again after its snooze, 'dismiss' stops it, 'missed' (it rang out
  // unanswered; at: when it fell due) keeps it for the user to see. Each ends the mark of a ring
  // going on, so that a reload does not ring it again.
  function answered(a, how, now, at) {
    if (how === 'snooze') return { snoozeUntil: T.schedule.snooze(a, now).snoozeUntil, ringing: null };
    if (how === 'dismiss') return a.ringing ? { ringing: null } : {};
    if (how === 'missed') return { missed: at, ringing: null };
    return null;
  }

  // The alarms as the list shows them: by time of day, the earliest first (alarms of the same
  // time in the order they were made); entries kept unread first, where they are seen.
  function byTime(entries) {
    return entries.slice().sort(function (a, b) {
      var ka = a.kept === undefined ? a.time : '';
      var kb = b.kept === undefined ? b.time : '';
      return ka < kb ? -1 : ka > kb ? 1 : 0;
    });
  }

  T.alarmList = {
    VERSION: VERSION,
    LIMIT: LIMIT,
    DEFAULT_SNOOZE: DEFAULT_SNOOZE,
    MAX_SNOOZE: MAX_SNOOZE,
    parse: parse,
    serialise: serialise,
    projectedLength: projectedLength,
    fits: fits,
    parseDay: parseDay,
    validateDraft: validateDraft,
    makeAlarm: makeAlarm,
    edited: edited,
    withChanges: withChanges,
    applyDraft: applyDraft,
    answered: answered,
    byTime: byTime,
  };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

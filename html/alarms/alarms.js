// The alarms controller: keeps the list of alarms and the holiday, and is the one that changes
// them: at each tick from the schedule (alarm-due.js), when a ring is answered (the ringer
// tells how) and on the user's actions in the alarms view. The list's rules are alarm-list.js,
// where it is kept alarm-store.js; the editor's part is alarm-editing.js, the computer's
// settings alarm-system.js; views draw (alarm-list-view.js, holiday-view.js,
// alarm-editor-view.js, alarm-notices-view.js).
(function (T) {
  'use strict';

  // opts: root (the layer the views live in), ringer (ring/ringer.js, shared with the timers),
  // program (lib/program.js), storage() the page's storage, sheets (ui/sheets.js), now(),
  // settings() the clock's {locale, hour12}, onChange() after the list or what it shows changed.
  function create(opts) {
    var List = T.alarmList;
    var Due = T.alarmDue;
    var root = opts.root;
    var doc = root.ownerDocument;
    var win = doc.defaultView;
    var clock =
      opts.now ||
      function () {
        return Date.now();
      };
    var sheets = opts.sheets || T.sheets.create();
    var ringer = opts.ringer;
    var store = T.alarmStore.create({ program: opts.program, storage: opts.storage });

    var loaded = false;
    var holiday = null; // {first, last}: days on which repeating alarms keep quiet (holiday.js)
    var entries = []; // alarms, and {kept, why} items carried over untouched
    var blocked = null; // {text, reason}: the stored list could not be read
    var blockedNoticeHidden = false;
    var nextDue = Infinity;
    var lastTick = null;
    var lastOffset = null;
    var message = '';
    var undo = null; // {entry, index}: the alarm just deleted, while its message shows

    var text = T.alarmText.create(
      opts.settings ||
        function () {
          return { locale: undefined, hour12: false };
        }
    );
    var notices = T.alarmNoticesView.create(doc, root, text, {
      clearMissed: clearMissed,
      open: open,
      later: function () {
        blockedNoticeHidden = true;
        renderNotices();
      },
    });
    var sheet = T.alarmListView.create(doc, text, {
      close: close,
      add: function () {
        editing.edit('new');
      },
      replace: replaceBlocked,
      remove: removeEntry,
      setEnabled: setEnabled,
      edit: function (id) {
        editing.edit(id);
      },
      toggleSkip: toggleSkip,
      cancelSnooze: cancelSnooze,
      undo: undoRemove,
      holiday: { edit: editHoliday, save: saveHoliday, clear: clearHoliday },
      startWithComputer: function (on) {
        system.startWithComputer(on);
      },
      startClockForAlarms: function (on) {
        system.startClockForAlarms(on);
      },
    });
    var system = T.alarmSystem.create({ program: opts.program, sheet: sheet, say: say });
    var editing = T.alarmEditing.create({
      doc: doc,
      win: win,
      sheet: sheet,
      text: text,
      now: clock,
      holiday: function () {
        return holiday;
      },
      list: {
        usable: usable,
        entries: function () {
          return entries;
        },
        find: find,
        commit: commit,
      },
      say: say,
      saying: function () {
        return message;
      },
      preview: ringer.preview,
    });
    // What rings is the ringer's, shared with the timers: it tells here how an alarm's ring ended.
    ringer.serveAlarms({
      find: find,
      answer: answer,
      sheetOpen: isOpen,
      focusSheet: function () {
        sheet.focusIn(null);
      },
    });

    function usable() {
      return loaded && !blocked;
    }

    function alarms() {
      return T.listStore.live(entries);
    }

    function find(id) {
      for (var i = 0; i < entries.length; i++) if (entries[i].id === id) return entries[i];
      return null;
    }

    function isOpen() {
      return !!sheet.element();
    }

    function write() {
      if (!usable()) return;
      var list = List.serialise(entries);
      if (list.length > List.LIMIT) say(T.i18n.t('errors.tooLong', { length: list.length, limit: List.LIMIT }));
      else if (!store.save(list)) say(T.i18n.t('errors.notKept'));
    }

    // The list changed in fields that keep its size within bounds (a ring, an answer): kept and shown.
    function update(next) {
      entries = next;
      refreshDue();
      write();
      renderAll();
    }

    // Applies an edit only if the list it makes can always be stored.
    function commit(next) {
      var size = List.fits(next);
      if (!size.ok) {
        say(T.i18n.t('errors.notSaved', { length: size.length, limit: size.limit }), true);
        return false;
      }
      entries = next;
      say('');
      write();
      refreshDue();
      renderAll();
      return true;
    }

    function refreshDue() {
      nextDue = Due.nextCheck(alarms(), holiday);
    }

    function tick(now) {
      if (typeof now !== 'number' || !isFinite(now)) now = clock();
      if (!usable()) return;
      var offset = new Date(now).getTimezoneOffset();
      // A clock set back, or a new zone offset, makes the cached due time meaningless.
      var full = lastTick === null || now < lastTick || offset !== lastOffset;
      lastTick = now;
      lastOffset = offset;
      if (!full && now < nextDue) return;
      var r = Due.check(alarms(), now, holiday);
      refreshDue();
      if (r.changed) write();
      if (r.rings.length) ringer.start(r.rings, now);
      // After its last day the holiday ends by itself (its days were handled above).
      var ended = holiday !== null && !T.holiday.current(holiday, now);
      if (ended) {
        holiday = null;
        store.saveHoliday(null);
      }
      if (r.changed || r.missed || ended) renderAll();
    }

    // The ringer's word on an alarm's ring: snoozed, dismissed, or missed (rang out at `at`).
    function answer(id, how, at) {
      var a = find(id);
      var changes = a && List.answered(a, how, clock(), at);
      if (changes) update(List.withChanges(entries, id, changes));
      else renderAll();
    }

    function renderNotices() {
      var missed = alarms().filter(function (a) {
        return typeof a.missed === 'number';
      });
      notices.render(missed, !!blocked && !blockedNoticeHidden && !isOpen());
    }

    function clearMissed() {
      var next = entries.map(function (e) {
        return e.kept === undefined && typeof e.missed === 'number' ? List.edited(e, { missed: null }) : e;
      });
      var hadFocus = notices.contains(doc.activeElement);
      commit(next);
      if (hadFocus && !isOpen() && doc.activeElement === doc.body) doc.body.focus();
    }

    // withUndo: the message offers to undo the delete it tells of.
    function say(line, isError, withUndo) {
      message = line;
      if (!withUndo) undo = null;
      sheet.say(message, !!isError, !!withUndo);
    }

    function open() {
      if (isOpen()) {
        close();
        return;
      }
      sheets.opening('alarms', doc.activeElement);
      editing.forget();
      message = '';
      root.insertBefore(sheet.open(), ringer.element());
      system.show();
      renderAll();
      say(message);
      if (ringer.element()) return;
      // Where the user types next: a new alarm's time when there is none yet, else the first
      // alarm, whose Edit Enter presses.
      if (usable() && !entries.length) editing.offer();
      else sheet.focusIn('.alarms-list [data-key^="edit:"]');
    }

    function close() {
      if (!isOpen()) return;
      sheet.close();
      editing.forget();
      renderNotices();
      var back = sheets.closed('alarms');
      // A ring over the view keeps the focus; the ringer gives it back when it ends.
      if (!ringer.element()) T.dom.restoreFocus(doc, back);
    }

    function renderAll() {
      renderNotices();
      sheet.render({ loaded: loaded, blocked: blocked, entries: entries, now: clock(), holiday: holiday });
      if (opts.onChange) opts.onChange();
    }

    // The alarm that rings next, for the face: {at, snoozed}, or null.
    function next(now) {
      return usable() ? Due.next(alarms(), now, holiday) : null;
    }

    function cancelSnooze(id) {
      if (commit(List.withChanges(entries, id, { snoozeUntil: null }))) sheet.focusIn('[data-key="on:' + id + '"]');
    }

    function setEnabled(id, on) {
      var changes = on
        ? { enabled: true, handled: Math.floor(clock()), ringing: null }
        : { enabled: false, snoozeUntil: null, skipNext: null, ringing: null };
      if (!commit(List.withChanges(entries, id, changes))) renderAll();
    }

    function toggleSkip(id) {
      var a = find(id);
      if (!a) return;
      var changes = a.skipNext ? { skipNext: null } : T.schedule.skipNext(a, clock(), holiday);
      if (changes) commit(List.withChanges(entries, id, changes));
    }

    function removeEntry(e) {
      var i = entries.indexOf(e);
      if (i < 0) return;
      var row = List.byTime(entries).indexOf(e);
      var rest = entries.slice(0, i).concat(entries.slice(i + 1));
      editing.removing(e.id);
      if (!commit(rest)) return;
      undo = { entry: e, index: i };
      var what = e.kept === undefined ? text.time(e.time) : T.i18n.t('alarms.untitled');
      say(T.i18n.t('alarms.deleted', { time: what }), false, true);
      sheet.focusRow(row);
    }

    function undoRemove() {
      if (!undo) return;
      var back = undo;
      var i = Math.min(back.index, entries.length);
      if (!commit(entries.slice(0, i).concat([back.entry], entries.slice(i)))) return;
      sheet.focusRow(List.byTime(entries).indexOf(back.entry));
    }

    function editHoliday() {
      sheet.holiday.form(holiday || {}, clock());
    }

    function saveHoliday(firstText, lastText) {
      var checked = T.holiday.validate(firstText, lastText, clock());
      sheet.holiday.errors(checked.ok ? {} : checked.errors);
      if (!checked.ok) return;
      if (!store.saveHoliday(checked.value)) {
        say(T.i18n.t('errors.notKept'), true);
        return;
      }
      holiday = checked.value;
      sheet.holiday.form(null);
      say('');
      refreshDue();
      renderAll();
      sheet.holiday.focusEdit();
    }

    function clearHoliday() {
      holiday = null;
      store.saveHoliday(null);
      sheet.holiday.form(null);
      refreshDue();
      renderAll();
      say(T.i18n.t('holiday.cleared'));
      sheet.holiday.focusEdit();
    }

    function replaceBlocked() {
      blocked = null;
      blockedNoticeHidden = false;
      entries = [];
      write();
      refreshDue();
      renderAll();
      say(T.i18n.t('alarms.emptied'));
      sheet.focusIn('.alarms-add');
    }

    // Keys while the view is open; true when the key was the alarms'. (While something rings,
    // its keys are the ringer's: the page asks it first.)
    function handleKey(ev) {
      if (ringer.isRinging() || !isOpen()) return false;
      var plain = !ev.ctrlKey && !ev.altKey && !ev.metaKey;
      if (ev.key === 'Escape' && plain) {
        ev.preventDefault();
        if (editing.escape()) return true;
        if (sheet.holiday.isOpen()) sheet.holiday.cancel();
        else close();
        return true;
      }
      if (ev.key === 'Tab' && plain) {
        T.dom.trapFocus(ev, sheet.element());
        return true;
      }
      return false;
    }

    // The list as read: the program's text, or (null: no program) the one the page keeps.
    function receive(listText) {
      var stored = store.read(listText);
      var now = clock();
      var parsed = List.parse(stored, now);
      holiday = store.readHoliday();
      loaded = true;
      blockedNoticeHidden = false;
      // A blank value holds nothing to keep: the same as no list.
      blocked = parsed.ok || parsed.reason === 'empty' ? null : { text: stored, reason: parsed.reason };
      entries = parsed.ok ? parsed.entries : [];
      lastTick = null;
      var resumed = Due.resume(alarms(), now);
      if (resumed.rings.length) ringer.start(resumed.rings, now);
      if (resumed.changed) write();
      refreshDue();
      renderAll();
      tick(now);
    }

    return {
      receive: receive,
      open: open,
      close: close,
      isOpen: isOpen,
      setSystem: system.set,
      next: next,
      // When the alarms must be looked at next (a ring, a snooze's end, the holiday's end), or null.
      dueAt: function () {
        return usable() && isFinite(nextDue) ? nextDue : null;
      },
      nextLine: function (now) {
        return text.nextLine(next(now), now);
      },
      // The face's words for the next alarm: {line, countdown, holiday}, each '' when not shown,
      // and when the countdown changes (changes, or null).
      faceLines: function (now) {
        var n = next(now);
        return {
          line: text.nextLine(n, now),
          countdown: text.countdown(n, now),
          changes: text.countdownChange(n, now),
          holiday: T.holiday.covers(holiday, now) ? T.i18n.t('holiday.face', { date: text.day(holiday.last) }) : '',
        };
      },
      hasUnsavedInput: editing.hasUnsavedInput,
      keepInput: editing.keepInput,
      // Opens the editor again with what keepInput kept, once the list is loaded.
      restoreInput: function (kept) {
        if (!kept || typeof kept.editing !== 'string') return;
        if (!isOpen()) open();
        editing.restoreInput(kept);
      },
      tick: tick,
      handleKey: handleKey,
    };
  }

  T.alarms = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

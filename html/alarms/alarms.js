// The alarms controller: keeps the list of alarms, stores every change, decides at each
// tick from the schedule, and answers the user's actions and keys in the alarms view. What
// rings is the ringer's (ring/ringer.js); views draw (alarm-list-view.js, alarm-editor-view.js, alarm-notices-view.js).
(function (T) {
  'use strict';

  var LOCAL_KEY = 'tavrin.alarms';
  // How long the line that tells when a saved alarm rings stays.
  var SAVED_MS = 10000;

  // opts: root (the layer the views live in), ringer (ring/ringer.js, shared with the timers),
  // post(text) to the program, now(), storage() the page's store (where the holiday is kept; none:
  // localStorage), settings() the clock's {locale, hour12}, onChange() after the list or what it
  // shows changed.
  function create(opts) {
    var Store = T.alarmList;
    var Sched = T.schedule;
    var root = opts.root;
    var doc = root.ownerDocument;
    var win = doc.defaultView;
    var post =
      opts.post ||
      function () {
        return false;
      };
    var clock =
      opts.now ||
      function () {
        return Date.now();
      };

    var loaded = false;
    // {first, last}: days on which repeating alarms keep quiet (holiday.js); null for none.
    var holiday = null;
    var local = false; // no program: the list lives in localStorage
    var entries = []; // alarms, and {kept, why} items carried over untouched
    var blocked = null; // {text, reason}: the stored list could not be read
    var blockedNoticeHidden = false;
    var nextDue = Infinity;
    var lastTick = null;
    var lastOffset = null;
    var editing = null; // null, 'new' or an alarm id
    var sheetFocus = null;
    // The editor came up with the view, untouched so far: Esc closes the view, not only the editor.
    var editorOffered = false;
    var message = '';
    var messageIsError = false;
    var undo = null; // {entry, index}: the alarm just deleted, while its message shows
    var savedTimer = null; // takes away the line that tells when a saved alarm rings
    // What the program told of the computer: can it wake for alarms, does it start the clock.
    var system = { canWake: null, autostart: null, startClock: null, canStartClock: null };
    // A switch the user turned, until the program tells what became of it: confirmed then.
    var confirming = {};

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
    // What rings is the ringer's, shared with the timers; it asks the alarms through these.
    var ringing = opts.ringer;
    ringing.serveAlarms({
      find: find,
      changed: function () {
        refreshDue();
        write();
        renderAll();
      },
      redraw: renderAll,
      sheetOpen: function () {
        return !!sheet.element();
      },
      focusSheet: function () {
        sheet.focusIn(null);
      },
    });
    var sheet = T.alarmListView.create(doc, text, {
      close: close,
      add: function () {
        edit('new');
      },
      replace: replaceBlocked,
      remove: removeEntry,
      setEnabled: setEnabled,
      edit: edit,
      toggleSkip: toggleSkip,
      cancelSnooze: cancelSnooze,
      undo: undoRemove,
      saveHoliday: saveHoliday,
      clearHoliday: clearHoliday,
      startWithComputer: function (on) {
        confirming.autostart = true;
        post('autostart:' + (on ? '1' : '0'));
      },
      startClockForAlarms: function (on) {
        confirming.startClock = true;
        post('startclock:' + (on ? '1' : '0'));
      },
    });
    var editor = T.alarmEditorView.create(doc, text, {
      save: saveEditor,
      cancel: cancelEditor,
      preview: function (sound) {
        ringing.preview(sound);
      },
    });

    function alarms() {
      return entries.filter(function (e) {
        return e.kept === undefined;
      });
    }

    function find(id) {
      for (var i = 0; i < entries.length; i++) if (entries[i].id === id) return entries[i];
      return null;
    }

    // --- storage ---
    function pageStorage() {
      try {
        return opts.storage ? opts.storage() : win.localStorage;
      } catch (e) {
        return null;
      }
    }

    function readHoliday() {
      var s = pageStorage();
      try {
        var stored = s ? s.getItem(T.holiday.KEY) : null;
        return stored === null ? null : T.holiday.read(stored);
      } catch (e) {
        return null;
      }
    }

    // Keeps the holiday (null: removes it); false when the store refused it.
    function writeHoliday(h) {
      var s = pageStorage();
      try {
        if (h) s.setItem(T.holiday.KEY, T.holiday.write(h));
        else s.removeItem(T.holiday.KEY);
        return true;
      } catch (e) {
        return false;
      }
    }

    function readLocal() {
      try {
        return win.localStorage.getItem(LOCAL_KEY);
      } catch (e) {
        return null;
      }
    }

    function write() {
      if (!loaded || blocked) return false;
      var list = Store.serialise(entries);
      if (list.length > Store.LIMIT) {
        say(T.i18n.t('errors.tooLong', { length: list.length, limit: Store.LIMIT }));
        return false;
      }
      if (local) {
        try {
          win.localStorage.setItem(LOCAL_KEY, list);
        } catch (e) {
          say(T.i18n.t('errors.notKept'));
        }
        return true;
      }
      return post('alarms:' + list);
    }

    // Applies an edit only if the list it makes can always be stored.
    function commit(next) {
      var size = Store.fits(next);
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

    // --- deciding ---
    function refreshDue() {
      nextDue = Infinity;
      alarms().forEach(function (a) {
        nextDue = Math.min(nextDue, Sched.dueAt(a));
      });
      // The holiday ends by itself at the start of the day after its last.
      if (holiday) nextDue = Math.min(nextDue, T.holiday.endsAt(holiday));
    }

    function tick(now) {
      if (typeof now !== 'number' || !isFinite(now)) now = clock();
      if (!loaded || blocked) return;
      var offset = new Date(now).getTimezoneOffset();
      // A clock set back, or a new zone offset, makes the cached due time meaningless.
      var full = lastTick === null || now < lastTick || offset !== lastOffset;
      lastTick = now;
      lastOffset = offset;
      if (!full && now < nextDue) return;

      var changed = false;
      var rings = [];
      var missed = false;
      alarms().forEach(function (a) {
        for (var guard = 0; guard < 4; guard++) {
          var r = Sched.check(a, now, holiday);
          if (Object.keys(r.changes).length) {
            Object.keys(r.changes).forEach(function (k) {
              a[k] = r.changes[k];
            });
            changed = true;
          }
          if (!r.event) break;
          if (r.event === 'ring') rings.push({ alarm: a, r: r });
          else if (r.event === 'missed') {
            a.missed = r.at;
            missed = true;
          }
        }
      });
      refreshDue();
      if (changed) write();
      if (rings.length) ringing.start(rings, now);
      // After its last day the holiday ends by itself (its days were handled above).
      var ended = holiday !== null && !T.holiday.current(holiday, now);
      if (ended) {
        holiday = null;
        writeHoliday(null);
      }
      if (changed || missed || ended) renderAll();
    }

    // --- notices and the alarms view ---
    function renderNotices() {
      var missed = alarms().filter(function (a) {
        return typeof a.missed === 'number';
      });
      notices.render(missed, !!blocked && !blockedNoticeHidden && !sheet.element());
    }

    function clearMissed() {
      var next = entries.map(function (e) {
        return e.kept === undefined && typeof e.missed === 'number' ? Store.edited(e, { missed: null }) : e;
      });
      var hadFocus = notices.contains(doc.activeElement);
      commit(next);
      if (hadFocus && !sheet.element() && doc.activeElement === doc.body) doc.body.focus();
    }

    // withUndo: the message offers to undo the delete it tells of.
    function say(line, isError, withUndo) {
      message = line;
      messageIsError = !!isError;
      if (!withUndo) undo = null;
      sheet.say(message, messageIsError, !!withUndo);
    }

    function open() {
      if (sheet.element()) {
        close();
        return;
      }
      sheetFocus = doc.activeElement;
      editing = null;
      message = '';
      root.insertBefore(sheet.open(), ringing.element());
      sheet.system(system);
      renderAll();
      say(message);
      if (ringing.element()) return;
      // Where the user types next: a new alarm's time when there is none yet, else the first
      // alarm, whose Edit Enter presses.
      if (loaded && !blocked && !entries.length) {
        edit('new');
        editorOffered = editing === 'new';
        if (editorOffered) T.dom.offerFocus(sheet.element().querySelector('#alarm-time'));
      } else sheet.focusIn('.alarms-list [data-key^="edit:"]');
    }

    function close() {
      if (!sheet.element()) return;
      sheet.close();
      editing = null;
      renderNotices();
      var back = sheetFocus;
      sheetFocus = null;
      if (ringing.element()) return;
      T.dom.restoreFocus(doc, back);
    }

    function renderAll() {
      renderNotices();
      sheet.render({ loaded: loaded, blocked: blocked, entries: entries, now: clock(), holiday: holiday });
      if (opts.onChange) opts.onChange();
    }

    // The alarm that rings next, for the face: {at, snoozed}, or null.
    function next(now) {
      if (!loaded || blocked) return null;
      var best = null;
      alarms().forEach(function (a) {
        var n = Sched.nextRing(a, now, holiday);
        if (n.at === null || (!a.enabled && !n.snoozed)) return;
        if (!best || n.at < best.at) best = { at: n.at, snoozed: n.snoozed };
      });
      return best;
    }

    function cancelSnooze(id) {
      if (commit(Store.withChanges(entries, id, { snoozeUntil: null }))) {
        sheet.focusIn('[data-key="on:' + id + '"]');
      }
    }

    function setEnabled(id, on) {
      var changes = on
        ? { enabled: true, handled: Math.floor(clock()), ringing: null }
        : { enabled: false, snoozeUntil: null, skipNext: null, ringing: null };
      if (!commit(Store.withChanges(entries, id, changes))) renderAll();
    }

    function toggleSkip(id) {
      var a = find(id);
      if (!a) return;
      var changes = a.skipNext ? { skipNext: null } : Sched.skipNext(a, clock(), holiday);
      if (changes) commit(Store.withChanges(entries, id, changes));
    }

    function removeEntry(e) {
      var i = entries.indexOf(e);
      if (i < 0) return;
      var row = Store.byTime(entries).indexOf(e);
      var rest = entries.slice(0, i).concat(entries.slice(i + 1));
      if (editing === e.id) closeEditor();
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
      sheet.focusRow(Store.byTime(entries).indexOf(back.entry));
    }

    // --- the holiday ---
    function saveHoliday(firstText, lastText) {
      var checked = T.holiday.validate(firstText, lastText, clock());
      sheet.holidayErrors(checked.ok ? {} : checked.errors);
      if (!checked.ok) return;
      if (!writeHoliday(checked.value)) {
        say(T.i18n.t('errors.notKept'), true);
        return;
      }
      holiday = checked.value;
      sheet.holidayForm(null);
      say('');
      refreshDue();
      renderAll();
      sheet.focusIn('[data-key="holiday-edit"]');
    }

    function clearHoliday() {
      holiday = null;
      writeHoliday(null);
      sheet.holidayForm(null);
      refreshDue();
      renderAll();
      say(T.i18n.t('holiday.cleared'));
      sheet.focusIn('[data-key="holiday-edit"]');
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

    // --- the editor ---
    function edit(id) {
      editorOffered = false;
      if (!sheet.element() || !loaded || blocked) return;
      var a = id === 'new' ? null : find(id);
      if (id !== 'new' && !a) return;
      editing = id;
      var form = editor.build(a);
      sheet.setEditor(form);
      form.querySelector('#alarm-time').focus();
    }

    function closeEditor() {
      editing = null;
      sheet.setEditor(null);
    }

    function cancelEditor() {
      var id = editing;
      closeEditor();
      say('');
      sheet.focusIn(id && id !== 'new' ? '[data-key="edit:' + id + '"]' : '.alarms-add');
    }

    function saveEditor(form) {
      var draft = Store.validateDraft(editor.read(form), clock());
      editor.showErrors(form, draft.ok ? {} : draft.errors);
      if (!draft.ok) return;
      var result = Store.applyDraft(entries, editing, draft.value, clock());
      if (!result) return;
      var id = result.id;
      var next = result.entries;
      if (!commit(next)) {
        editor.focusLabel(form);
        return;
      }
      closeEditor();
      var saved = find(id);
      var now = clock();
      var due = Sched.nextRing(saved, now, holiday).at;
      var line =
        due === null
          ? T.i18n.t('alarms.savedAt', { time: text.time(saved.time) })
          : T.i18n.t('alarms.savedIn', { time: text.time(saved.time), duration: text.until(due, now) });
      say(line);
      // "3 min from now" is true only for a while: the line goes after a few seconds, and at
      // the latest when the alarm rings.
      win.clearTimeout(savedTimer);
      savedTimer = win.setTimeout(
        function () {
          if (message === line) say('');
        },
        due === null ? SAVED_MS : Math.max(0, Math.min(SAVED_MS, due - now))
      );
      sheet.focusIn('[data-key="edit:' + id + '"]');
    }

    // --- keys: true when the key was the alarms' ---
    // (While something rings, its keys are the ringer's: the page asks it first.)
    function handleKey(ev) {
      if (ringing.isRinging() || !sheet.element()) return false;
      var plain = !ev.ctrlKey && !ev.altKey && !ev.metaKey;
      if (ev.key === 'Escape' && plain) {
        ev.preventDefault();
        if (editing && !(editorOffered && !editor.changed(sheet.element()))) cancelEditor();
        else if (sheet.holidayFormOpen()) {
          sheet.holidayForm(null);
          sheet.focusIn('[data-key="holiday-edit"]');
        } else close();
        return true;
      }
      if (ev.key === 'Tab' && plain) {
        T.dom.trapFocus(ev, sheet.element());
        return true;
      }
      return false;
    }

    // --- loading: the program's list, or (null) the one this browser keeps ---
    function receive(listText) {
      var stored;
      if (listText === null || listText === undefined) {
        local = true;
        stored = readLocal();
        if (stored === null) stored = '[]';
      } else {
        local = false;
        stored = String(listText);
      }
      var now = clock();
      var parsed = Store.parse(stored, now);
      holiday = readHoliday();
      loaded = true;
      blockedNoticeHidden = false;
      if (parsed.ok) {
        blocked = null;
        entries = parsed.entries;
      } else if (parsed.reason === 'empty') {
        // A blank value holds nothing to keep: the same as no list.
        blocked = null;
        entries = [];
      } else {
        blocked = { text: stored, reason: parsed.reason };
        entries = [];
      }
      lastTick = null;
      if (ringing.resume(alarms(), now)) write();
      refreshDue();
      renderAll();
      tick(now);
    }

    return {
      receive: receive,
      open: open,
      close: close,
      isOpen: function () {
        return !!sheet.element();
      },
      // The program's answers: {canWake} after each "wake:", the autostart entry's state, and
      // {startClock, canStartClock}: whether the system starts the clock for its next alarm.
      setSystem: function (changes) {
        Object.keys(system).forEach(function (k) {
          if (typeof changes[k] === 'boolean') system[k] = changes[k];
        });
        sheet.system(system);
        if (confirming.autostart && typeof changes.autostart === 'boolean') {
          confirming.autostart = false;
          say(T.i18n.t(system.autostart ? 'alarms.autostartOn' : 'alarms.autostartOff'));
        }
        if (confirming.startClock && typeof changes.startClock === 'boolean') {
          confirming.startClock = false;
          var back = system.startClock && system.canStartClock;
          say(T.i18n.t(back ? 'alarms.comesBack' : 'alarms.onlyWhileRunning'));
        }
      },
      next: next,
      // When the alarms must be looked at next (a ring, a snooze's end, the holiday's end), or null.
      dueAt: function () {
        return loaded && !blocked && isFinite(nextDue) ? nextDue : null;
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
      hasUnsavedInput: function () {
        return !!editing && editor.changed(sheet.element());
      },
      // The editor's unsaved input, to outlive a reload: {editing, fields}, or null.
      keepInput: function () {
        if (!editing || !editor.changed(sheet.element())) return null;
        return { editing: editing, fields: T.dom.fieldValues(sheet.element().querySelector('form')) };
      },
      // Opens the editor again with what keepInput kept, once the list is loaded.
      restoreInput: function (kept) {
        if (!kept || typeof kept.editing !== 'string') return;
        if (!sheet.element()) open();
        edit(kept.editing);
        var form = editing === kept.editing && sheet.element().querySelector('form');
        if (!form) return;
        T.dom.fillFields(form, kept.fields);
        form.querySelector('#alarm-time').focus();
      },
      tick: tick,
      handleKey: handleKey,
    };
  }

  T.alarms = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

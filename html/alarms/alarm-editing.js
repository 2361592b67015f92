// The alarm editor's part of the alarms controller: opening it on a new alarm or on one in the
// list, saving what it holds, cancelling it, and keeping its unsaved input over a reload. It
// touches no DOM itself: the editor and the alarms view do.
(function (T) {
  'use strict';

  // How long the line that tells when a saved alarm rings stays.
  var SAVED_MS = 10000;

  // ctx: doc, win, sheet (alarm-list-view.js), text (alarm-text.js), now(), holiday() the holiday or
  // null, list: {usable() the list is read and may be changed, entries(), find(id), commit(next)
  // -> false when refused}, say(line, isError), saying() the line shown now, preview(sound).
  function create(ctx) {
    var sheet = ctx.sheet;
    var list = ctx.list;
    var editing = null; // null, 'new' or an alarm id
    // The editor came up with the view, untouched so far: Esc closes the view, not only the editor.
    var offered = false;
    var savedTimer = null; // takes away the line that tells when a saved alarm rings
    var editor = T.alarmEditorView.create(ctx.doc, ctx.text, {
      save: save,
      cancel: cancel,
      preview: ctx.preview,
    });

    function edit(id) {
      offered = false;
      if (!sheet.element() || !list.usable()) return;
      var a = id === 'new' ? null : list.find(id);
      if (id !== 'new' && !a) return;
      editing = id;
      var form = editor.build(a);
      sheet.setEditor(form);
      editor.focusTime(form);
    }

    // The view opened on a list with no alarm: the editor of a new one, its time offered to type in.
    function offer() {
      edit('new');
      offered = editing === 'new';
      if (offered) editor.offerTime(sheet.editorForm());
    }

    function close() {
      editing = null;
      sheet.setEditor(null);
    }

    function cancel() {
      var id = editing;
      close();
      ctx.say('');
      sheet.focusIn(id && id !== 'new' ? '[data-key="edit:' + id + '"]' : '.alarms-add');
    }

    function save(form) {
      var now = ctx.now();
      var draft = T.alarmList.validateDraft(editor.read(form), now);
      editor.showErrors(form, draft.ok ? {} : draft.errors);
      if (!draft.ok) return;
      var result = T.alarmList.applyDraft(list.entries(), editing, draft.value, now);
      if (!result) return;
      var id = result.id;
      if (!list.commit(result.entries)) {
        editor.focusLabel(form);
        return;
      }
      close();
      var saved = list.find(id);
      now = ctx.now();
      var due = T.schedule.nextRing(saved, now, ctx.holiday()).at;
      var line =
        due === null
          ? T.i18n.t('alarms.savedAt', { time: ctx.text.time(saved.time) })
          : T.i18n.t('alarms.savedIn', { time: ctx.text.time(saved.time), duration: ctx.text.until(due, now) });
      ctx.say(line);
      // "3 min from now" is true only for a while: the line goes after a few seconds, and at
      // the latest when the alarm rings.
      ctx.win.clearTimeout(savedTimer);
      savedTimer = ctx.win.setTimeout(
        function () {
          if (ctx.saying() === line) ctx.say('');
        },
        due === null ? SAVED_MS : Math.max(0, Math.min(SAVED_MS, due - now))
      );
      sheet.focusIn('[data-key="edit:' + id + '"]');
    }

    function changed() {
      return !!editing && editor.changed(sheet.element());
    }

    // Esc while the editor is open: true when it closed the editor (an untouched offered one is
    // left to close with the view).
    function escape() {
      if (!editing || (offered && !editor.changed(sheet.element()))) return false;
      cancel();
      return true;
    }

    return {
      edit: edit,
      offer: offer,
      close: close,
      escape: escape,
      // The alarm of that id is going: its editor with it.
      removing: function (id) {
        if (editing === id) close();
      },
      // The view closed: nothing is edited any more.
      forget: function () {
        editing = null;
      },
      hasUnsavedInput: changed,
      // The editor's unsaved input, to outlive a reload: {editing, fields}, or null.
      keepInput: function () {
        if (!changed()) return null;
        return { editing: editing, fields: editor.values(sheet.editorForm()) };
      },
      // Opens the editor again with what keepInput kept (the view open, the list read).
      restoreInput: function (kept) {
        edit(kept.editing);
        var form = editing === kept.editing && sheet.editorForm();
        if (!form) return;
        editor.fill(form, kept.fields);
        editor.focusTime(form);
      },
    };
  }

  T.alarmEditing = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// The page's keys: which part a key goes to, in order (what rings, the alarms, the shortcuts the
// program also sends, the open dialog, the views), and the shortcuts the program calls tavrinKey
// for (Ctrl+A the alarms, Ctrl+T the zone picker).
(function (T) {
  'use strict';

  // opts: doc, hasProgram(), ringer, alarms (or null), sheets, picker, language (the language
  // dialog), dialogs (the dialogs that take keys while open: picker, dimming, language), modes
  // (the views' switch), idle, openAlarms(), toggleSeconds(), readOut() (the time and the next
  // alarm, for a screen reader).
  function create(opts) {
    var doc = opts.doc;
    var alarms = opts.alarms;
    var picker = opts.picker;

    // A shortcut typed in a text field, or over a dialog that holds unsaved input, belongs to the
    // field (Ctrl+A selects its text): the page ignores it, though the program calls tavrinKey too.
    // A field only offered, not typed in yet, does not hold it; the picker's own key still closes
    // it from its empty search field.
    function shortcutBlocked(name) {
      if (opts.sheets.holdsInput()) return true;
      if (!T.dom.isTyping(doc.activeElement)) return false;
      return !(name === 'timezone' && picker.isOpen());
    }

    // A shortcut by name: the program's tavrinKey, or the page's own key without the program.
    function onPageKey(name) {
      if (shortcutBlocked(name)) return;
      if (name === 'alarms') opts.openAlarms();
      else if (name === 'timezone') {
        if (opts.ringer.isRinging()) return;
        if (picker.isOpen()) {
          picker.close();
          return;
        }
        if (alarms && alarms.isOpen()) alarms.close();
        picker.open();
      }
    }

    function onKeyDown(ev) {
      // F2, a key with the same name in every script, opens the Language list from any view: the
      // way back from a language whose script this computer cannot draw.
      if (ev.key === 'F2' && !ev.ctrlKey && !ev.altKey && !ev.metaKey && !ev.shiftKey) {
        ev.preventDefault();
        if (opts.ringer.isRinging() || (alarms && alarms.hasUnsavedInput())) return;
        if (alarms && alarms.isOpen()) alarms.close();
        opts.language.toggle();
        return;
      }
      if (opts.ringer.handleKey(ev)) return;
      if (alarms && alarms.handleKey(ev)) return;
      var ctrlOnly = ev.ctrlKey && !ev.shiftKey && !ev.altKey && !ev.metaKey;
      var letter = (ev.key || '').toLowerCase();
      if (ctrlOnly && (letter === 'a' || letter === 't')) {
        var name = letter === 'a' ? 'alarms' : 'timezone';
        if (shortcutBlocked(name) && T.dom.isTextField(ev.target)) return;
        // The program calls tavrinKey for these; acting on the key too would do it twice.
        ev.preventDefault();
        if (!opts.hasProgram()) onPageKey(name);
        return;
      }
      for (var i = 0; i < opts.dialogs.length; i++) if (opts.dialogs[i].handleKey(ev)) return;
      if (opts.modes.handleKey(ev)) return;
      // I reads out the time and the next alarm: not over a dialog, a ring or text being typed.
      if (
        (ev.code ? ev.code === 'KeyI' : /^i$/i.test(ev.key || '')) &&
        !ev.ctrlKey &&
        !ev.altKey &&
        !ev.metaKey &&
        !T.dom.isTyping(ev.target)
      ) {
        if (opts.sheets.anyOpen() || opts.ringer.isRinging() || ev.repeat) return;
        ev.preventDefault();
        opts.readOut();
        return;
      }
      // ':' shows or hides the seconds, on the clock and its views, not over a dialog nor in a text
      // field, even one only offered: a time or a duration is typed with it.
      if (
        ev.key === ':' &&
        !ev.ctrlKey &&
        !ev.altKey &&
        !ev.metaKey &&
        !(T.dom.isTextField(ev.target) && T.dom.isShown(ev.target))
      ) {
        if (opts.sheets.anyOpen() || opts.ringer.isRinging()) return;
        ev.preventDefault();
        if (!ev.repeat) opts.toggleSeconds();
        return;
      }
      if (ev.key === 'Tab' || ev.key === ' ' || ev.key === 'Enter') opts.idle.wake();
    }

    return { onKeyDown: onKeyDown, onPageKey: onPageKey };
  }

  T.keys = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// Where the alarms live between pages: the list through the program (this clock folder's
// tavrin.ini), or without it in the page's storage that main.js hands in; the holiday always
// in the page's storage. Storage that is missing or refused never stops the alarms ringing
// in this page. Pure: no DOM, runs in node.
(function (T) {
  'use strict';

  // The list's key in the page's storage when no program keeps it.
  var LIST_KEY = 'tavrin.alarms';

  // opts: program (lib/program.js: saveAlarms(text)), storage() the page's Storage (it may throw
  // where the page may not use it).
  function create(opts) {
    var local = false; // no program: the list lives in the page's storage

    function storage() {
      try {
        return opts.storage ? opts.storage() : null;
      } catch (e) {
        return null;
      }
    }

    function getItem(key) {
      var s = storage();
      try {
        return s ? s.getItem(key) : null;
      } catch (e) {
        return null;
      }
    }

    // The list's text: the program's (a string), or (null: no program) the page's own, '[]' when
    // it keeps none.
    function read(programText) {
      local = programText === null || programText === undefined;
      if (!local) return String(programText);
      var stored = getItem(LIST_KEY);
      return stored === null ? '[]' : stored;
    }

    // Keeps the list's text; false only when the page's storage refused it.
    function save(text) {
      if (!local) {
        opts.program.saveAlarms(text);
        return true;
      }
      try {
        storage().setItem(LIST_KEY, text);
        return true;
      } catch (e) {
        return false;
      }
    }

    function readHoliday() {
      var stored = getItem(T.holiday.KEY);
      try {
        return stored === null ? null : T.holiday.read(stored);
      } catch (e) {
        return null;
      }
    }

    // Keeps the holiday (null: removes it); false when the storage refused it.
    function saveHoliday(h) {
      try {
        var s = storage();
        if (h) s.setItem(T.holiday.KEY, T.holiday.write(h));
        else s.removeItem(T.holiday.KEY);
        return true;
      } catch (e) {
        return false;
      }
    }

    return { read: read, save: save, readHoliday: readHoliday, saveHoliday: saveHoliday };
  }

  T.alarmStore = { LIST_KEY: LIST_KEY, create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

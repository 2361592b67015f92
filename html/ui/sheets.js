// The page's dialogs (the zone picker, night dimming, the language, the alarms, the key help): each
// is registered with how to close it, whether it is open and whether it holds unsaved input, so
// that opening one closes the others and the keys can ask about all of them at once.
(function (T) {
  'use strict';

  function create() {
    var sheets = []; // {name, close(), isOpen(), holdsInput()}

    // sheet: {close(), isOpen(), holdsInput() (optional: none holds input)}.
    function add(name, sheet) {
      sheets.push({
        name: name,
        close: sheet.close,
        isOpen: sheet.isOpen,
        holdsInput:
          sheet.holdsInput ||
          function () {
            return false;
          },
      });
    }

    // Closes every open dialog but the one named keep (none: every one).
    function closeAll(keep) {
      sheets.forEach(function (s) {
        if (s.name !== keep && s.isOpen()) s.close();
      });
    }

    function anyOpen(except) {
      return sheets.some(function (s) {
        return s.name !== except && s.isOpen();
      });
    }

    // onChange(open) whenever a dialog comes up while none was open, or the last one goes.
    // Returns check(gone), to call whenever a dialog may have opened or closed; gone: the page
    // goes away, and no dialog with it.
    function watch(onChange) {
      var open = false;
      return function check(gone) {
        var now = !gone && anyOpen();
        if (now === open) return;
        open = now;
        onChange(open);
      };
    }

    // Where the focus was when each dialog opened, to give it back when it closes.
    var focusBefore = {};

    // The dialog named opens with the focus on `focus`: the others close, and it is noted.
    function opening(name, focus) {
      closeAll(name);
      focusBefore[name] = focus;
    }

    // The dialog named closed: where the focus was when it opened, to give it back to.
    function closed(name) {
      var back = focusBefore[name];
      delete focusBefore[name];
      return back || null;
    }

    function holdsInput() {
      return sheets.some(function (s) {
        return s.holdsInput();
      });
    }

    return {
      add: add,
      // The one to call before a dialog opens: it closes the others.
      beforeOpen: function (name) {
        return function () {
          closeAll(name);
        };
      },
      closeAll: closeAll,
      opening: opening,
      closed: closed,
      anyOpen: anyOpen,
      holdsInput: holdsInput,
      watch: watch,
    };
  }

  T.sheets = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

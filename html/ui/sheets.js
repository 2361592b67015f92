// The page's dialogs (the zone picker, night dimming, the language, the alarms, the key help): each
// is registered with how to close it, whether it is open, whether it holds unsaved input and where
// its focus stays, so that opening one closes the others, the keys can ask about all of them at
// once and a resize leaves the focus where it was.
(function (T) {
  'use strict';

  function create() {
    var sheets = []; // {name, close(), isOpen(), holdsInput(), element()}
    var holders = []; // element() of views outside the dialogs that keep the focus while shown

    function none() {
      return null;
    }

    // sheet: {close(), isOpen(), holdsInput() (optional: none holds input), element() (optional:
    // the element the focus stays in while it is open)}.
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
        element: sheet.element || none,
      });
    }

    // The one way a dialog opens, closes and gives the focus back, the same for every dialog:
    // opening closes the others (unless spec.over: it shows over them, as the key help does), and
    // closing gives the focus back to where it was before (T.dom.setShown).
    // spec: element (the dialog), prepare() (optional: fills it before it shows), shown()
    // (optional: once it shows; where the focus goes), closed() (optional: once it is hidden),
    // holdsInput() (optional). Returns {open(), close(), toggle(), isOpen()}.
    // A dialog made some other way (the alarms' sheet, made anew at each opening) registers
    // itself with add(), calls opening(name, focus) as it opens and closed(name) once it is gone,
    // and shows through T.dom.setShown.
    function dialog(name, spec) {
      function isOpen() {
        return !spec.element.hidden;
      }
      function open() {
        if (isOpen()) return;
        if (!spec.over) closeAll(name);
        if (spec.prepare) spec.prepare();
        T.dom.setShown(spec.element, true);
        if (spec.shown) spec.shown();
      }
      function close() {
        if (!isOpen()) return;
        T.dom.setShown(spec.element, false);
        if (spec.closed) spec.closed();
      }
      add(name, {
        close: close,
        isOpen: isOpen,
        holdsInput: spec.holdsInput,
        element: function () {
          return spec.element;
        },
      });
      return {
        open: open,
        close: close,
        toggle: function () {
          if (isOpen()) close();
          else open();
        },
        isOpen: isOpen,
      };
    }

    // A view that is no dialog but keeps the focus while it shows (the ringing view): element()
    // gives it, or null while it is not there.
    function holdFocus(element) {
      holders.push(element);
    }

    // The window was resized (leaving full screen does that under an open dialog): the focus comes
    // back inside the open dialog or view that holds it, the first on the page when several do.
    function keepFocus() {
      var open = sheets
        .filter(function (s) {
          return s.isOpen();
        })
        .map(function (s) {
          return s.element();
        })
        .concat(
          holders.map(function (element) {
            return element();
          })
        )
        .filter(function (e) {
          return e && !e.hidden;
        });
      if (!open.length) return;
      var first = open.reduce(function (a, b) {
        // 4: b follows a in the document.
        return a.compareDocumentPosition(b) & 4 ? a : b;
      });
      T.dom.keepFocusIn(first);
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
      dialog: dialog,
      holdFocus: holdFocus,
      keepFocus: keepFocus,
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

// The language choice in the page's preferences: the dialog that offers every shipped language
// over the system's own, and the choice, which the page then takes up from its start. Its list
// is a list box: arrows, Home and End move, Enter or Space chooses, typing a name's first
// letters finds it, Esc closes the dialog.
(function (T) {
  'use strict';

  // How long typed letters add up to one search before a new one starts.
  var TYPE_AHEAD_MS = 800;

  // opts: view (the language view), sheets (ui/sheets.js, through which it opens and closes),
  // chosen() the stored choice ('' for the system's language), onChoose(tag) when the user picks
  // another.
  function create(opts) {
    var view = opts.view;
    var el = view.el;
    var typed = '';
    var typedAt = -Infinity;

    // Each language's name in the language shown, where Intl knows it.
    function namesHere() {
      var names = null;
      try {
        names = new Intl.DisplayNames([T.i18n.locale() === T.i18n.PSEUDO ? 'en' : T.i18n.locale()], {
          type: 'language',
        });
      } catch (e) {
        names = null;
      }
      return T.i18n.languages.map(function (l) {
        var here;
        try {
          here = names ? names.of(l.tag) || '' : '';
        } catch (e) {
          here = '';
        }
        return { tag: l.tag, name: l.name, here: here };
      });
    }

    var dialog = opts.sheets.dialog('language', {
      element: el.dialog,
      prepare: function () {
        typed = '';
        view.render(T.i18n.t('language.system'), namesHere(), opts.chosen());
      },
      shown: function () {
        el.choice.focus();
        var a = view.active();
        if (a && a.scrollIntoView) a.scrollIntoView({ block: 'nearest' });
      },
    });
    var open = dialog.open;
    var close = dialog.close;

    function choose(option) {
      if (!option) return;
      var tag = option.getAttribute('data-tag');
      if (tag !== opts.chosen()) opts.onChoose(tag);
      else close();
    }

    // The next entry after the active one whose name (either of its names) starts with text.
    function find(text, fromNext) {
      var all = view.options();
      var start = Math.max(0, all.indexOf(view.active()) + (fromNext ? 1 : 0));
      var lower = text.toLocaleLowerCase();
      for (var i = 0; i < all.length; i++) {
        var o = all[(start + i) % all.length];
        var names = Array.prototype.map.call(o.children, function (c) {
          return c.textContent.toLocaleLowerCase();
        });
        if (
          names.some(function (n) {
            return n.indexOf(lower) === 0;
          })
        )
          return o;
      }
      return null;
    }

    function listKey(ev) {
      var all = view.options();
      var at = all.indexOf(view.active());
      var k = ev.key;
      var to;
      if (k === 'ArrowDown') to = all[Math.min(all.length - 1, at + 1)];
      else if (k === 'ArrowUp') to = all[Math.max(0, at - 1)];
      else if (k === 'Home') to = all[0];
      else if (k === 'End') to = all[all.length - 1];
      else if (k === 'PageDown') to = all[Math.min(all.length - 1, at + 5)];
      else if (k === 'PageUp') to = all[Math.max(0, at - 5)];
      else if (k === 'Enter' || (k === ' ' && !typed)) {
        ev.preventDefault();
        choose(view.active());
        return true;
      } else if (k.length === 1 && !ev.ctrlKey && !ev.altKey && !ev.metaKey) {
        // A run of letters typed in quick succession is one name; one letter again steps on.
        var now = ev.timeStamp;
        typed = now - typedAt > TYPE_AHEAD_MS ? k : typed + k;
        typedAt = now;
        var same =
          typed.length > 1 &&
          typed.split('').every(function (c) {
            return c === typed[0];
          });
        to = same ? find(typed[0], true) : find(typed, typed.length === 1);
        ev.preventDefault();
        if (to) view.setActive(to);
        return true;
      } else return false;
      ev.preventDefault();
      typed = '';
      view.setActive(to);
      return true;
    }

    // Keys while the dialog is open; true when the key was the dialog's.
    function handleKey(ev) {
      if (!view.isOpen()) return false;
      if (ev.key === 'Escape') {
        close();
        ev.preventDefault();
      } else if (ev.key === 'Tab') T.dom.trapFocus(ev, el.dialog);
      else if (ev.target === el.choice) listKey(ev);
      return true;
    }

    el.choice.addEventListener('click', function (ev) {
      var o = ev.target.closest ? ev.target.closest('[role="option"]') : null;
      if (!o) return;
      view.setActive(o);
      choose(o);
    });
    el.close.addEventListener('click', close);
    el.dialog.addEventListener('click', function (ev) {
      if (ev.target === el.dialog) close();
    });
    el.button.addEventListener('click', open);

    return {
      open: open,
      close: close,
      isOpen: dialog.isOpen,
      handleKey: handleKey,
      toggle: dialog.toggle,
    };
  }

  T.language = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// The night-dimming dialog: opening and closing it, and turning what the user sets into the
// stored preference. Draws through the dimming view.
(function (T) {
  'use strict';

  // opts: view (the dimming view), doc, sheets (ui/sheets.js, through which it opens and closes),
  // timeOptions() the clock's {locale, hour12}, settings() the current {on, from, until, level},
  // onChange(settings) when the user changes them.
  function create(opts) {
    var view = opts.view;
    var el = view.el;
    var doc = opts.doc;

    function time() {
      var o = opts.timeOptions();
      return {
        format: function (hhmm) {
          return T.timeInput.format(hhmm, o);
        },
        sample: T.timefmt.shortTime(Date.now(), {
          locale: o.locale,
          hour12: o.hour12,
        }),
      };
    }

    function render() {
      view.render(opts.settings(), time());
    }

    var dialog = opts.sheets.dialog('dimming', {
      element: el.dialog,
      prepare: render,
      shown: function () {
        el.on.focus();
      },
    });
    var close = dialog.close;

    // A time that cannot be read is shown as wrong and nothing is stored.
    function changed(ev) {
      var typed = view.read();
      var o = opts.timeOptions();
      var settings = {
        on: typed.on,
        from: T.timeInput.parse(typed.from, o),
        until: T.timeInput.parse(typed.until, o),
        level: typed.level,
      };
      var old = opts.settings();
      var bad = !settings.from ? 'from' : !settings.until ? 'until' : null;
      if (bad && ev.target !== el.on) {
        view.showError(
          bad,
          T.i18n.t('dimming.badTime', {
            example: T.timeInput.format('22:30', o),
          })
        );
        return;
      }
      if (!settings.from) settings.from = old.from;
      if (!settings.until) settings.until = old.until;
      opts.onChange(settings);
      var focused = doc.activeElement;
      render();
      if (focused && el.dialog.contains(focused)) focused.focus();
    }

    // Keys while the dialog is open; true when the key was the dialog's.
    function handleKey(ev) {
      if (!view.isOpen()) return false;
      if (ev.key === 'Escape') {
        close();
        ev.preventDefault();
      } else if (ev.key === 'Tab') T.dom.trapFocus(ev, el.dialog);
      else if (ev.key === 'Enter' && (ev.target === el.from || ev.target === el.until)) {
        ev.preventDefault();
        changed(ev);
      }
      return true;
    }

    el.on.addEventListener('change', changed);
    el.from.addEventListener('change', changed);
    el.until.addEventListener('change', changed);
    el.level.addEventListener('change', changed);
    // The preview follows the slider as it moves; the choice is stored when it is let go.
    el.level.addEventListener('input', function () {
      view.showLevel(Number(el.level.value));
    });
    el.close.addEventListener('click', close);
    el.dialog.addEventListener('click', function (ev) {
      if (ev.target === el.dialog) close();
    });

    return {
      open: dialog.open,
      close: close,
      isOpen: dialog.isOpen,
      handleKey: handleKey,
      refresh: render,
    };
  }

  T.dimming = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

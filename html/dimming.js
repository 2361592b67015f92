// The night-dimming dialog: opening and closing it, and turning what the user sets into the
// stored preference. Draws through the dimming view.
(function (T) {
  'use strict';

  // opts: view (the dimming view), doc, beforeOpen() to close other dialogs, hourLabel(h),
  // settings() the current {on, from, until}, onChange(settings) when the user changes them.
  function create(opts) {
    var view = opts.view;
    var el = view.el;
    var doc = opts.doc;
    var returnFocus = null;

    function open() {
      if (view.isOpen()) return;
      opts.beforeOpen();
      returnFocus = doc.activeElement;
      view.render(opts.settings(), opts.hourLabel);
      view.show(true);
      el.on.focus();
    }

    function close() {
      if (!view.isOpen()) return;
      view.show(false);
      var back = returnFocus;
      returnFocus = null;
      T.dom.restoreFocus(doc, back);
    }

    function changed() {
      var settings = view.read();
      opts.onChange(settings);
      view.render(settings, opts.hourLabel);
    }

    // Keys while the dialog is open; true when the key was the dialog's.
    function handleKey(ev) {
      if (!view.isOpen()) return false;
      if (ev.key === 'Escape') {
        close();
        ev.preventDefault();
      } else if (ev.key === 'Tab') T.dom.trapFocus(ev, el.dialog);
      return true;
    }

    el.on.addEventListener('change', changed);
    el.from.addEventListener('change', changed);
    el.until.addEventListener('change', changed);
    el.close.addEventListener('click', close);
    el.dialog.addEventListener('click', function (ev) {
      if (ev.target === el.dialog) close();
    });

    return { open: open, close: close, isOpen: view.isOpen, handleKey: handleKey };
  }

  T.dimming = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// The language choice in the page's preferences: the dialog that offers every shipped language
// over the system's own, and the choice, which the page then takes up from its start.
(function (T) {
  'use strict';

  // opts: view (the language view), doc, beforeOpen() to close other dialogs, chosen() the stored
  // choice ('' for the system's language), onChoose(tag) when the user picks another.
  function create(opts) {
    var view = opts.view;
    var el = view.el;
    var doc = opts.doc;
    var returnFocus = null;

    function open() {
      if (view.isOpen()) return;
      opts.beforeOpen();
      returnFocus = doc.activeElement;
      view.render(T.i18n.t('language.system'), T.i18n.languages, opts.chosen());
      view.show(true);
      el.choice.focus();
    }

    function close() {
      if (!view.isOpen()) return;
      view.show(false);
      var back = returnFocus;
      returnFocus = null;
      T.dom.restoreFocus(doc, back);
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

    el.choice.addEventListener('change', function () {
      var tag = view.chosen();
      if (tag !== opts.chosen()) opts.onChoose(tag);
    });
    el.close.addEventListener('click', close);
    el.dialog.addEventListener('click', function (ev) {
      if (ev.target === el.dialog) close();
    });
    el.button.addEventListener('click', open);

    return { open: open, close: close, isOpen: view.isOpen, handleKey: handleKey };
  }

  T.language = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

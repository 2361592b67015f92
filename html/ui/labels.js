// Puts the chosen language on the page's fixed texts: every element that names a catalogue key
// in data-i18n (its text) or data-i18n-title, -aria-label, -placeholder (those attributes), and
// the document's language and direction. It writes the DOM and nothing else.
(function (T) {
  'use strict';

  var ATTRIBUTES = ['title', 'aria-label', 'placeholder'];

  // t(key) gives the text; tag and dir are the language shown and its writing direction.
  function apply(doc, t, tag, dir) {
    var root = doc.documentElement;
    root.lang = tag;
    root.dir = dir;
    doc.querySelectorAll('[data-i18n]').forEach(function (e) {
      e.textContent = t(e.getAttribute('data-i18n'));
    });
    ATTRIBUTES.forEach(function (name) {
      doc.querySelectorAll('[data-i18n-' + name + ']').forEach(function (e) {
        e.setAttribute(name, t(e.getAttribute('data-i18n-' + name)));
      });
    });
  }

  T.labels = { apply: apply };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

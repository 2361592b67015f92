// The time and the next alarm read out when the user asks (the key I): a polite region for
// screen readers that only this writes, and only then, so the ticking clock is never read out.
(function (T) {
  'use strict';

  function create(doc, root) {
    var region = T.dom.h(doc, 'p', { id: 'read-out', class: 'visually-hidden', 'aria-live': 'polite' });
    root.appendChild(region);
    return {
      // A new text node each time: the same words asked for again are read again.
      say: function (words) {
        region.replaceChildren(doc.createTextNode(words));
      },
    };
  }

  T.readOutView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// The key help ("?"): a dialog that lists every key of the program and the page. Writes the DOM
// only; the views' switch (modes.js) opens and closes it.
(function (T) {
  'use strict';

  // t: the catalogue's t(); onClose() when its Close is pressed or the backdrop clicked.
  function create(doc, t, onClose) {
    var h = function (tag, attrs, children) {
      return T.dom.h(doc, tag, attrs, children);
    };
    // It scrolls on a small screen: the keyboard must reach it too.
    var body = h('div', { class: 'help-body', tabindex: '0', 'aria-labelledby': 'help-title' });
    var close = h('button', {
      type: 'button',
      class: 'help-close',
      on: { click: onClose },
    });
    var title = h('h2', { id: 'help-title' });
    var sheet = h(
      'div',
      {
        id: 'help',
        class: 'sheet',
        role: 'dialog',
        'aria-modal': 'true',
        'aria-labelledby': 'help-title',
        hidden: true,
      },
      [h('div', { class: 'card' }, [title, body, h('div', { class: 'actions' }, [close])])]
    );
    sheet.addEventListener('click', function (ev) {
      if (ev.target === sheet) onClose();
    });
    doc.body.appendChild(sheet);

    // groups: as keyHelp.groups() gives them.
    function render(groups) {
      title.textContent = t('help.title');
      close.textContent = t('help.close');
      var parts = [];
      groups.forEach(function (g, i) {
        var id = 'help-group-' + i;
        parts.push(h('h3', { id: id, text: g.title }));
        var items = [];
        g.rows.forEach(function (r) {
          var keys = [];
          r.keys.forEach(function (k, j) {
            if (j) keys.push(' / ');
            keys.push(h('kbd', { text: k }));
          });
          items.push(h('dt', null, keys), h('dd', { text: r.does }));
        });
        parts.push(h('dl', { class: 'help-keys', 'aria-labelledby': id }, items));
      });
      parts.push(h('p', { class: 'help-note', text: t('help.note') }));
      body.replaceChildren.apply(body, parts);
    }

    return {
      element: sheet,
      render: render,
      focus: function () {
        close.focus();
      },
      isOpen: function () {
        return !sheet.hidden;
      },
    };
  }

  T.helpView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

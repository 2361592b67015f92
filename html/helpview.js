// The key help ("?"): a dialog that lists every key of the page. Writes the DOM only.
(function (T) {
  'use strict';

  // keys: [[key label, description]], in the order shown. t: the catalogue's t().
  function create(doc, t, onClose) {
    var h = function (tag, attrs, children) {
      return T.dom.h(doc, tag, attrs, children);
    };
    var listEl = h('dl', { class: 'help-keys' });
    var close = h('button', { type: 'button', on: { click: onClose } });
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
      [h('div', { class: 'card' }, [title, listEl, h('div', { class: 'actions' }, [close])])]
    );
    sheet.addEventListener('click', function (ev) {
      if (ev.target === sheet) onClose();
    });
    doc.body.appendChild(sheet);

    function render(keys) {
      title.textContent = t('help.title');
      close.textContent = t('help.close');
      var items = [];
      keys.forEach(function (k) {
        items.push(
          h(
            'dt',
            {},
            k[0].split(' ').map(function (part) {
              return h('kbd', { text: part });
            })
          )
        );
        items.push(h('dd', { text: k[1] }));
      });
      listEl.replaceChildren.apply(listEl, items);
    }

    return {
      element: sheet,
      render: render,
      show: function (open) {
        sheet.hidden = !open;
        if (open) close.focus();
      },
      isOpen: function () {
        return !sheet.hidden;
      },
    };
  }

  T.helpView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

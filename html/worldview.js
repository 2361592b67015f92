// The world clocks' view: the places with their time, day, offset from here and night, the
// buttons to add and remove, the choice of a row under the clock, and that row. Writes the DOM only.
(function (T) {
  'use strict';

  // on: {add(), remove(id), toggleRow(on)}. t: the catalogue's t().
  function create(doc, stage, t, on) {
    var h = function (tag, attrs, children) {
      return T.dom.h(doc, tag, attrs, children);
    };
    var list = h('ul', { class: 'world-list' });
    var empty = h('p', { class: 'world-empty', hidden: true });
    var addBtn = h('button', { type: 'button', class: 'world-add', on: { click: on.add } });
    var rowBox = h('input', {
      type: 'checkbox',
      id: 'world-row-on',
      on: {
        change: function () {
          on.toggleRow(rowBox.checked);
        },
      },
    });
    var rowLabel = h('label', { for: 'world-row-on' });
    var notice = h('p', { class: 'timer-notice', role: 'status', hidden: true });
    var section = h(
      'section',
      { id: 'world-view', class: 'mode-view', 'aria-labelledby': 'world-title', hidden: true },
      [
        h('h2', { id: 'world-title', class: 'visually-hidden' }),
        notice,
        list,
        empty,
        h('div', { class: 'world-actions' }, [addBtn, h('span', {}, [rowBox, rowLabel])]),
      ]
    );
    var row = h('ul', { class: 'world-row', hidden: true });
    list.addEventListener('click', function (ev) {
      var b = ev.target.closest('button[data-id]');
      if (b) on.remove(b.dataset.id);
    });
    stage.appendChild(section);
    stage.appendChild(row);

    function relabel() {
      section.querySelector('#world-title').textContent = t('world.title');
      list.setAttribute('aria-label', t('world.title'));
      row.setAttribute('aria-label', t('world.title'));
      empty.textContent = t('world.empty');
      addBtn.textContent = t('world.add');
      rowLabel.textContent = t('world.showRow');
    }

    // items: [{id, place, where, time, datetime, night}]
    var listKey = '';
    function renderList(items, full) {
      empty.hidden = items.length > 0;
      addBtn.disabled = full;
      var key = JSON.stringify(items);
      if (key === listKey) return;
      listKey = key;
      list.replaceChildren.apply(
        list,
        items.map(function (x) {
          return h('li', { class: 'world-item' + (x.night ? ' night' : '') }, [
            h('span', { class: 'place', text: x.place }),
            h('span', { class: 'where', text: x.where }),
            h('time', { datetime: x.datetime, text: x.time }),
            h('button', {
              type: 'button',
              class: 'remove',
              'data-id': x.id,
              text: t('world.remove'),
              'aria-label': t('world.removeNamed', { name: x.place }),
            }),
          ]);
        })
      );
    }

    var rowKey = '';
    function renderRow(items) {
      row.hidden = !items.length;
      var key = JSON.stringify(items);
      if (key === rowKey) return;
      rowKey = key;
      row.replaceChildren.apply(
        row,
        items.map(function (x) {
          return h('li', {}, [
            x.place + ' ',
            h('time', { datetime: x.datetime, text: x.time }),
            x.day ? ' ' + x.day : '',
          ]);
        })
      );
    }

    return {
      show: function (open) {
        section.hidden = !open;
      },
      relabel: relabel,
      renderList: renderList,
      renderRow: renderRow,
      setRowChoice: function (on) {
        rowBox.checked = on;
      },
      showNotice: function (text) {
        notice.hidden = !text;
        notice.textContent = text || '';
      },
      focus: function () {
        addBtn.focus();
      },
    };
  }

  T.worldView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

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
    // Remove buttons only while editing: a wall of clocks shows times, not buttons.
    var editBtn = h('button', {
      type: 'button',
      class: 'world-edit',
      'aria-pressed': 'false',
      on: {
        click: function () {
          setEditing(editBtn.getAttribute('aria-pressed') !== 'true');
        },
      },
    });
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
        h('div', { class: 'world-actions' }, [addBtn, editBtn, h('span', {}, [rowBox, rowLabel])]),
      ]
    );
    var row = h('ul', { class: 'world-row', hidden: true });
    list.addEventListener('click', function (ev) {
      var b = ev.target.closest('button[data-id]');
      if (b) on.remove(b.dataset.id);
    });
    stage.appendChild(section);
    stage.appendChild(row);

    // The tooltip says what a click does: show the Remove buttons, or hide them again.
    function setEditing(on) {
      editBtn.setAttribute('aria-pressed', String(on));
      editBtn.title = t(on ? 'world.editHide' : 'world.editShow');
      section.classList.toggle('editing', on);
    }

    // The grid fills the view: as many columns as give each card the most room for its digits
    // (a card is best about half as wide again as tall). The digits then size themselves to it.
    var count = 0;
    function layout() {
      if (section.hidden || !count) return;
      var w = list.clientWidth;
      var hgt = list.clientHeight;
      if (!w || !hgt) return;
      var best = 1;
      var bestSize = 0;
      for (var cols = 1; cols <= count; cols++) {
        var rows = Math.ceil(count / cols);
        var size = Math.min(w / cols / 1.5, hgt / rows);
        if (size > bestSize) {
          bestSize = size;
          best = cols;
        }
      }
      list.style.setProperty('--cols', String(best));
      list.style.setProperty('--rows', String(Math.ceil(count / best)));
    }
    if (typeof ResizeObserver === 'function') new ResizeObserver(layout).observe(list);
    else doc.defaultView.addEventListener('resize', layout);

    function relabel() {
      section.querySelector('#world-title').textContent = t('world.title');
      list.setAttribute('aria-label', t('world.title'));
      row.setAttribute('aria-label', t('world.title'));
      empty.textContent = t('world.empty');
      addBtn.textContent = t('world.add');
      editBtn.textContent = t('world.edit');
      editBtn.title = t(editBtn.getAttribute('aria-pressed') === 'true' ? 'world.editHide' : 'world.editShow');
      rowLabel.textContent = t('world.showRow');
    }

    // items: [{id, place, where, time, datetime, night, here}]; here (this computer's own time)
    // stands among the places, with no Remove.
    var listKey = '';
    function renderList(items, full) {
      var places = items.filter(function (x) {
        return !x.here;
      }).length;
      empty.hidden = places > 0;
      list.hidden = places === 0;
      editBtn.hidden = places === 0;
      if (!places) setEditing(false);
      addBtn.disabled = full;
      var key = JSON.stringify(items);
      if (key === listKey) return;
      listKey = key;
      var chars = 0;
      list.replaceChildren.apply(
        list,
        items.map(function (x) {
          chars = Math.max(chars, x.time.length);
          return h('li', { class: 'world-item' + (x.night ? ' night' : '') + (x.here ? ' here' : '') }, [
            h('span', { class: 'place', text: x.place }),
            h('time', { datetime: x.datetime, text: x.time }),
            // Each part whole on its line: a narrow card breaks the line between them.
            h(
              'span',
              { class: 'where' },
              x.where.split(' \u00b7 ').reduce(function (out, part, i) {
                if (i) out.push(' \u00b7 ');
                out.push(h('span', { text: part }));
                return out;
              }, [])
            ),
            x.here
              ? ''
              : h('button', {
                  type: 'button',
                  class: 'remove',
                  'data-id': x.id,
                  text: t('world.remove'),
                  'aria-label': t('world.removeNamed', { name: x.place }),
                }),
          ]);
        })
      );
      list.style.setProperty('--chars', String(Math.max(5, chars)));
      count = items.length;
      layout();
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
        T.dom.setShown(section, open);
        if (!open) setEditing(false);
        layout();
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

// The row of controls: every button with its name where the names fit; where they do not, the
// buttons a user reaches for least move into a "More" list, still named. The buttons themselves
// never move (other parts hold them and insert beside them): a spilled one is hidden in the row
// and the list shows a named copy that presses it.
(function (T) {
  'use strict';

  // Which buttons leave the row first when it is short of room; the views and the alarms last.
  var SPILL = [
    'btn-help',
    'btn-lang',
    'btn-24h',
    'btn-seconds',
    'btn-analog',
    'btn-dim',
    'btn-zone',
    'btn-full',
    'btn-world',
    'btn-stopwatch',
    'btn-timers',
    'btn-alarms',
  ];

  // bar: the row (#controls); more: its "More" button; list: the element the list fills.
  function create(doc, bar, more, list) {
    var open = false;

    function buttons() {
      var all = [];
      for (var b = bar.firstElementChild; b; b = b.nextElementSibling) {
        if (b.tagName === 'BUTTON' && b !== more) all.push(b);
      }
      return all;
    }

    function show(on) {
      open = on;
      more.setAttribute('aria-expanded', String(on));
      list.hidden = !on;
      if (on) fill();
      else list.replaceChildren();
    }

    // A named copy of each spilled button, with its state as it is now (the list closes on a
    // press, so the copies never need to follow a change).
    function fill() {
      list.replaceChildren();
      buttons().forEach(function (b) {
        if (!b.classList.contains('spilled')) return;
        var copy = T.dom.h(doc, 'button', { type: 'button', 'data-for': b.id, title: b.title }, [
          b.querySelector('svg').cloneNode(true),
          T.dom.h(doc, 'span', { text: b.querySelector('span').textContent }),
        ]);
        if (b.hasAttribute('aria-pressed')) copy.setAttribute('aria-pressed', b.getAttribute('aria-pressed'));
        copy.addEventListener('click', function () {
          show(false);
          more.focus();
          b.click();
        });
        list.appendChild(copy);
      });
    }

    more.addEventListener('click', function () {
      show(!open);
      if (open && list.firstElementChild) list.firstElementChild.focus();
    });
    list.addEventListener('keydown', function (ev) {
      if (ev.key !== 'Escape') return;
      ev.preventDefault();
      ev.stopPropagation();
      show(false);
      more.focus();
    });
    // A press anywhere else closes the list, as a menu does.
    doc.addEventListener(
      'pointerdown',
      function (ev) {
        if (open && !list.contains(ev.target) && !more.contains(ev.target)) show(false);
      },
      true
    );
    // Focus leaving the list and its button closes it too.
    bar.addEventListener('focusout', function (ev) {
      if (open && ev.relatedTarget && !list.contains(ev.relatedTarget) && ev.relatedTarget !== more) show(false);
    });

    // How many rows the named buttons of these widths take in a row of room px (the row wraps as
    // the engine does: in order, a button to the next row when it would not fit).
    function rowsFor(widths, gap, room) {
      var rows = 0;
      var used = 0;
      widths.forEach(function (w) {
        if (rows === 0 || used + gap + w > room) {
          rows++;
          used = w;
        } else used += gap + w;
      });
      return rows;
    }

    // room: the width the controls may take; maxRows: the rows they may wrap into. Measures the
    // buttons with their names, then spills them one by one into the list until the rest and
    // "More" fit.
    function fit(room, maxRows) {
      if (open) show(false);
      var all = buttons();
      all.forEach(function (b) {
        b.classList.remove('spilled');
      });
      more.hidden = true;
      // The row wraps where the room ends, not at the window's edge.
      bar.style.paddingInlineStart = Math.max(0, bar.clientWidth - room) + 'px';
      var gap = parseFloat(doc.defaultView.getComputedStyle(bar).columnGap) || 0;
      var width = Object.create(null);
      var shown = all.filter(function (b) {
        if (b.hidden) return false;
        width[b.id] = b.getBoundingClientRect().width;
        return true;
      });
      var widths = function () {
        return shown
          .filter(function (b) {
            return !b.classList.contains('spilled');
          })
          .map(function (b) {
            return width[b.id];
          });
      };
      if (rowsFor(widths(), gap, room) <= maxRows) return;
      more.hidden = false;
      var moreWidth = more.getBoundingClientRect().width;
      var order = SPILL.concat(
        all
          .map(function (b) {
            return b.id;
          })
          .filter(function (id) {
            return SPILL.indexOf(id) < 0;
          })
      );
      for (var i = 0; i < order.length && rowsFor(widths().concat([moreWidth]), gap, room) > maxRows; i++) {
        var b = doc.getElementById(order[i]);
        if (b && order[i] in width) b.classList.add('spilled');
      }
    }

    return { fit: fit };
  }

  T.controlsView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// The time zone picker: opening and closing it, the search as the user types, the keys that
// move through the list, and the choice. Draws through the picker view.
(function (T) {
  'use strict';

  // opts: view (the picker view), doc, state ({zone}), beforeOpen() to close other dialogs,
  // onChoose(zone) once a zone ('' for none) is chosen.
  function create(opts) {
    var view = opts.view;
    var el = view.el;
    var doc = opts.doc;
    var state = opts.state;
    var zones = null;
    var describeNow = 0;
    var returnFocus = null;

    function describe(z) {
      return {
        place: T.zones.placeName(z),
        region: T.zones.regionName(z),
        offset: T.zones.utcLabel(T.zones.zoneOffsetMinutes(describeNow, z)),
      };
    }

    function filter() {
      var list = T.zones.filterZones(zones, el.search.value);
      view.render(list, describe, state.zone);
      var current = list.indexOf(state.zone);
      view.setActive(el.search.value.trim() || current < 0 ? 0 : current);
    }

    function open() {
      if (view.isOpen()) return;
      opts.beforeOpen();
      if (!zones) {
        var engine;
        try {
          engine = Intl.supportedValuesOf('timeZone');
        } catch (e) {
          engine = [];
        }
        zones = T.zones.zoneList(engine);
        if (state.zone && zones.indexOf(state.zone) < 0) zones.push(state.zone);
      }
      returnFocus = doc.activeElement;
      describeNow = Date.now();
      el.search.value = '';
      view.show(true);
      filter();
      el.search.focus();
    }

    function close() {
      if (!view.isOpen()) return;
      view.show(false);
      var back = returnFocus;
      returnFocus = null;
      T.dom.restoreFocus(doc, back);
    }

    function choose(z) {
      close();
      opts.onChoose(z || '');
    }

    // Keys while the picker is open; true when the key was the picker's.
    function handleKey(ev) {
      if (!view.isOpen()) return false;
      var n = view.optionCount();
      var i = view.activeIndex();
      switch (ev.key) {
        case 'ArrowDown':
          view.setActive(i + 1);
          break;
        case 'ArrowUp':
          view.setActive(i - 1);
          break;
        case 'PageDown':
          view.setActive(i + 8);
          break;
        case 'PageUp':
          view.setActive(i - 8);
          break;
        case 'Enter':
          if (i >= 0 && i < n) choose(view.zoneAt(i));
          break;
        case 'Escape':
          close();
          break;
        case 'Tab':
          T.dom.trapFocus(ev, el.dialog);
          return true;
        default:
          return true;
      }
      ev.preventDefault();
      return true;
    }

    el.search.addEventListener('input', filter);
    el.list.addEventListener('mousedown', function (ev) {
      ev.preventDefault();
    });
    el.list.addEventListener('click', function (ev) {
      var li = ev.target.closest('[role="option"]');
      if (li) choose(li.dataset.zone);
    });
    el.clear.addEventListener('click', function () {
      choose('');
    });
    el.close.addEventListener('click', close);
    el.dialog.addEventListener('click', function (ev) {
      if (ev.target === el.dialog) close();
    });

    return {
      open: open,
      close: close,
      toggle: function () {
        if (view.isOpen()) close();
        else open();
      },
      isOpen: view.isOpen,
      handleKey: handleKey,
    };
  }

  T.picker = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

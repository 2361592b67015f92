// The time zone picker: opening and closing it, the search as the user types (places, countries,
// zone names and offsets, through zonesearch.js; the city table loads on the first opening), the
// keys that move through the list, and the choice: the second zone, or a place for the world clocks.
// Draws through the picker view.
(function (T) {
  'use strict';

  // opts: view (the picker view), doc, state ({zone}, which the choice sets), sheets (ui/sheets.js,
  // through which it opens and closes), onChoose(zone) once a zone ('' for none) is chosen, and
  // chosen() once the page's address keeps it too.
  function create(opts) {
    var view = opts.view;
    var el = view.el;
    var doc = opts.doc;
    var state = opts.state;
    var zones = null;
    var index = null; // the search's index: {built, withCities}
    var naming = 0;
    var citiesAsked = false;
    var pickFor = null; // while a place for the world clocks is chosen: what to tell
    var regions = null;

    function country(cc) {
      if (!cc) return '';
      try {
        if (!regions) regions = new Intl.DisplayNames([state.locale || navigator.language || 'en'], { type: 'region' });
        return regions.of(cc);
      } catch (e) {
        return cc;
      }
    }

    function describe(r) {
      return {
        place: r.city || T.zones.placeName(r.zone),
        region: [country(r.cc), r.zone.replace(/_/g, ' ')]
          .filter(function (x) {
            return x;
          })
          .join(' \u00b7 '),
        offset: T.zones.utcLabel(r.offset),
      };
    }

    // The city table is a few hundred kilobytes: fetched when the picker first opens, never
    // before the first face.
    function loadCities() {
      if (citiesAsked || T.cityData) return;
      citiesAsked = true;
      var script = doc.createElement('script');
      script.src = 'picker/cities.js';
      script.onload = function () {
        index = null;
        if (view.isOpen()) filter();
      };
      doc.head.appendChild(script);
    }

    function ensureIndex() {
      var now = Date.now();
      // Offsets change with summer time: an hour-old index is built again.
      if (index && now - index.built < 3600000) return;
      index = T.zoneSearch.build({
        zones: zones,
        cities: T.cityData || null,
        locale: state.locale || navigator.language || 'en',
        now: now,
      });
      index.built = now;
      // Zone names in the user's language cost the engine a formatter each: add them in slices.
      if (naming) clearTimeout(naming);
      var idx = index;
      var more = function () {
        naming = 0;
        if (idx !== index) return;
        if (T.zoneSearch.addNames(idx, 40) > 0) naming = setTimeout(more, 0);
        else if (view.isOpen() && el.search.value.trim()) filter();
      };
      naming = setTimeout(more, 0);
    }

    function filter() {
      ensureIndex();
      var list = T.zoneSearch.find(index, el.search.value, 400);
      view.render(list, describe, pickFor ? null : state.zone);
      var current = -1;
      list.forEach(function (r, i) {
        if (current < 0 && r.zone === state.zone) current = i;
      });
      view.setActive(el.search.value.trim() || current < 0 || pickFor ? 0 : current);
    }

    function prepare() {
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
      loadCities();
      el.search.value = '';
      view.setPickMode(!!pickFor, pickFor && T.i18n ? T.i18n.t('world.add') : '');
    }

    // What the user typed in the search is input a stray shortcut must not throw away.
    function holdsInput() {
      return view.isOpen() && el.search.value.trim() !== '';
    }

    var dialog = opts.sheets.dialog('picker', {
      element: el.dialog,
      prepare: prepare,
      shown: function () {
        filter();
        el.search.focus();
      },
      closed: function () {
        pickFor = null;
      },
      holdsInput: holdsInput,
    });
    var open = dialog.open;
    var close = dialog.close;

    // Opens the picker to choose a place for the world clocks: onPlace({zone, name, cc}).
    function pickPlace(onPlace) {
      close();
      pickFor = onPlace;
      open();
    }

    // A reload (F5) keeps the second zone: the program reloads the address the page shows.
    function keepInAddress(zone) {
      var loc = doc.defaultView.location;
      try {
        doc.defaultView.history.replaceState(null, '', loc.pathname + T.address.withZone(loc.search, zone) + loc.hash);
      } catch (e) {
        /* file: pages may refuse */
      }
    }

    function choose(z, name, cc) {
      var onPlace = pickFor;
      close();
      if (onPlace) {
        if (z) onPlace({ zone: z, name: name || '', cc: cc || '' });
        return;
      }
      state.zone = z || '';
      opts.onChoose(state.zone);
      keepInAddress(state.zone);
      opts.chosen();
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
          // On a button, Enter presses that button (Close, No second zone).
          if (ev.target !== el.search && ev.target !== el.list) return true;
          if (i >= 0 && i < n) choose(view.zoneAt(i), view.nameAt(i), view.countryAt(i));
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
      if (li) choose(li.dataset.zone, li.dataset.name, li.dataset.cc);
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
      toggle: dialog.toggle,
      isOpen: dialog.isOpen,
      holdsInput: holdsInput,
      // What the user typed in the search, kept over a reload the program makes; null for none.
      keepInput: function () {
        return holdsInput() ? el.search.value : null;
      },
      // Opens the picker with a search typed before a reload.
      restoreInput: function (text) {
        if (!view.isOpen()) open();
        el.search.value = String(text);
        filter();
      },
      handleKey: handleKey,
      pickPlace: pickPlace,
    };
  }

  T.picker = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

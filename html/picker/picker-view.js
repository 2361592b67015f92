// The time zone picker's view: its list of zones, the highlighted option and whether the
// dialog shows. It writes the DOM and nothing else; picker.js decides.
(function (T) {
  'use strict';

  function create(doc) {
    var $ = function (id) {
      return doc.getElementById(id);
    };
    var el = {
      dialog: $('picker'),
      search: $('picker-search'),
      list: $('picker-list'),
      empty: $('picker-empty'),
      clear: $('picker-clear'),
      close: $('picker-close'),
    };

    // Options are rebuilt as the filter changes; moving the highlight only touches the two
    // options concerned.
    var options = [];
    var active = -1;
    // zones: the search's results ({zone, city, cc, ...}) or zone names.
    function render(zones, describe, currentZone) {
      var frag = doc.createDocumentFragment();
      options = [];
      for (var i = 0; i < zones.length; i++) {
        var d = describe(zones[i]);
        var zone = typeof zones[i] === 'string' ? zones[i] : zones[i].zone;
        var li = doc.createElement('li');
        li.id = 'zone-option-' + i;
        li.setAttribute('role', 'option');
        li.setAttribute('aria-selected', 'false');
        li.dataset.zone = zone;
        if (zones[i].city) li.dataset.name = zones[i].city;
        if (zones[i].cc) li.dataset.cc = zones[i].cc;
        if (zone === currentZone) li.className = 'current';
        var city = doc.createElement('span');
        city.className = 'city';
        city.textContent = d.place;
        var region = doc.createElement('span');
        region.className = 'region';
        region.textContent = d.region;
        var off = doc.createElement('span');
        off.className = 'offset';
        off.textContent = d.offset;
        li.appendChild(city);
        li.appendChild(region);
        li.appendChild(off);
        frag.appendChild(li);
        options.push(li);
      }
      el.list.replaceChildren(frag);
      if (el.empty.hidden !== zones.length > 0) el.empty.hidden = zones.length > 0;
      active = -1;
    }

    function setActive(index) {
      if (active >= 0 && options[active]) options[active].setAttribute('aria-selected', 'false');
      active = options.length ? Math.max(0, Math.min(index, options.length - 1)) : -1;
      if (active < 0) {
        el.search.removeAttribute('aria-activedescendant');
        return;
      }
      var li = options[active];
      li.setAttribute('aria-selected', 'true');
      el.search.setAttribute('aria-activedescendant', li.id);
      li.scrollIntoView({ block: 'nearest' });
    }

    return {
      el: el,
      render: render,
      setActive: setActive,
      activeIndex: function () {
        return active;
      },
      optionCount: function () {
        return options.length;
      },
      zoneAt: function (index) {
        return options[index] ? options[index].dataset.zone : null;
      },
      nameAt: function (index) {
        return options[index] ? options[index].dataset.name || '' : '';
      },
      countryAt: function (index) {
        return options[index] ? options[index].dataset.cc || '' : '';
      },
      // Choosing a place for the world clocks: no "no second zone" button then.
      setPickMode: function (on, title) {
        var heading = $('picker-title');
        if (!heading.dataset.zoneTitle) heading.dataset.zoneTitle = heading.textContent;
        heading.textContent = on && title ? title : heading.dataset.zoneTitle;
        el.clear.hidden = on;
        el.dialog.classList.toggle('pick-place', on);
      },
      isOpen: function () {
        return !el.dialog.hidden;
      },
    };
  }

  T.pickerView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// The night-dimming dialog's view: the switch, the two hour lists and the button's pressed
// state. It writes the DOM and nothing else; dimming.js decides.
(function (T) {
  'use strict';

  function create(doc) {
    var $ = function (id) {
      return doc.getElementById(id);
    };
    var el = {
      dialog: $('dimming'),
      on: $('dim-on'),
      from: $('dim-from'),
      until: $('dim-until'),
      close: $('dim-close'),
      button: $('btn-dim'),
    };

    function render(settings, hourLabel) {
      if (!el.from.options.length) {
        for (var h = 0; h < 24; h++) {
          el.from.add(new Option(hourLabel(h), String(h)));
          el.until.add(new Option(hourLabel(h), String(h)));
        }
      }
      el.on.checked = settings.on;
      el.from.value = String(settings.from);
      el.until.value = String(settings.until);
      el.from.disabled = !settings.on;
      el.until.disabled = !settings.on;
      el.button.setAttribute('aria-pressed', String(settings.on));
    }

    function relabelHours(hourLabel) {
      for (var h = 0; h < el.from.options.length; h++) {
        el.from.options[h].text = hourLabel(h);
        el.until.options[h].text = hourLabel(h);
      }
    }

    return {
      el: el,
      render: render,
      relabelHours: relabelHours,
      show: function (open) {
        if (el.dialog.hidden !== !open) el.dialog.hidden = !open;
      },
      isOpen: function () {
        return !el.dialog.hidden;
      },
      // What the user set, as numbers.
      read: function () {
        return {
          on: el.on.checked,
          from: parseInt(el.from.value, 10) || 0,
          until: parseInt(el.until.value, 10) || 0,
        };
      },
    };
  }

  T.dimView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

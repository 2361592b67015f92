// The night-dimming dialog's view: the switch, the two times, the brightness with its preview,
// and the button's pressed state; the dimmed colours on the page. It writes the DOM and nothing
// else; dimming.js decides.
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
      error: $('dim-error'),
      level: $('dim-level'),
      levelValue: $('dim-level-value'),
      preview: $('dim-preview-time'),
      close: $('dim-close'),
      button: $('btn-dim'),
    };
    var root = doc.documentElement;

    function percent(level) {
      return new Intl.NumberFormat(T.i18n.locale(), {
        style: 'percent',
      }).format(level / 100);
    }

    // The dimmed colours at a level, on the page (used only while it dims) and in the preview.
    function showLevel(level) {
      var p = T.screenCare.dimPalette(level);
      Object.keys(p).forEach(function (name) {
        root.style.setProperty('--dim-' + name, p[name]);
      });
      el.levelValue.textContent = percent(level);
      el.level.setAttribute('aria-valuetext', percent(level));
    }

    // settings: {on, from, until, level}; time: {format(hhmm), sample} as the clock writes times.
    function render(settings, time) {
      el.on.checked = settings.on;
      el.from.value = time.format(settings.from);
      el.until.value = time.format(settings.until);
      el.from.placeholder = el.until.placeholder = time.format('22:30');
      el.level.value = String(settings.level);
      [el.from, el.until, el.level].forEach(function (e) {
        e.disabled = !settings.on;
      });
      el.preview.textContent = time.sample;
      showError(null, '');
      showLevel(settings.level);
      el.button.setAttribute('aria-pressed', String(settings.on));
      el.button.title = T.i18n.t(settings.on ? 'controls.dimOnTitle' : 'controls.dimOffTitle');
    }

    // which: 'from', 'until' or null; text: the error ('' for none).
    function showError(which, text) {
      el.error.textContent = text;
      ['from', 'until'].forEach(function (f) {
        if (f === which) el[f].setAttribute('aria-invalid', 'true');
        else el[f].removeAttribute('aria-invalid');
      });
    }

    return {
      el: el,
      render: render,
      showLevel: showLevel,
      showError: showError,
      isOpen: function () {
        return !el.dialog.hidden;
      },
      // What the user set: the times as typed.
      read: function () {
        return {
          on: el.on.checked,
          from: el.from.value,
          until: el.until.value,
          level: Number(el.level.value),
        };
      },
    };
  }

  T.dimView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

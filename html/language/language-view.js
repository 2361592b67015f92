// The language dialog's view: the page's own list of languages (the engine's drop-down list opens
// in the desktop's colours, which the page cannot style), "same as the system" first, then each
// language under its own name with its name in the language shown beside it, so that an entry
// can be read when one of the two scripts cannot be drawn. It writes the DOM and nothing else;
// language.js decides.
(function (T) {
  'use strict';

  function create(doc) {
    var $ = function (id) {
      return doc.getElementById(id);
    };
    var el = { dialog: $('language'), choice: $('lang-choice'), close: $('lang-close'), button: $('btn-lang') };
    var chosen = '';

    function span(cls, text, lang) {
      var s = doc.createElement('span');
      s.className = cls;
      s.textContent = text;
      if (lang) {
        s.lang = lang;
        s.dir = 'auto';
      }
      return s;
    }

    // languages: [{tag, name, here}] (here: the name in the language shown, or ''); chosen: a
    // tag, or '' for the system's language.
    function render(systemLabel, languages, chosenTag) {
      chosen = chosenTag;
      var items = [{ tag: '', name: systemLabel, here: '' }].concat(languages);
      var lis = items.map(function (l) {
        var li = doc.createElement('li');
        li.id = 'lang-opt-' + (l.tag || 'system');
        li.setAttribute('role', 'option');
        li.setAttribute('data-tag', l.tag);
        li.setAttribute('aria-selected', String(l.tag === chosen));
        li.appendChild(span('own', l.name, l.tag));
        if (l.here && l.here !== l.name) li.appendChild(span('here', l.here));
        return li;
      });
      el.choice.replaceChildren.apply(el.choice, lis);
      setActive(options().filter(selected)[0] || options()[0]);
    }

    function options() {
      return Array.prototype.slice.call(el.choice.querySelectorAll('[role="option"]'));
    }

    function selected(o) {
      return o.getAttribute('aria-selected') === 'true';
    }

    function active() {
      var id = el.choice.getAttribute('aria-activedescendant');
      return id ? $(id) : null;
    }

    // The entry the keys act on: marked for assistive technology and for the eye, and in sight.
    function setActive(o) {
      if (!o) return;
      var before = active();
      if (before) before.classList.remove('active');
      o.classList.add('active');
      el.choice.setAttribute('aria-activedescendant', o.id);
      if (o.scrollIntoView) o.scrollIntoView({ block: 'nearest' });
    }

    return {
      el: el,
      render: render,
      options: options,
      active: active,
      setActive: setActive,
      isOpen: function () {
        return !el.dialog.hidden;
      },
      chosen: function () {
        return chosen;
      },
    };
  }

  T.languageView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

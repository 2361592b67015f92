// The language dialog's view: the list of languages, each under its own name, after "same as
// the system". It writes the DOM and nothing else; language.js decides.
(function (T) {
  'use strict';

  function create(doc) {
    var $ = function (id) {
      return doc.getElementById(id);
    };
    var el = { dialog: $('language'), choice: $('lang-choice'), close: $('lang-close'), button: $('btn-lang') };

    // languages: [{tag, name}]; chosen: a tag, or '' for the system's language.
    function render(systemLabel, languages, chosen) {
      var options = [new Option(systemLabel, '')];
      languages.forEach(function (l) {
        var o = new Option(l.name, l.tag);
        o.lang = l.tag;
        options.push(o);
      });
      el.choice.replaceChildren.apply(el.choice, options);
      el.choice.value = chosen;
    }

    return {
      el: el,
      render: render,
      show: function (open) {
        if (el.dialog.hidden !== !open) el.dialog.hidden = !open;
      },
      isOpen: function () {
        return !el.dialog.hidden;
      },
      chosen: function () {
        return el.choice.value;
      },
    };
  }

  T.languageView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

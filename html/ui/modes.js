// Which view fills the stage (the clock, timers, stopwatch or world clocks), the keys that switch
// between them, their buttons among the controls, and the key help. One view is open at a time.
(function (T) {
  'use strict';

  var ICONS = {
    // An hourglass: a timer counts down, where the stopwatch (a dial with a crown) counts up.
    timers: 'M6.5 3.5h11M6.5 20.5h11M8 3.5c0 4.5 8 4.5 8 8.5s-8 4-8 8.5M16 3.5c0 4.5-8 4.5-8 8.5s8 4 8 8.5',
    stopwatch: 'M12 6a7 7 0 1 0 0 14 7 7 0 0 0 0-14zM12 13l3-3M10 3h4M12 3v3M18.5 6.5l1.5-1.5',
    world: 'M12 3.5a8.5 8.5 0 1 0 0 17 8.5 8.5 0 0 0 0-17zM12 3.5v17M3.5 12h17M6 7h12M6 17h12',
  };
  // The key that opens each view (Latin letters, whatever the keyboard's layout writes).
  var KEYS = { clock: 'C', timers: 'T', stopwatch: 'S', world: 'W' };

  // opts: doc, t(key, params), controls (the row of buttons), before (a button of that row to
  // insert before, or null), panels {timers, stopwatch, world}, sheets (ui/sheets.js: the key help
  // opens and closes through it), beforeOpen() (before a view opens: close the key help),
  // blocked() (true while an alarm rings or a dialog of the clock is open).
  function create(opts) {
    var doc = opts.doc;
    var t = opts.t;
    var root = doc.documentElement;
    var panels = opts.panels;
    var current = 'clock';
    var help = T.helpView.create(doc, t, closeHelp);
    // The key help shows over an open dialog, which stays open beneath it.
    var helpDialog = opts.sheets.dialog('help', {
      element: help.element,
      over: true,
      prepare: function () {
        help.render(keyList());
      },
      shown: help.focus,
    });
    var buttons = {};

    Object.keys(ICONS).forEach(function (name) {
      var svg = doc.createElementNS('http://www.w3.org/2000/svg', 'svg');
      svg.setAttribute('viewBox', '0 0 24 24');
      svg.setAttribute('aria-hidden', 'true');
      var path = doc.createElementNS('http://www.w3.org/2000/svg', 'path');
      path.setAttribute('d', ICONS[name]);
      svg.appendChild(path);
      var b = T.dom.h(doc, 'button', { type: 'button', id: 'btn-' + name, 'aria-pressed': 'false' }, [
        svg,
        T.dom.h(doc, 'span'),
      ]);
      b.addEventListener('click', function () {
        open(current === name ? 'clock' : name);
      });
      opts.controls.insertBefore(b, opts.before || null);
      buttons[name] = b;
    });

    // Each view's button says what a click does: open its view, or, while it is shown, go back
    // to the clock.
    function tips() {
      Object.keys(buttons).forEach(function (k) {
        buttons[k].title = t(k === current ? 'help.clock' : 'view.' + k) + ' (' + KEYS[k] + ')';
      });
    }

    function open(name) {
      if (name === current) return;
      if (current !== 'clock') panels[current].close();
      current = name;
      root.classList.toggle('in-mode', name !== 'clock');
      Object.keys(buttons).forEach(function (k) {
        buttons[k].setAttribute('aria-pressed', String(k === name));
      });
      tips();
      if (name !== 'clock') {
        opts.beforeOpen();
        panels[name].open();
      }
    }

    // A panel closed itself (Esc): the clock comes back.
    function closed(name) {
      if (current !== name) return;
      current = 'clock';
      root.classList.remove('in-mode');
      Object.keys(buttons).forEach(function (k) {
        buttons[k].setAttribute('aria-pressed', 'false');
      });
      tips();
    }

    // Every key of the window and the page, in groups (keyhelp.js), with the views' own keys.
    function keyList() {
      return T.keyHelp.groups(t);
    }

    function openHelp() {
      helpDialog.open();
    }

    function closeHelp() {
      helpDialog.close();
    }

    function relabel() {
      buttons.timers.lastChild.textContent = t('view.timers');
      buttons.stopwatch.lastChild.textContent = t('view.stopwatch');
      buttons.world.lastChild.textContent = t('view.world');
      tips();
      if (help.isOpen()) help.render(keyList());
    }

    // The letter of a key as the US layout names it, so T is T on any layout.
    function letter(ev) {
      var m = /^Key([A-Z])$/.exec(ev.code || '');
      return m ? m[1] : (ev.key || '').toUpperCase();
    }

    function handleKey(ev) {
      if (help.isOpen()) {
        if (ev.key === 'Escape' || ev.key === '?') {
          ev.preventDefault();
          closeHelp();
        } else if (ev.key === 'Tab') T.dom.trapFocus(ev, help.element);
        return true;
      }
      if (current !== 'clock' && panels[current].handleKey(ev)) return true;
      if (ev.ctrlKey || ev.altKey || ev.metaKey || opts.blocked()) return false;
      if (T.dom.isTyping(ev.target)) return false;
      if (ev.key === '?') {
        ev.preventDefault();
        openHelp();
        return true;
      }
      var l = letter(ev);
      var name = null;
      Object.keys(KEYS).forEach(function (k) {
        if (KEYS[k] === l) name = k;
      });
      if (!name || ev.repeat) return false;
      ev.preventDefault();
      open(name === current ? 'clock' : name);
      return true;
    }

    return {
      open: open,
      closed: closed,
      current: function () {
        return current;
      },
      handleKey: handleKey,
      relabel: relabel,
      helpOpen: help.isOpen,
      toggleHelp: function () {
        if (help.isOpen()) closeHelp();
        else openHelp();
      },
      closeHelp: function () {
        if (help.isOpen()) closeHelp();
      },
    };
  }

  T.modes = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

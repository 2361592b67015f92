// The stopwatch's controller: Space, L, R, Ctrl+C and the buttons, the stored state (its start
// time, so it runs on across F5 and a restart), tenths only while it runs in view, and whole
// seconds beside the clock on the clock's own tick while another view is shown.
(function (T) {
  'use strict';

  var SW = T.stopwatchState;

  // opts: doc, stage, t(key, params), storage(), now(), mono(), onOpenChange(open).
  function create(opts) {
    var doc = opts.doc;
    var win = doc.defaultView;
    var t = opts.t;
    var sw = SW.idle();
    var blocked = null;
    var open = false;
    var timer = 0;
    var clock = T.wallClock.create(opts.now(), opts.mono());
    var view = T.stopwatchView.create(doc, opts.stage, t, {
      toggle: function () {
        change(SW.toggle);
      },
      lap: function () {
        change(SW.lap);
      },
      reset: function () {
        change(SW.reset);
      },
      copy: copy,
      chip: function () {
        show(true);
      },
    });

    function storage() {
      try {
        return opts.storage();
      } catch (e) {
        return null;
      }
    }

    function load() {
      var s = storage();
      var text;
      try {
        text = s ? s.getItem(SW.STORAGE_KEY) : null;
      } catch (e) {
        text = null;
      }
      var r = SW.parse(text);
      sw = r.ok ? r.sw : SW.idle();
      blocked = r.ok || r.reason === 'empty' ? null : { reason: r.reason };
    }

    function save() {
      var s = storage();
      if (blocked || !s) return;
      try {
        s.setItem(SW.STORAGE_KEY, SW.serialise(sw));
      } catch (e) {
        /* refused: the stopwatch still runs in this page */
      }
    }

    function change(fn) {
      var now = opts.now();
      sw = SW.shift(sw, clock.observe(now, opts.mono()));
      var before = sw;
      sw = fn(sw, now);
      if (sw === before) return;
      view.say('');
      save();
      draw(now);
      schedule(now);
      if (opts.onRunChange) opts.onRunChange();
    }

    function words() {
      return {
        lap: function (n) {
          return t('stopwatch.lapN', { n: n });
        },
        best: t('stopwatch.best'),
        worst: t('stopwatch.worst'),
      };
    }

    function copy() {
      var text = SW.lapsText(sw, words());
      if (!text) return;
      var done = function () {
        view.say(t('stopwatch.copied'));
      };
      var fallback = function () {
        // Engines without the asynchronous clipboard (or that refuse it to a file: page).
        var area = T.dom.h(doc, 'textarea', { class: 'visually-hidden', 'aria-hidden': 'true' });
        area.value = text;
        doc.body.appendChild(area);
        area.select();
        var ok;
        try {
          ok = doc.execCommand('copy');
        } catch (e) {
          ok = false;
        }
        area.remove();
        view.say(ok ? t('stopwatch.copied') : t('stopwatch.copyFailed'));
        view.focus();
      };
      try {
        if (win.navigator.clipboard && win.navigator.clipboard.writeText) {
          win.navigator.clipboard.writeText(text).then(done, fallback);
          return;
        }
      } catch (e) {
        /* fall back below */
      }
      fallback();
    }

    function iso(ms) {
      return 'PT' + (ms / 1000).toFixed(1) + 'S';
    }

    // Beside the clock while it runs and its view is not the one shown. A stopped one leaves the
    // face: it was stopped in its own view, where its time was read and still is (S); the face
    // keeps to what is still going, as with the timers.
    function chipModel(now) {
      if (open || sw.state !== 'running') return null;
      return { digits: digits(T.duration.clock(SW.elapsed(sw, now))), state: sw.state };
    }

    // The digits in the numbering system the face writes (Arabic-Indic in Arabic, say).
    function digits(text) {
      return T.duration.inDigits(text, T.i18n.numbersLocale());
    }

    function draw(now) {
      view.renderChip(chipModel(now));
      if (!open) return;
      var ms = SW.elapsed(sw, now);
      var tenths = true;
      view.renderDigits(digits(T.duration.clock(ms, { tenths: tenths })), iso(ms));
      view.renderState(sw.state);
      view.renderLaps(
        SW.lapRows(sw)
          .reverse()
          .map(function (r) {
            return {
              n: r.n,
              split: digits(T.duration.clock(r.split, { tenths: true })),
              total: digits(T.duration.clock(r.total, { tenths: true })),
              best: r.best,
              worst: r.worst,
            };
          })
      );
    }

    // Tenths only while it runs in view; nothing at all otherwise.
    function schedule(now) {
      if (timer) win.clearTimeout(timer);
      timer = 0;
      if (!open || sw.state !== 'running') return;
      var ms = SW.elapsed(sw, now);
      timer = win.setTimeout(onTick, 100 - (ms % 100) + 1);
    }

    function onTick() {
      timer = 0;
      var now = opts.now();
      sw = SW.shift(sw, clock.observe(now, opts.mono()));
      view.renderDigits(digits(T.duration.clock(SW.elapsed(sw, now), { tenths: true })), iso(SW.elapsed(sw, now)));
      schedule(now);
    }

    function show(on) {
      if (open === on) return;
      open = on;
      view.show(on);
      var now = opts.now();
      draw(now);
      schedule(now);
      if (opts.onRunChange) opts.onRunChange();
      if (opts.onOpenChange) opts.onOpenChange(on);
      if (on) {
        view.focus();
        if (blocked) view.say(t('stopwatch.storeBroken'));
      }
    }

    // Ctrl+C copies the laps, unless some text is selected: that is copied as anywhere else.
    function copyKey(ev) {
      if (!ev.ctrlKey || ev.altKey || ev.metaKey || ev.shiftKey) return false;
      if (ev.code !== 'KeyC' && (ev.key || '').toLowerCase() !== 'c') return false;
      var sel = win.getSelection ? win.getSelection() : null;
      if ((sel && !sel.isCollapsed && String(sel)) || !sw.laps.length) return false;
      ev.preventDefault();
      if (!ev.repeat) copy();
      return true;
    }

    function handleKey(ev) {
      if (open && copyKey(ev)) return true;
      if (!open || ev.ctrlKey || ev.altKey || ev.metaKey) return false;
      var k = ev.key;
      if (k === 'Escape') {
        ev.preventDefault();
        show(false);
        return true;
      }
      if (ev.repeat) return k === ' ' || k === 'l' || k === 'L';
      if (k === ' ' || k === 'Spacebar') change(SW.toggle);
      else if (k === 'l' || k === 'L') change(SW.lap);
      else if (k === 'r' || k === 'R') change(SW.reset);
      else return false;
      ev.preventDefault();
      return true;
    }

    load();

    return T.panel.create(
      {
        win: win,
        key: SW.STORAGE_KEY,
        show: show,
        isOpen: function () {
          return open;
        },
        view: view,
        load: load,
        draw: draw,
        now: opts.now,
        reloaded: function (now) {
          schedule(now);
          if (opts.onRunChange) opts.onRunChange();
        },
      },
      {
        handleKey: handleKey,
        // Whether it runs beside the clock, where the clock's tick draws its seconds.
        ticking: function () {
          return !open && sw.state === 'running';
        },
        // After each tick of the clock: the whole seconds beside the clock, only while it runs there.
        tick: function (now) {
          if (open || sw.state !== 'running') return;
          sw = SW.shift(sw, clock.observe(now, opts.mono()));
          view.renderChip(chipModel(now));
        },
      }
    );
  }

  T.stopwatch = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

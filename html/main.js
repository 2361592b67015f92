// The clock page's entry: makes the parts and hands them to each other. What the page and the
// program say to each other goes through the program's part (lib/program.js); everything else
// lives in the parts it names.
(function (T) {
  'use strict';

  var program = T.program.create(window);
  // Where the page keeps what it keeps: the program's store, or without it localStorage.
  var pageStorage = T.pageStorage.create({ win: window, program: program });
  var storage = pageStorage.storage;

  // The language: the one chosen in the preferences, else the system's (the engine's
  // navigator.languages follow the program's locale), else English.
  var store = T.prefs.create(storage);
  var prefs = null;
  var system = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language];
  var language = T.i18n.FALLBACK;

  function init() {
    var locale = T.timefmt.localeFor(language === T.i18n.PSEUDO ? 'en' : language, system);
    T.i18n.use(language, locale);
    T.labels.apply(document, T.i18n.t, language, T.i18n.dir(language));
    var face = T.faceView.create(document);
    var el = face.el;
    var layer = document.getElementById('alarms-layer');
    var address = T.address.read(location.search);
    var state = { prefs: prefs, locale: locale, hour12: false, zone: '' };
    state.zone = T.zones.isKnownZone(address.tz) ? address.tz : '';
    state.hour12 = prefs.hour12 === null ? T.timefmt.uses12Hour(state.locale) : prefs.hour12;
    var alarms = null;
    var views = null; // the views beside the clock: timers, stopwatch, world clocks, and their switch
    function now() {
      return Date.now();
    }
    function timeOptions() {
      return { locale: state.locale, hour12: state.hour12 };
    }

    // The next alarm on the face, and when the program must wake the computer.
    var wake = T.wake.create({
      program: program,
      show: function (lines) {
        face.setNextAlarm(lines.line, lines.countdown, lines.holiday);
      },
      reschedule: function () {
        clock.reschedule();
      },
    });

    // The bench asks for the tick lags by defining its probe's settings before the page starts.
    var stats = typeof window.benchProbeConfig === 'undefined' ? null : { lags: [], next: 0 };
    if (stats) program.publishStats(stats);
    var clock = T.clock.create({
      face: face,
      state: state,
      stats: stats,
      isRinging: function () {
        return !!ringer && ringer.isRinging();
      },
      onTick: function (now) {
        ringer.tick(now);
        if (alarms) alarms.tick(now);
        if (views) views.tick(now);
        wake.tick(now);
      },
      // What shows seconds that change besides the clock's own: a running timer, the stopwatch
      // beside the clock, a ring.
      everySecond: function () {
        return (!!views && views.everySecond()) || ringer.isRinging();
      },
      dues: function () {
        return [alarms ? alarms.dueAt() : null, wake.changesAt()];
      },
    });
    // The dialogs: opening one closes the others.
    var sheets = T.sheets.create();
    var pickerView = T.pickerView.create(document);
    var picker = T.picker.create({
      view: pickerView,
      doc: document,
      state: state,
      beforeOpen: sheets.beforeOpen('picker'),
      onChoose: program.timezone,
      chosen: clock.zoneChanged,
    });
    var dimView = T.dimView.create(document);
    var dimming = T.dimming.create({
      view: dimView,
      doc: document,
      beforeOpen: sheets.beforeOpen('dimming'),
      timeOptions: timeOptions,
      settings: function () {
        return prefs.dim;
      },
      onChange: function (settings) {
        prefs.dim = settings;
        store.save(prefs);
        clock.applyDim();
      },
    });
    var languageView = T.languageView.create(document);
    var languageChoice = T.language.create({
      view: languageView,
      doc: document,
      beforeOpen: sheets.beforeOpen('language'),
      chosen: function () {
        return prefs.lang;
      },
      onChoose: function (tag) {
        prefs.lang = tag;
        store.save(prefs);
        // Every view takes its words at the start: start again in the new language.
        location.reload();
      },
    });
    sheets.add('picker', {
      close: picker.close,
      isOpen: picker.isOpen,
      holdsInput: picker.holdsInput,
      element: dialogOf(pickerView),
    });
    sheets.add('dimming', { close: dimming.close, isOpen: dimming.isOpen, element: dialogOf(dimView) });
    sheets.add('language', {
      close: languageChoice.close,
      isOpen: languageChoice.isOpen,
      element: dialogOf(languageView),
    });
    function dialogOf(view) {
      return function () {
        return view.el.dialog;
      };
    }
    var idle = T.idle.create(face.setIdle);

    var toggles = T.faceToggles.create({ face: face, state: state, save: store.save, clock: clock, dimming: dimming });
    dimming.refresh();

    // What rings, alarms and timers alike: made here, so a timer rings without the alarms part.
    var ringer = T.ringer.create({
      doc: document,
      root: layer,
      settings: timeOptions,
      program: program,
      post: program.post,
      now: now,
      onRingingChange: function () {
        clock.applyDim();
        clock.reschedule();
      },
      timers: {
        answer: function (id, how) {
          if (views) views.timers.answer(id, how);
        },
      },
    });
    sheets.holdFocus(ringer.element);

    if (T.alarms) {
      try {
        alarms = T.alarms.create({
          root: layer,
          ringer: ringer,
          program: program,
          post: program.post,
          storage: storage,
          now: now,
          settings: timeOptions,
          onChange: function () {
            wake.alarmsChanged(Date.now());
          },
        });
        sheets.add('alarms', {
          close: alarms.close,
          isOpen: alarms.isOpen,
          holdsInput: alarms.hasUnsavedInput,
          element: function () {
            return layer.querySelector('.alarms-sheet');
          },
        });
      } catch (e) {
        alarms = null;
        if (window.console) console.warn('alarms unavailable:', e);
      }
    }
    wake.watchAlarms(alarms);
    face.setAlarmButton(!!alarms, address.ab);
    views = createViews();
    wake.watchTimers(views.timers);

    // The views beside the clock (timers, stopwatch, world clocks) and the switch between them
    // and the clock, with the key help.
    function createViews() {
      var modes = null;
      function withOpts(name, extra) {
        var o = {
          doc: document,
          stage: el.stage,
          t: T.i18n.t,
          locale: function () {
            return state.locale;
          },
          hour12: function () {
            return state.hour12;
          },
          storage: storage,
          now: now,
          mono: function () {
            return performance.now();
          },
          // A timer or the stopwatch started, stopped, or moved between its view and the clock.
          onRunChange: function () {
            wake.update();
            clock.reschedule();
          },
          onOpenChange: function (open) {
            if (!modes) return;
            if (open) modes.open(name);
            else modes.closed(name);
          },
        };
        Object.keys(extra).forEach(function (k) {
          o[k] = extra[k];
        });
        return o;
      }
      var timers = T.timers.create(
        withOpts('timers', { ring: ringer.startTimer, unring: ringer.stopTimer, preview: ringer.preview })
      );
      var stopwatch = T.stopwatch.create(withOpts('stopwatch', {}));
      var world = T.world.create(withOpts('world', { pick: picker.pickPlace }));
      modes = T.modes.create({
        doc: document,
        t: T.i18n.t,
        controls: el.controls,
        before: el.fullBtn,
        panels: { timers: timers, stopwatch: stopwatch, world: world },
        // The key help is the switch's own: it minds that one itself.
        beforeOpen: function () {
          sheets.closeAll('help');
        },
        blocked: function () {
          return sheets.anyOpen('help') || ringer.isRinging();
        },
      });
      sheets.add('help', { close: modes.closeHelp, isOpen: modes.helpOpen, element: modes.helpElement });
      [modes, timers, stopwatch, world].forEach(function (part) {
        part.relabel();
      });
      return {
        timers: timers,
        modes: modes,
        // A running timer or a stopwatch beside the clock shows seconds that change.
        everySecond: function () {
          return timers.running() || stopwatch.ticking();
        },
        tick: function (now) {
          timers.tick(now);
          stopwatch.tick(now);
          world.tick(now);
        },
      };
    }

    function openAlarms() {
      if (!alarms) return;
      sheets.closeAll('alarms');
      alarms.open();
    }

    // Esc in the program's full screen leaves it, unless the page holds a dialog, which Esc
    // closes first.
    var dialogsChanged = sheets.watch(program.dialog);
    T.dom.onShownChange(document, layer, dialogsChanged);
    window.addEventListener('pagehide', function () {
      dialogsChanged(true);
    });

    var keys = T.keys.create({
      doc: document,
      hasProgram: program.present,
      ringer: ringer,
      alarms: alarms,
      sheets: sheets,
      picker: picker,
      language: languageChoice,
      dialogs: [picker, dimming, languageChoice],
      modes: views.modes,
      idle: idle,
      openAlarms: openAlarms,
      toggleSeconds: toggles.toggleSeconds,
      readOut: readOut,
    });

    // The time and the next alarm in words, when the user asks for them.
    var readOutView = T.readOutView.create(document, layer);
    function readOut() {
      var now = Date.now();
      var time = T.timefmt.shortTime(now, timeOptions());
      var lines = alarms ? alarms.faceLines(now) : null;
      readOutView.say(
        lines && lines.line
          ? T.i18n.t('readOut.alarm', { time: time, alarm: lines.line, countdown: lines.countdown })
          : T.i18n.t('readOut.noAlarm', { time: time })
      );
    }

    // What the user was typing when the program reloads the page on its own (the system's zone
    // changed): each part keeps its own for the session, and takes it back after the load.
    var typing = { alarms: alarms, picker: picker, timers: views.timers };
    program.on('keepInput', function () {
      var kept = {};
      Object.keys(typing).forEach(function (name) {
        var input = typing[name] ? typing[name].keepInput() : null;
        if (input) kept[name] = input;
      });
      return T.keptInput.keep(window, kept);
    });
    var kept = T.keptInput.take(window);

    program.on('key', keys.onPageKey);
    program.on('audioState', ringer.audioState);
    program.on('answer', ringer.answer);
    if (alarms) connectAlarms();
    wake.alarmsChanged(Date.now());

    // The alarms and what the program says about the computer, which the alarms view shows.
    function connectAlarms() {
      program.on('alarms', function (list) {
        alarms.receive(list);
        if (kept.alarms) alarms.restoreInput(kept.alarms);
        kept.alarms = null;
        wake.alarmsRead(Date.now());
      });
      program.on('wake', function (state) {
        if (state && typeof state === 'object') alarms.setSystem({ canWake: state.canWake });
      });
      program.on('autostart', function (on) {
        alarms.setSystem({ autostart: on });
      });
      program.on('startClock', function (state) {
        if (!state || typeof state !== 'object') return;
        alarms.setSystem({ startClock: state.on, canStartClock: state.can });
        views.timers.comesBack(state.on === true && state.can === true);
      });
      if (program.getAlarms()) {
        program.getAutostart();
        program.getStartClock();
      } else {
        alarms.receive(null);
        wake.alarmsRead(Date.now());
      }
    }

    el.zoneBtn.addEventListener('click', picker.toggle);
    el.dimBtn.addEventListener('click', dimming.open);
    el.alarmBtn.addEventListener('click', openAlarms);
    el.faceAlarmBtn.addEventListener('click', openAlarms);
    document.getElementById('btn-help').addEventListener('click', function () {
      views.modes.toggleHelp();
    });
    document.addEventListener('keydown', keys.onKeyDown);
    document.addEventListener('mousemove', idle.wake, { passive: true });
    document.addEventListener('mousedown', idle.wake, { passive: true });
    document.addEventListener('focusin', function (ev) {
      if (el.controls.contains(ev.target)) idle.wake();
    });
    // Resize events come at most once a frame already.
    window.addEventListener('resize', clock.resized);
    var fullScreen = T.fullScreen.create({ doc: document, program: program, onChange: face.setFullScreen });
    el.fullBtn.addEventListener('click', fullScreen.toggle);
    el.stage.addEventListener('dblclick', function (ev) {
      ev.preventDefault();
      fullScreen.toggle();
    });
    // Leaving full screen resizes the window under an open dialog: its focus stays inside it.
    window.addEventListener('resize', sheets.keepFocus);
    // Timers stall while the page is hidden or the machine sleeps: catch up at once on return.
    document.addEventListener('visibilitychange', function () {
      if (!document.hidden) clock.refresh();
    });
    window.addEventListener('focus', clock.refresh);
    window.addEventListener('pageshow', function (ev) {
      if (ev.persisted) clock.refresh();
    });

    clock.render(Date.now());
    face.fit();
    if (document.fonts) {
      if (document.fonts.ready) document.fonts.ready.then(face.fit);
      if (document.fonts.addEventListener) document.fonts.addEventListener('loadingdone', face.fit);
    }
    fullScreen.check();
    face.setReady();
    try {
      performance.mark('tavrin-first-face');
    } catch (e) {
      /* old engines */
    }
    idle.wake();
    clock.start();
    // The program tells of a wake from sleep and of a change of the system clock, which the
    // pending tick does not follow: draw and tick from the new time at once.
    program.on('clockJumped', clock.refresh);

    if (kept.timers) views.timers.restoreInput(kept.timers);
    else if (typeof kept.picker === 'string') picker.restoreInput(kept.picker);
  }

  var waiting = 2;
  function ready() {
    if (--waiting === 0) init();
  }
  pageStorage.open(function () {
    prefs = store.load();
    language = T.i18n.negotiate(system, prefs.lang);
    T.i18n.load(document, language, function (ok) {
      if (!ok) language = T.i18n.FALLBACK;
      ready();
    });
  });
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', ready);
  else ready();
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

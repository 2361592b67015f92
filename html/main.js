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

  // The parts, made by init() in this order.
  var state, face, el, layer, wake, clock, sheets, picker, dimming, languageChoice, idle, toggles, ringer, keys;
  var readOutView, fullScreen;
  var alarms = null;
  var views = null; // the views beside the clock: timers, stopwatch, world clocks, and their switch

  function init() {
    var locale = T.timefmt.localeFor(language === T.i18n.PSEUDO ? 'en' : language, system);
    T.i18n.use(language, locale);
    T.labels.apply(document, T.i18n.t, language, T.i18n.dir(language));
    var address = T.address.read(location.search);
    state = { prefs: prefs, locale: locale, hour12: false, zone: '' };
    state.zone = T.zones.isKnownZone(address.tz) ? address.tz : '';
    state.hour12 = prefs.hour12 === null ? T.timefmt.uses12Hour(state.locale) : prefs.hour12;
    face = T.faceView.create(document);
    el = face.el;
    layer = document.getElementById('alarms-layer');

    // The next alarm on the face, and when the program must wake the computer.
    wake = T.wake.create({
      program: program,
      show: function (lines) {
        face.setNextAlarm(lines.line, lines.countdown, lines.holiday);
      },
      reschedule: function () {
        clock.reschedule();
      },
    });
    clock = createClock();
    // The dialogs: each opens and closes through the sheets, and opening one closes the others.
    sheets = T.sheets.create();
    createDialogs();
    idle = T.idle.create(face.setIdle);
    toggles = T.faceToggles.create({ face: face, state: state, save: store.save, clock: clock, dimming: dimming });
    dimming.refresh();
    ringer = createRinger();
    alarms = createAlarms();
    wake.watchAlarms(alarms);
    face.setAlarmButton(!!alarms, address.ab);
    views = createViews();
    wake.watchTimers(views.timers);
    keys = createKeys();
    readOutView = T.readOutView.create(document, layer);

    var kept = keepInput();
    listenToProgram(kept);
    listenToPage();
    start(kept);
  }

  function now() {
    return Date.now();
  }
  function timeOptions() {
    return { locale: state.locale, hour12: state.hour12 };
  }

  function createClock() {
    // The bench asks for the tick lags by defining its probe's settings before the page starts.
    var stats = typeof window.benchProbeConfig === 'undefined' ? null : { lags: [], next: 0 };
    if (stats) program.publishStats(stats);
    return T.clock.create({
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
  }

  function createDialogs() {
    picker = T.picker.create({
      view: T.pickerView.create(document),
      doc: document,
      state: state,
      sheets: sheets,
      onChoose: program.timezone,
      chosen: clock.zoneChanged,
    });
    dimming = T.dimming.create({
      view: T.dimView.create(document),
      doc: document,
      sheets: sheets,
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
    languageChoice = T.language.create({
      view: T.languageView.create(document),
      doc: document,
      sheets: sheets,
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
  }

  // What rings, alarms and timers alike: made apart from the alarms, so a timer rings without them.
  function createRinger() {
    var made = T.ringer.create({
      doc: document,
      root: layer,
      settings: timeOptions,
      program: program,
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
    sheets.holdFocus(made.element);
    return made;
  }

  function createAlarms() {
    if (!T.alarms) return null;
    try {
      var made = T.alarms.create({
        root: layer,
        ringer: ringer,
        program: program,
        storage: storage,
        sheets: sheets,
        now: now,
        settings: timeOptions,
        onChange: function () {
          wake.alarmsChanged(Date.now());
        },
      });
      sheets.add('alarms', {
        close: made.close,
        isOpen: made.isOpen,
        holdsInput: made.hasUnsavedInput,
        element: function () {
          return layer.querySelector('.alarms-sheet');
        },
      });
      return made;
    } catch (e) {
      if (window.console) console.warn('alarms unavailable:', e);
      return null;
    }
  }

  function openAlarms() {
    if (alarms) alarms.open();
  }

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
      sheets: sheets,
      // The key help is the switch's own: it minds that one itself.
      beforeOpen: function () {
        sheets.closeAll('help');
      },
      blocked: function () {
        return sheets.anyOpen('help') || ringer.isRinging();
      },
    });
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

  function createKeys() {
    return T.keys.create({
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
  }

  // The time and the next alarm in words, when the user asks for them.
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
  // changed): each part keeps its own for the session. Returns what the last page kept.
  function keepInput() {
    var typing = { alarms: alarms, picker: picker, timers: views.timers };
    program.on('keepInput', function () {
      var kept = {};
      Object.keys(typing).forEach(function (name) {
        var input = typing[name] ? typing[name].keepInput() : null;
        if (input) kept[name] = input;
      });
      return T.keptInput.keep(window, kept);
    });
    return T.keptInput.take(window);
  }

  // What the program calls in the page, and what the page asks of it at the start.
  function listenToProgram(kept) {
    program.on('key', keys.onPageKey);
    program.on('audioState', ringer.audioState);
    program.on('answer', ringer.answer);
    // A wake from sleep or a change of the system clock, which the pending tick does not follow:
    // draw and tick from the new time at once.
    program.on('clockJumped', clock.refresh);
    // Esc in the program's full screen leaves it, unless the page holds a dialog, which Esc
    // closes first.
    var dialogsChanged = sheets.watch(program.dialog);
    T.dom.onShownChange(document, layer, dialogsChanged);
    window.addEventListener('pagehide', function () {
      dialogsChanged(true);
    });
    if (!alarms) return;
    // The alarms, and what the program says about the computer, which the alarms view shows.
    program.on('alarms', function (list) {
      alarms.receive(list);
      if (kept.alarms) alarms.restoreInput(kept.alarms);
      kept.alarms = null;
      wake.alarmsRead(Date.now());
    });
    program.on('wake', function (answer) {
      if (answer && typeof answer === 'object') alarms.setSystem({ canWake: answer.canWake });
    });
    program.on('autostart', function (on) {
      alarms.setSystem({ autostart: on });
    });
    program.on('startClock', function (answer) {
      if (!answer || typeof answer !== 'object') return;
      alarms.setSystem({ startClock: answer.on, canStartClock: answer.can });
      views.timers.comesBack(answer.on === true && answer.can === true);
    });
    if (program.getAlarms()) {
      program.getAutostart();
      program.getStartClock();
    } else {
      alarms.receive(null);
      wake.alarmsRead(Date.now());
    }
  }

  // The controls' buttons that open something, the keys, the mouse, and the window.
  function listenToPage() {
    el.zoneBtn.addEventListener('click', picker.toggle);
    el.dimBtn.addEventListener('click', dimming.open);
    el.alarmBtn.addEventListener('click', openAlarms);
    el.faceAlarmBtn.addEventListener('click', openAlarms);
    document.getElementById('btn-help').addEventListener('click', function () {
      views.modes.toggleHelp();
    });
    document.addEventListener('keydown', keys.onKeyDown);
    idle.listen(document, el.controls);
    clock.listen(window);
    fullScreen = T.fullScreen.create({ doc: document, program: program, onChange: face.setFullScreen });
    el.fullBtn.addEventListener('click', fullScreen.toggle);
    el.stage.addEventListener('dblclick', function (ev) {
      ev.preventDefault();
      fullScreen.toggle();
    });
    // Leaving full screen resizes the window under an open dialog: its focus stays inside it.
    window.addEventListener('resize', sheets.keepFocus);
  }

  // The first face, as soon as it can be drawn, then the ticks; what was typed before a reload
  // comes back last.
  function start(kept) {
    wake.alarmsChanged(Date.now());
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

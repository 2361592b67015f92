// The clock page's entry: wires the parts together and is the only script that touches the
// program's side (window.tavrin) and sets the window.tavrin* functions the program and the
// bench call. Everything else lives in the parts it names.
(function (T) {
  'use strict';

  function hasProgram() {
    return !!(window.tavrin && typeof window.tavrin.postMessage === 'function');
  }
  function post(text) {
    if (!hasProgram()) return false;
    try {
      window.tavrin.postMessage(text);
      return true;
    } catch (e) {
      return false;
    }
  }

  function toggleFullScreen() {
    if (post('fullscreen')) return;
    try {
      var doc = document;
      if (doc.fullscreenElement) doc.exitFullscreen().catch(function () {});
      else if (doc.documentElement.requestFullscreen) doc.documentElement.requestFullscreen().catch(function () {});
    } catch (e) {
      /* no full screen here */
    }
  }

  // Where the page keeps what it keeps: the program's store, or without it localStorage.
  var programStore = T.programStore.create({ win: window, hasProgram: hasProgram, post: post });
  var storage = programStore.storage;

  // The language: the one chosen in the preferences, else the system's (the engine's
  // navigator.languages follow the program's locale), else English.
  var store = T.prefs.create(storage);
  var prefs = null;
  var system = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language];
  var language = T.i18n.FALLBACK;

  // The chosen catalogue is one more classic script; English, loaded with the page, stands in
  // for it if it cannot be read.
  function loadCatalogue(tag, done) {
    if (T.i18n.catalogs[tag] || tag === T.i18n.PSEUDO) {
      done(true);
      return;
    }
    var script = document.createElement('script');
    script.src = 'i18n/' + tag + '.js';
    script.onload = function () {
      done(!!T.i18n.catalogs[tag]);
    };
    script.onerror = function () {
      done(false);
    };
    document.head.appendChild(script);
  }

  function init() {
    var locale = T.timefmt.localeFor(language === T.i18n.PSEUDO ? 'en' : language, system);
    T.i18n.use(language, locale);
    T.labels.apply(document, T.i18n.t, language, T.i18n.dir(language));
    var face = T.faceView.create(document);
    var el = face.el;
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

    // The bench asks for the tick lags by defining its probe's settings before the page starts.
    var stats = typeof window.benchProbeConfig === 'undefined' ? null : { lags: [], next: 0 };
    if (stats) window.tavrinStats = stats;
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
        var changed = nextAlarmChange !== null && now >= nextAlarmChange;
        if (Math.floor(now / 60000) !== nextAlarmMinute || changed) showNextAlarm(now);
        updateWake();
      },
      // What shows seconds that change besides the clock's own: a running timer, the stopwatch
      // beside the clock, a ring.
      everySecond: function () {
        return (!!views && views.everySecond()) || ringer.isRinging();
      },
      dues: function () {
        return [alarms ? alarms.dueAt() : null, nextAlarmChange];
      },
    });

    // The dialogs: opening one closes the others.
    var sheets = T.sheets.create();
    var picker = T.picker.create({
      view: T.pickerView.create(document),
      doc: document,
      state: state,
      beforeOpen: sheets.beforeOpen('picker'),
      onChoose: function (zone) {
        state.zone = zone;
        post('timezone:' + zone);
        // A reload (F5) keeps the choice: the program reloads the address the page now shows.
        try {
          history.replaceState(null, '', location.pathname + T.address.withZone(location.search, zone) + location.hash);
        } catch (e) {
          /* file: pages may refuse */
        }
        clock.zoneChanged();
      },
    });
    var dimming = T.dimming.create({
      view: T.dimView.create(document),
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
    var languageChoice = T.language.create({
      view: T.languageView.create(document),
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
    sheets.add('picker', picker);
    sheets.add('dimming', dimming);
    sheets.add('language', languageChoice);
    var idle = T.idle.create(face.setIdle);

    // The program's full screen covers the screen; a browser's is the Fullscreen API's.
    function isFullScreen() {
      if (document.fullscreenElement) return true;
      return hasProgram() && window.innerWidth >= screen.width && window.innerHeight >= screen.height;
    }

    face.setHour12(state.hour12);
    face.setFace(prefs.analog);
    face.setSeconds(prefs.seconds);
    dimming.refresh();

    // Stands in for the page's program module for now: the calls the alarms and the ringer make.
    var program = {
      saveAlarms: function (text) {
        return post('alarms:' + text);
      },
      setAutostart: function (on) {
        return post('autostart:' + (on ? '1' : '0'));
      },
      setStartClock: function (on) {
        return post('startclock:' + (on ? '1' : '0'));
      },
      ring: function () {
        return post('alarm');
      },
      ringNotice: function (info) {
        return post(T.wake.ringMessage(info));
      },
    };

    // What rings, alarms and timers alike: made here, so a timer rings without the alarms part.
    var ringer = T.ringer.create({
      doc: document,
      root: document.getElementById('alarms-layer'),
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

    if (T.alarms) {
      try {
        alarms = T.alarms.create({
          root: document.getElementById('alarms-layer'),
          ringer: ringer,
          program: program,
          storage: storage,
          sheets: sheets,
          now: now,
          settings: timeOptions,
          onChange: function () {
            showNextAlarm(Date.now());
          },
        });
        sheets.add('alarms', { close: alarms.close, isOpen: alarms.isOpen, holdsInput: alarms.hasUnsavedInput });
      } catch (e) {
        alarms = null;
        if (window.console) console.warn('alarms unavailable:', e);
      }
    }
    face.setAlarmButton(!!alarms, address.ab);
    views = createViews();

    // The views beside the clock (timers, stopwatch, world clocks) and the switch between them
    // and the clock, with the key help.
    function createViews() {
      var common = {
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
          updateWake();
          clock.reschedule();
        },
      };
      var modes = null;
      function withOpts(name, extra) {
        var o = {
          onOpenChange: function (open) {
            if (!modes) return;
            if (open) modes.open(name);
            else modes.closed(name);
          },
        };
        [common, extra].forEach(function (from) {
          Object.keys(from).forEach(function (k) {
            o[k] = from[k];
          });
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
      sheets.add('help', { close: modes.closeHelp, isOpen: modes.helpOpen });
      [modes, timers, stopwatch, world].forEach(function (part) {
        part.relabel();
      });

      // Another page on the same localStorage changed what is stored: follow it.
      window.addEventListener('storage', function (ev) {
        if (ev.key === T.timerList.STORAGE_KEY) timers.reload();
        else if (ev.key === T.stopwatchState.STORAGE_KEY) stopwatch.reload();
        else if (ev.key === T.worldClocks.STORAGE_KEY) world.reload();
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

    // The next alarm on the face whenever one is set: worked out once a minute and whenever the
    // alarms change; the face writes it only when its text changes.
    var nextAlarmMinute = -1;
    var nextAlarmChange = null;
    function showNextAlarm(now) {
      nextAlarmMinute = Math.floor(now / 60000);
      var lines = alarms ? alarms.faceLines(now) : { line: '', countdown: '', holiday: '', changes: null };
      nextAlarmChange = lines.changes;
      face.setNextAlarm(lines.line, lines.countdown, lines.holiday);
      var next = alarms ? alarms.next(now) : null;
      alarmWake = next ? next.at : null;
      updateWake();
      clock.reschedule();
    }

    // The program wakes the computer for the next alarm, snooze or end of a running timer; it is
    // told once the alarms are read, and whenever that instant changes (the timers' at each tick).
    var wake = T.wake.create(post);
    var alarmWake = null;
    var alarmsRead = !alarms;
    function updateWake() {
      if (!alarmsRead || !views) return;
      wake.update(T.wake.earliest([alarmWake, views.timers.nextEnd()]));
    }

    function openAlarms() {
      if (!alarms) return;
      sheets.closeAll('alarms');
      alarms.open();
    }

    // Esc in the program's full screen leaves it, unless the page holds a dialog, which Esc
    // closes first.
    var dialogsChanged = sheets.watch(function (open) {
      post(open ? 'dialog:1' : 'dialog:0');
    });
    T.dom.onShownChange(document, document.getElementById('alarms-layer'), dialogsChanged);
    window.addEventListener('pagehide', function () {
      dialogsChanged(true);
    });

    var keys = T.keys.create({
      doc: document,
      hasProgram: hasProgram,
      ringer: ringer,
      alarms: alarms,
      sheets: sheets,
      picker: picker,
      language: languageChoice,
      dialogs: [picker, dimming, languageChoice],
      modes: views.modes,
      idle: idle,
      openAlarms: openAlarms,
      toggleSeconds: toggleSeconds,
      readOut: readOut,
    });

    // The time and the next alarm in words, when the user asks for them.
    var readOutView = T.readOutView.create(document, document.getElementById('alarms-layer'));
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
    // changed): kept for the session and put back after the load, then forgotten.
    window.tavrinKeepInput = function () {
      var kept = {};
      var draft = alarms ? alarms.keepInput() : null;
      if (draft) kept.alarms = draft;
      if (picker.holdsInput()) kept.picker = picker.searchText();
      if (views.modes.current() === 'timers') {
        var typed = T.dom.fieldValues(document.getElementById('timers-view'));
        if (
          Object.keys(typed).some(function (k) {
            return typed[k] !== '' && typeof typed[k] === 'string';
          })
        )
          kept.timers = typed;
      }
      return T.keptInput.keep(window, kept);
    };
    var kept = T.keptInput.take(window);

    window.tavrinKey = keys.onPageKey;
    window.tavrinAudioState = ringer.audioState;
    // The notification's Stop and Snooze.
    window.tavrinAnswer = ringer.answer;
    if (alarms) {
      window.tavrinAlarms = function (list) {
        alarms.receive(list);
        if (kept.alarms) alarms.restoreInput(kept.alarms);
        kept.alarms = null;
        alarmsRead = true;
        showNextAlarm(Date.now());
      };
      // The program's answers about the computer.
      window.tavrinWake = function (state) {
        if (state && typeof state === 'object') alarms.setSystem({ canWake: state.canWake });
      };
      window.tavrinAutostart = function (on) {
        alarms.setSystem({ autostart: on });
      };
      window.tavrinStartClock = function (state) {
        if (!state || typeof state !== 'object') return;
        alarms.setSystem({ startClock: state.on, canStartClock: state.can });
        views.timers.comesBack(state.on === true && state.can === true);
      };
      if (post('getalarms')) {
        post('getautostart');
        post('getstartclock');
      } else {
        alarms.receive(null);
        alarmsRead = true;
      }
    }
    showNextAlarm(Date.now());

    el.hour24.addEventListener('click', function () {
      prefs.hour12 = !state.hour12;
      store.save(prefs);
      state.hour12 = prefs.hour12;
      face.setHour12(state.hour12);
      dimming.refresh();
      clock.redraw();
    });
    el.analogBtn.addEventListener('click', function () {
      prefs.analog = !prefs.analog;
      store.save(prefs);
      face.setFace(prefs.analog);
      clock.redraw();
    });
    function toggleSeconds() {
      prefs.seconds = !prefs.seconds;
      store.save(prefs);
      face.setSeconds(prefs.seconds);
      clock.redraw();
    }
    el.secondsBtn.addEventListener('click', toggleSeconds);
    el.zoneBtn.addEventListener('click', picker.toggle);
    el.dimBtn.addEventListener('click', dimming.open);
    el.fullBtn.addEventListener('click', toggleFullScreen);
    el.alarmBtn.addEventListener('click', openAlarms);
    el.faceAlarmBtn.addEventListener('click', openAlarms);
    document.getElementById('btn-help').addEventListener('click', function () {
      views.modes.toggleHelp();
    });
    el.stage.addEventListener('dblclick', function (ev) {
      ev.preventDefault();
      toggleFullScreen();
    });

    document.addEventListener('keydown', keys.onKeyDown);
    document.addEventListener('mousemove', idle.wake, { passive: true });
    document.addEventListener('mousedown', idle.wake, { passive: true });
    document.addEventListener('focusin', function (ev) {
      if (el.controls.contains(ev.target)) idle.wake();
    });
    // Resize events come at most once a frame already.
    window.addEventListener('resize', clock.resized);
    // Leaving full screen resizes the window under an open dialog: its focus stays inside it.
    function fullScreenChanged() {
      face.setFullScreen(isFullScreen());
    }
    document.addEventListener('fullscreenchange', fullScreenChanged);
    window.addEventListener('resize', function () {
      fullScreenChanged();
      var open = document.querySelector('.alarm-ringing, .alarms-sheet, .sheet:not([hidden])');
      if (open) T.dom.keepFocusIn(open);
    });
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
    fullScreenChanged();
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
    window.tavrinClockJumped = clock.refresh;

    if (kept.timers) {
      views.modes.open('timers');
      T.dom.fillFields(document.getElementById('timers-view'), kept.timers);
    } else if (typeof kept.picker === 'string') {
      picker.restoreSearch(kept.picker);
    }
  }

  var waiting = 2;
  function ready() {
    if (--waiting === 0) init();
  }
  programStore.open(function () {
    prefs = store.load();
    language = T.i18n.negotiate(system, prefs.lang);
    loadCatalogue(language, function (ok) {
      if (!ok) language = T.i18n.FALLBACK;
      ready();
    });
  });
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', ready);
  else ready();
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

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

  // Where the page keeps its preferences, timers, stopwatch and world clocks: in the program's
  // store, which is this clock folder's tavrin.ini, once the program has handed it over; without
  // the program (a browser) in the engine's localStorage.
  var pageStorage = null;
  function storage() {
    return pageStorage || window.localStorage;
  }
  // Only a program that knows no "getstore" leaves it unanswered; a start on a busy machine must
  // not fall back to the storage that every copy of the program shares.
  var STORE_WAIT_MS = 5000;
  // Where the page keeps unsaved input over a reload the program starts (tavrinKeepInput).
  var KEPT_INPUT = 'tavrin.keptInput';
  function openStore(done) {
    if (!hasProgram()) {
      done();
      return;
    }
    var finished = false;
    var fallback = setTimeout(finish, STORE_WAIT_MS);
    function finish(text) {
      if (finished) return;
      finished = true;
      clearTimeout(fallback);
      var entries = text === undefined ? null : T.pageStore.parse(text);
      if (entries) {
        pageStorage = T.pageStore.create(entries, post);
        var shared = null;
        try {
          shared = window.localStorage;
        } catch (e) {
          /* no shared storage to take anything over from */
        }
        T.pageStore.takeOver(pageStorage, shared);
      }
      done();
    }
    window.tavrinStore = function (text) {
      finish(String(text));
    };
    if (!post('getstore')) finish();
  }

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
    var panels = null; // the views beside the clock: timers, stopwatch, world clocks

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
        return !!alarms && alarms.isRinging();
      },
      onTick: function (now) {
        if (alarms) alarms.tick(now);
        if (panels) panels.tick(now);
        var changed = nextAlarmChange !== null && now >= nextAlarmChange;
        if (Math.floor(now / 60000) !== nextAlarmMinute || changed) showNextAlarm(now);
        updateWake();
      },
      everySecond: function () {
        return (!!panels && panels.everySecond()) || (!!alarms && alarms.isRinging());
      },
      dues: function () {
        return [alarms ? alarms.dueAt() : null, nextAlarmChange];
      },
    });

    var dimView = T.dimView.create(document);
    var picker = T.picker.create({
      view: T.pickerView.create(document),
      doc: document,
      state: state,
      beforeOpen: function () {
        dimming.close();
        languageChoice.close();
        closeHelp();
      },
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
      view: dimView,
      doc: document,
      beforeOpen: function () {
        picker.close();
        languageChoice.close();
        closeHelp();
      },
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
      beforeOpen: function () {
        picker.close();
        dimming.close();
        closeHelp();
      },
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
    var idle = T.idle.create(face.setIdle);
    function dialogOpen() {
      return (
        picker.isOpen() ||
        dimming.isOpen() ||
        languageChoice.isOpen() ||
        (!!alarms && (alarms.isOpen() || alarms.isRinging()))
      );
    }
    // The key help belongs to the views' switch; other dialogs close it as they open.
    function closeHelp() {
      if (panels) panels.modes.closeHelp();
    }

    // The program's full screen covers the screen; a browser's is the Fullscreen API's.
    function isFullScreen() {
      if (document.fullscreenElement) return true;
      return hasProgram() && window.innerWidth >= screen.width && window.innerHeight >= screen.height;
    }

    face.setHour12(state.hour12);
    face.setFace(prefs.analog);
    face.setSeconds(prefs.seconds);
    dimming.refresh();

    if (T.alarms) {
      try {
        alarms = T.alarms.create({
          root: document.getElementById('alarms-layer'),
          post: post,
          storage: storage,
          now: function () {
            return Date.now();
          },
          settings: function () {
            return { locale: state.locale, hour12: state.hour12 };
          },
          onRingingChange: function () {
            clock.applyDim();
            clock.reschedule();
          },
          onChange: function () {
            showNextAlarm(Date.now());
          },
          timers: {
            answer: function (id, how) {
              if (panels) panels.timers.answer(id, how);
            },
          },
        });
      } catch (e) {
        alarms = null;
        if (window.console) console.warn('alarms unavailable:', e);
      }
    }
    face.setAlarmButton(!!alarms, address.ab);
    panels = T.panels.create({
      doc: document,
      stage: el.stage,
      controls: el.controls,
      before: el.fullBtn,
      state: state,
      post: post,
      storage: storage,
      alarms: function () {
        return alarms;
      },
      picker: picker,
      closeOthers: function () {
        picker.close();
        dimming.close();
        languageChoice.close();
        if (alarms && alarms.isOpen()) alarms.close();
      },
      blocked: dialogOpen,
      onRunChange: function () {
        updateWake();
        clock.reschedule();
      },
    });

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
      if (!alarmsRead || !panels) return;
      wake.update(T.wake.earliest([alarmWake, panels.timers.nextEnd()]));
    }

    function openAlarms() {
      if (!alarms) return;
      picker.close();
      dimming.close();
      languageChoice.close();
      closeHelp();
      alarms.open();
    }

    // A shortcut typed in a text field, or over a dialog that holds unsaved input, belongs to the
    // field (Ctrl+A selects its text): the page ignores it, though the program calls tavrinKey too.
    // The picker's own key still closes it from its empty search field.
    function shortcutBlocked(name) {
      if ((alarms && alarms.hasUnsavedInput()) || picker.holdsInput()) return true;
      if (!T.dom.isTextField(document.activeElement)) return false;
      return !(name === 'timezone' && picker.isOpen());
    }

    function onPageKey(name) {
      if (shortcutBlocked(name)) return;
      if (name === 'alarms') openAlarms();
      else if (name === 'timezone') {
        if (alarms && alarms.isRinging()) return;
        if (picker.isOpen()) {
          picker.close();
          return;
        }
        if (alarms && alarms.isOpen()) alarms.close();
        picker.open();
      }
    }

    function onKeyDown(ev) {
      // F2, a key with the same name in every script, opens the Language list from any view: the
      // way back from a language whose script this computer cannot draw.
      if (ev.key === 'F2' && !ev.ctrlKey && !ev.altKey && !ev.metaKey && !ev.shiftKey) {
        ev.preventDefault();
        if (alarms && (alarms.isRinging() || alarms.hasUnsavedInput())) return;
        if (alarms && alarms.isOpen()) alarms.close();
        languageChoice.toggle();
        return;
      }
      if (alarms && alarms.handleKey(ev)) return;
      var ctrlOnly = ev.ctrlKey && !ev.shiftKey && !ev.altKey && !ev.metaKey;
      var letter = (ev.key || '').toLowerCase();
      if (ctrlOnly && (letter === 'a' || letter === 't')) {
        var name = letter === 'a' ? 'alarms' : 'timezone';
        if (shortcutBlocked(name) && T.dom.isTextField(ev.target)) return;
        // The program calls tavrinKey for these; acting on the key too would do it twice.
        ev.preventDefault();
        if (!hasProgram()) onPageKey(name);
        return;
      }
      if (picker.handleKey(ev) || dimming.handleKey(ev) || languageChoice.handleKey(ev)) return;
      if (panels.handleKey(ev)) return;
      if (ev.key === ':' && !ev.ctrlKey && !ev.altKey && !ev.metaKey && !T.dom.isTyping(ev.target) && !dialogOpen()) {
        ev.preventDefault();
        if (!ev.repeat) toggleSeconds();
        return;
      }
      if (ev.key === 'Tab' || ev.key === ' ' || ev.key === 'Enter') idle.wake();
    }

    // What the user was typing when the program reloads the page on its own (the system's zone
    // changed): kept for the session and put back after the load, then forgotten.
    window.tavrinKeepInput = function () {
      var kept = {};
      var draft = alarms ? alarms.keepInput() : null;
      if (draft) kept.alarms = draft;
      if (picker.holdsInput()) kept.picker = picker.searchText();
      if (panels.modes.current() === 'timers') {
        var typed = T.dom.fieldValues(document.getElementById('timers-view'));
        if (
          Object.keys(typed).some(function (k) {
            return typed[k] !== '' && typeof typed[k] === 'string';
          })
        )
          kept.timers = typed;
      }
      var any = Object.keys(kept).length > 0;
      try {
        if (any) sessionStorage.setItem(KEPT_INPUT, JSON.stringify(kept));
        else sessionStorage.removeItem(KEPT_INPUT);
      } catch (e) {
        return false;
      }
      return any;
    };
    var kept = null;
    try {
      kept = JSON.parse(sessionStorage.getItem(KEPT_INPUT));
      sessionStorage.removeItem(KEPT_INPUT);
    } catch (e) {
      kept = null;
    }
    if (!kept || typeof kept !== 'object') kept = {};

    window.tavrinKey = onPageKey;
    if (alarms) {
      window.tavrinAudioState = alarms.audioState;
      window.tavrinAlarms = function (list) {
        alarms.receive(list);
        if (kept.alarms) alarms.restoreInput(kept.alarms);
        kept.alarms = null;
        alarmsRead = true;
        showNextAlarm(Date.now());
      };
      // The program's answers about the computer, and the notification's Stop and Snooze.
      window.tavrinWake = function (state) {
        if (state && typeof state === 'object') alarms.setSystem({ canWake: state.canWake });
      };
      window.tavrinAutostart = function (on) {
        alarms.setSystem({ autostart: on });
      };
      window.tavrinAnswer = function (how) {
        alarms.answer(how);
      };
      if (post('getalarms')) post('getautostart');
      else {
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
      panels.modes.toggleHelp();
    });
    el.stage.addEventListener('dblclick', function (ev) {
      ev.preventDefault();
      toggleFullScreen();
    });

    document.addEventListener('keydown', onKeyDown);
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

    if (kept.timers) {
      panels.modes.open('timers');
      T.dom.fillFields(document.getElementById('timers-view'), kept.timers);
    } else if (typeof kept.picker === 'string') {
      picker.restoreSearch(kept.picker);
    }
  }

  var waiting = 2;
  function ready() {
    if (--waiting === 0) init();
  }
  openStore(function () {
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

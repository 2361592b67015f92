// The timers' controller: keeps the list (in the page's own storage), carries out what the user
// asks, notices ends (ringing through the same ringing view as alarms) and decides what the
// timers' view shows and when. Nothing ticks for timers unless one runs.
(function (T) {
  'use strict';

  var Tm = T.timerList;
  var L = T.listStore;

  // opts: doc, stage, t(key, params), locale(), hour12(), storage() (localStorage or null),
  // now(), mono() (a clock nobody sets), ring(timer info) and unring(id) (the ringing part),
  // preview(sound) (a few seconds of a tone), onOpenChange(open).
  function create(opts) {
    var doc = opts.doc;
    var win = doc.defaultView;
    var t = opts.t;
    var entries = [];
    var blocked = null; // {reason}: the stored list could not be read and is left alone
    var inView = null;
    var open = false;
    var endTimer = 0;
    var viewTimer = 0;
    var clock = T.wallClock.create(opts.now(), opts.mono());
    var view = T.timerView.create(doc, opts.stage, t, {
      select: function (id) {
        inView = id;
        draw(opts.now());
      },
      start: act(Tm.start),
      pause: act(Tm.pause),
      addMinute: act(Tm.addMinute),
      reset: act(Tm.reset),
      remove: remove,
      preset: function (minutes) {
        add(minutes * Tm.MINUTE, view.nameInput.value);
      },
      submit: function (text, name) {
        var r = T.duration.parse(text);
        if (!r.ok) {
          view.showError(t('timers.error.' + r.error));
          view.durationInput.focus();
          return;
        }
        add(r.ms, name);
      },
      chip: function (id) {
        inView = id;
        show(true);
      },
    });

    var store = T.timerStore.create(opts.storage);
    var text = T.timerText.create({ t: t, locale: opts.locale, hour12: opts.hour12, now: opts.now });
    var label = text.label;
    var stateText = text.stateText;

    function live() {
      return L.live(entries);
    }

    var soundView = T.soundView.create(
      doc,
      'timer',
      {
        t: t,
        lengthText: function (seconds) {
          return text.lengthWords(seconds * 1000);
        },
      },
      {
        preview: function (sound) {
          if (opts.preview) opts.preview(sound);
        },
        change: store.saveSound,
      }
    );
    view.setSound(soundView.element);

    function find(id) {
      var list = live();
      for (var i = 0; i < list.length; i++) if (list[i].id === id) return list[i];
      return null;
    }

    function replace(timer) {
      entries = entries.map(function (e) {
        return e.kept === undefined && e.id === timer.id ? timer : e;
      });
    }

    // --- storage ---
    function load() {
      var r = store.load();
      entries = r.entries;
      blocked = r.blocked;
    }

    function save() {
      if (!blocked) store.save(entries);
    }

    // --- actions ---
    function act(fn) {
      return function (id) {
        var timer = find(id);
        if (!timer) return;
        var now = opts.now();
        var next = fn(timer, now);
        if (timer.state === 'ringing' && next.state !== 'ringing') opts.unring(id);
        replace(next);
        inView = id;
        changed(now);
      };
    }

    function add(ms, name) {
      if (live().length >= Tm.LIMIT) {
        view.showError(t('timers.error.full', { count: Tm.LIMIT }));
        return;
      }
      var now = opts.now();
      var timer = Tm.start(Tm.create(L.newId(entries, Tm.KIND.prefix), ms, name), now);
      entries = entries.concat([timer]);
      inView = timer.id;
      view.clearForm();
      changed(now);
      view.focusItem(inView);
    }

    function remove(id) {
      var timer = find(id);
      if (!timer) return;
      if (timer.state === 'ringing') opts.unring(id);
      var list = live();
      var at = list.indexOf(timer);
      entries = entries.filter(function (e) {
        return e !== timer;
      });
      if (inView === id) {
        var rest = live();
        inView = rest.length ? rest[Math.min(at, rest.length - 1)].id : null;
      }
      changed(opts.now());
      if (inView) view.focusItem(inView);
      else T.dom.offerFocus(view.durationInput);
    }

    function changed(now) {
      save();
      check(now);
      draw(now);
      schedule(now);
      if (opts.onRunChange) opts.onRunChange();
    }

    // --- ends ---
    function check(now) {
      entries = Tm.shift(entries, clock.observe(now, opts.mono()));
      var r = Tm.check(entries, now);
      if (
        r.timers.some(function (x, i) {
          return x !== entries[i];
        })
      ) {
        entries = r.timers;
        save();
      }
      r.rang.forEach(function (id) {
        ring(find(id), now, null);
      });
    }

    // started: when a ring that goes on after a reload began; null for one that begins now.
    function ring(timer, now, started) {
      var name = label(timer);
      var length = T.duration.clock(timer.total, { up: true });
      opts.ring({
        id: timer.id,
        name: name,
        length: length,
        at: timer.endedAt,
        late: (started === null ? now : started) - timer.endedAt,
        words: {
          detail: t('timers.ringing'),
          snooze: t('timers.addMinute'),
          dismiss: t('timers.stop'),
          announce: t('timers.announce', { name: name, duration: length }),
        },
        sound: soundView.read(),
        started: started,
      });
    }

    // After the page (re)loads: the rings that were going on when it went away go on.
    function resumeRings(now) {
      var r = Tm.resumeRings(entries, now, soundView.read().seconds * 1000);
      if (
        r.timers.some(function (x, i) {
          return x !== entries[i];
        })
      ) {
        entries = r.timers;
        save();
      }
      r.rang.forEach(function (x) {
        ring(find(x.id), now, x.started);
      });
    }

    function schedule(now) {
      if (endTimer) win.clearTimeout(endTimer);
      endTimer = 0;
      var next = Tm.nextEnd(live());
      // Wakes for the next end only; a later tick catches up after a stall or a suspend.
      if (next !== null) endTimer = win.setTimeout(onEnd, Math.min(Math.max(0, next - now), 2147483000));
      if (viewTimer) win.clearTimeout(viewTimer);
      viewTimer = 0;
      var timer = open && inView ? find(inView) : null;
      if (timer && timer.state === 'running') {
        // The digits change when a whole second of the timer's own is left, not the clock's.
        var left = Tm.remaining(timer, now);
        viewTimer = win.setTimeout(onViewTick, (left % 1000 || 1000) + 1);
      }
    }

    function onEnd() {
      endTimer = 0;
      var now = opts.now();
      check(now);
      draw(now);
      schedule(now);
    }

    function onViewTick() {
      viewTimer = 0;
      var now = opts.now();
      check(now);
      draw(now);
      schedule(now);
    }

    // --- drawing ---
    function draw(now) {
      var list = live();
      if (inView && !find(inView)) inView = null;
      if (!inView && list.length) {
        var running = list.filter(function (x) {
          return x.state !== 'idle';
        });
        inView = (running[0] || list[list.length - 1]).id;
      }
      if (open) {
        view.renderList(
          list.map(function (x) {
            return {
              id: x.id,
              name: label(x),
              digits: T.duration.clock(Tm.remaining(x, now), { up: true }),
              state: x.state,
              stateText: stateText(x),
              inView: x.id === inView,
            };
          })
        );
        var focus = inView ? find(inView) : null;
        view.renderFocus(
          focus && {
            name: label(focus),
            digits: T.duration.clock(Tm.remaining(focus, now), { up: true }),
            datetime: text.isoDuration(Tm.remaining(focus, now)),
            progress: Tm.progress(focus, now),
            stateText: stateText(focus),
            state: focus.state,
          }
        );
        view.renderChips([]);
      } else {
        // Beside the clock: the timers that run, wait paused or ring.
        view.renderChips(
          list
            .filter(function (x) {
              return x.state === 'running' || x.state === 'paused' || x.state === 'ringing';
            })
            .map(function (x) {
              return {
                id: x.id,
                name: label(x),
                digits: T.duration.clock(Tm.remaining(x, now), { up: true }),
                state: x.state,
              };
            })
        );
      }
    }

    function show(on) {
      if (open === on) {
        if (on) draw(opts.now());
        return;
      }
      open = on;
      view.show(on);
      var now = opts.now();
      draw(now);
      schedule(now);
      if (opts.onOpenChange) opts.onOpenChange(on);
      // A duration is what one comes here to type; the timer in view still takes its keys.
      if (on) T.dom.offerFocus(view.durationInput);
    }

    // Keys while the view is open; true when the key was the view's.
    function handleKey(ev) {
      if (!open || ev.ctrlKey || ev.altKey || ev.metaKey) return false;
      var typing = T.dom.isTyping(ev.target) || (ev.target && ev.target.tagName === 'SELECT');
      if (ev.key === 'Escape') {
        ev.preventDefault();
        show(false);
        return true;
      }
      if (typing) return false;
      var timer = inView ? find(inView) : null;
      var k = ev.key;
      if (k === 'n' || k === 'N') {
        ev.preventDefault();
        view.durationInput.focus();
        return true;
      }
      if (!timer) return false;
      // Space is the timer's, except on one of its buttons, which it presses.
      var onAction = ev.target && ev.target.tagName === 'BUTTON' && ev.target.dataset.act !== 'select';
      if (k === ' ' && !onAction) {
        ev.preventDefault();
        (timer.state === 'running' ? act(Tm.pause) : act(Tm.start))(timer.id);
        return true;
      }
      if (k === '+' || k === '=') act(Tm.addMinute)(timer.id);
      else if (k === 'r' || k === 'R') act(Tm.reset)(timer.id);
      else if (k === 'Delete') remove(timer.id);
      else if (k === 'ArrowDown' || k === 'ArrowUp') {
        var list = live();
        var i = list.indexOf(timer) + (k === 'ArrowDown' ? 1 : -1);
        if (i < 0 || i >= list.length) return true;
        inView = list[i].id;
        draw(opts.now());
        schedule(opts.now());
        view.focusItem(inView);
      } else return false;
      ev.preventDefault();
      return true;
    }

    // The ringing part reports what the user answered: stop, +1 min, or nobody (silence).
    function answer(id, how) {
      var timer = find(id);
      if (!timer || timer.state !== 'ringing') return;
      var now = opts.now();
      replace(how === 'addMinute' ? Tm.addMinute(timer, now) : how === 'silence' ? Tm.silence(timer) : Tm.stop(timer));
      changed(now);
    }

    // Whether the system starts the clock again for a running timer once it is closed.
    var comesBack = false;

    function relabel() {
      view.relabel(text.minuteText, comesBack);
      view.showNotice(blocked ? t('timers.storeBroken') : null);
      draw(opts.now());
    }

    // Called after each tick of the clock: ends that a stall delayed, and the small timers.
    function tick(now) {
      if (!live().length) return;
      check(now);
      draw(now);
      if (!endTimer) schedule(now);
    }

    // Another page of the same program changed the stored list (a second window): follow it.
    function reload() {
      load();
      relabel();
      var now = opts.now();
      check(now);
      draw(now);
      schedule(now);
      if (opts.onRunChange) opts.onRunChange();
    }

    load();
    soundView.write(store.readSound());
    relabel();
    var start = opts.now();
    resumeRings(start);
    check(start);
    draw(start);
    schedule(start);

    // Another page on the same localStorage changed the timers: follow it.
    win.addEventListener('storage', function (ev) {
      if (ev.key === Tm.STORAGE_KEY) reload();
    });

    // What is typed in the open view's fields, kept over a reload the program makes; null for
    // nothing typed.
    function keepInput() {
      if (!open) return null;
      var typed = T.dom.fieldValues(view.element());
      var any = Object.keys(typed).some(function (k) {
        return typed[k] !== '' && typeof typed[k] === 'string';
      });
      return any ? typed : null;
    }

    return {
      open: function () {
        show(true);
      },
      close: function () {
        show(false);
      },
      toggle: function () {
        show(!open);
      },
      isOpen: function () {
        return open;
      },
      handleKey: handleKey,
      answer: answer,
      tick: tick,
      relabel: relabel,
      reload: reload,
      keepInput: keepInput,
      // Opens the view with what was typed before the reload.
      restoreInput: function (typed) {
        show(true);
        T.dom.fillFields(view.element(), typed);
      },
      comesBack: function (on) {
        comesBack = !!on;
        relabel();
      },
      running: function () {
        return Tm.anyRunning(live());
      },
      // When the next running timer ends, or null.
      nextEnd: function () {
        return Tm.nextEnd(live());
      },
    };
  }

  T.timers = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

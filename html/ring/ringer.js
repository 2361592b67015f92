// What rings now, alarms and timers alike: starting and ending a ring, snooze and dismiss, the
// ten-minute limit, the tone and the keys that answer. Made once by main.js and handed to the
// alarms and the timers, so a timer still rings when the alarms part could not start. Draws
// through the ringing view.
(function (T) {
  'use strict';

  var RING_LIMIT = 10 * 60 * 1000;

  // What the ringer asks of the alarms part; until it serves them, no alarm is known here.
  var NO_ALARMS = {
    find: function () {
      return null;
    },
    changed: function () {},
    redraw: function () {},
    sheetOpen: function () {
      return false;
    },
    focusSheet: function () {},
  };

  // opts: doc, root (the layer the ringing view lives in), settings() the clock's {locale, hour12},
  // post(text), now(), onRingingChange(ringing),
  // timers (optional): {answer(id, 'stop' | 'addMinute' | 'silence')}: a timer's end rings here too,
  // with +1 min in the place of snooze and stop in the place of dismiss.
  // The alarms part hands its side over with serveAlarms({find(id), changed() after alarms were
  // changed here, redraw(), sheetOpen(), focusSheet()}).
  function create(opts) {
    var doc = opts.doc;
    var win = doc.defaultView;
    var root = opts.root;
    var clock = opts.now;
    var alarms = NO_ALARMS;
    var text = T.alarmText.create(opts.settings);
    var ringing = []; // {id, label, time, at, late, source, started, timer, kind, timerId}
    var fresh = []; // what began to ring since the last announcement
    var timers = opts.timers || null;
    var ringFocus = null;
    var view = T.ringView.create(doc, root, text, { snooze: snoozeAll, dismiss: dismissAll });
    var tone = T.tonePlayer.create(win, isRinging);

    function isRinging() {
      return ringing.length > 0;
    }

    function soundOf(alarm) {
      return T.tones.settings({ tone: alarm.tone, volume: alarm.volume, seconds: alarm.ring });
    }

    // rings: [{alarm, r}] where r is what the schedule said (r.started: when a resumed ring began).
    function start(rings, now) {
      var first = ringing.length === 0;
      rings.forEach(function (x) {
        put({
          id: x.alarm.id,
          label: x.alarm.label,
          time: x.alarm.time,
          at: x.r.at,
          late: x.r.late,
          source: x.r.source,
          started: typeof x.r.started === 'number' ? x.r.started : now,
          timer: 0,
          sound: soundOf(x.alarm),
        });
      });
      begin(first);
    }

    // Once the list is read after a (re)load: the rings the alarms are marked with go on for the
    // rest of their length; one that ran out meanwhile counts as missed. True when an alarm changed.
    function resume(list, now) {
      var changed = false;
      var rings = [];
      list.forEach(function (a) {
        var r = T.schedule.resumeRing(a, now, soundOf(a).seconds * 1000);
        Object.keys(r.changes).forEach(function (k) {
          a[k] = r.changes[k];
          changed = true;
        });
        if (r.event === 'ring') rings.push({ alarm: a, r: r });
      });
      if (rings.length) start(rings, now);
      return changed;
    }

    // A timer ran out: info {id, name, length (its length as text), at, late,
    // words: {detail, snooze, dismiss} in the user's language, sound: {tone, volume, seconds},
    // started (optional): when a ring that goes on after a reload began}.
    function startTimer(info) {
      var first = ringing.length === 0;
      put({
        id: 'timer:' + info.id,
        kind: 'timer',
        timerId: info.id,
        label: info.name,
        time: null,
        length: info.length,
        words: info.words,
        at: info.at,
        late: info.late,
        source: 'timer',
        started: typeof info.started === 'number' ? info.started : clock(),
        timer: 0,
        sound: T.tones.settings(info.sound),
      });
      begin(first);
    }

    // A ringing timer was reset or deleted in the timers' view.
    function stopTimer(id) {
      var which = ringing.filter(function (g) {
        return g.timerId === id;
      });
      if (which.length) stop(which);
    }

    // How long a ring goes on unanswered: its tone's length (ten minutes unless chosen otherwise).
    function limit(entry) {
      return entry.sound ? entry.sound.seconds * 1000 : RING_LIMIT;
    }

    function put(entry) {
      ringing = ringing.filter(function (g) {
        if (g.id !== entry.id) return true;
        win.clearTimeout(g.timer);
        return false;
      });
      // Also measured from the page's own timer, in case the wall clock is set back meanwhile.
      entry.timer = win.setTimeout(
        function () {
          expire(clock(), entry);
        },
        Math.max(0, limit(entry) - Math.max(0, clock() - entry.started))
      );
      ringing.push(entry);
      fresh.push(entry);
    }

    // The time and label of each alarm that begins to ring; a timer's own words.
    function announcement(entries) {
      var t = T.i18n.t;
      return entries
        .map(function (g) {
          if (g.kind === 'timer') return g.words.announce || g.label;
          var time = text.time(g.time);
          return g.label
            ? t('ring.announce', { time: time, label: g.label })
            : t('ring.announceUntitled', { time: time });
        })
        .join(' ');
    }

    function begin(first) {
      // Before the window is brought forward: the program tells of the ring outside a window
      // that was not in front.
      notify();
      opts.post('alarm');
      if (first) {
        ringFocus = doc.activeElement;
        opts.onRingingChange(true);
        tone.start(ringing[0].sound);
      }
      render();
      view.announce(announcement(fresh));
      fresh = [];
      if (first) view.element().querySelector('.alarm-snooze').focus();
    }

    // Ends the ringing of entries that rang unanswered for their ring's length: they count as missed.
    function expire(now, only) {
      if (!ringing.length) return;
      var stale = ringing.filter(function (g) {
        return g === only || now - g.started >= limit(g);
      });
      if (!stale.length) return;
      stale.forEach(function (g) {
        var a = g.kind === 'timer' ? null : alarms.find(g.id);
        if (a) {
          a.missed = g.at;
          a.ringing = null;
        }
      });
      stop(stale);
      answerTimers(stale, 'silence');
      alarms.changed();
    }

    function stop(which) {
      which.forEach(function (g) {
        win.clearTimeout(g.timer);
      });
      ringing = ringing.filter(function (g) {
        return which.indexOf(g) < 0;
      });
      if (ringing.length) {
        render();
        notify();
        return;
      }
      opts.post(T.wake.ringMessage(null));
      tone.stop();
      view.remove();
      view.announce('');
      opts.onRingingChange(false);
      var back = ringFocus;
      ringFocus = null;
      if (alarms.sheetOpen()) alarms.focusSheet();
      else if (back && back !== doc.body && doc.contains(back)) back.focus();
      else if (doc.activeElement && root.contains(doc.activeElement)) doc.activeElement.blur();
    }

    function snoozeAll() {
      if (!ringing.length) return;
      var now = clock();
      var shown = ringing.slice();
      shown.forEach(function (g) {
        var a = g.kind === 'timer' ? null : alarms.find(g.id);
        if (a) {
          a.snoozeUntil = T.schedule.snooze(a, now).snoozeUntil;
          a.ringing = null;
        }
      });
      stop(shown);
      answerTimers(shown, 'addMinute');
      alarms.changed();
    }

    function dismissAll() {
      if (!ringing.length) return;
      var shown = ringing.slice();
      // Stored, so that a reload does not ring an alarm the user stopped.
      var ofAlarms = shown.filter(function (g) {
        var a = g.kind === 'timer' ? null : alarms.find(g.id);
        if (a && a.ringing) a.ringing = null;
        return !!a;
      });
      stop(shown);
      answerTimers(shown, 'stop');
      if (ofAlarms.length) alarms.changed();
      else alarms.redraw();
    }

    function answerTimers(entries, how) {
      entries.forEach(function (g) {
        if (g.kind === 'timer' && timers) timers.answer(g.timerId, how);
      });
    }

    // What the desktop's notification says: the time and label of what rings, and the words of
    // the buttons that answer it (no snooze when only timers ring).
    function notify() {
      var t = T.i18n.t;
      var one = ringing.length === 1 ? ringing[0] : null;
      var timersOnly = ringing.every(function (g) {
        return g.kind === 'timer';
      });
      function named(g) {
        if (g.kind === 'timer') return g.label;
        return text.time(g.time) + (g.label ? ' \u00b7 ' + g.label : '');
      }
      var title, body;
      if (!one) {
        title = t('ring.count', { count: ringing.length });
        body = ringing.map(named).join(', ');
      } else if (one.kind === 'timer') {
        title = one.label;
        body = one.words.detail + ' \u00b7 ' + one.length;
      } else {
        title = text.time(one.time);
        body = one.label || t('alarms.untitled');
      }
      var snoozeMin = one && !timersOnly ? (alarms.find(one.id) || {}).snooze : null;
      opts.post(
        T.wake.ringMessage({
          title: title,
          body: body,
          stop: timersOnly ? ringing[0].words.dismiss : t('ring.dismiss'),
          snooze: timersOnly ? '' : snoozeMin ? t('ring.snoozeFor', { count: snoozeMin }) : t('ring.snooze'),
        })
      );
    }

    // An answer given outside the page (the notification's buttons), as the page's own buttons give it.
    function answer(how) {
      if (how === 'snooze') snoozeAll();
      else if (how === 'stop') dismissAll();
    }

    function render() {
      var one = ringing.length === 1 ? ringing[0] : null;
      var snoozeMin =
        one && one.kind !== 'timer' ? (alarms.find(one.id) || { snooze: T.alarmList.DEFAULT_SNOOZE }).snooze : null;
      var timersOnly = ringing.every(function (g) {
        return g.kind === 'timer';
      });
      view.render(ringing, snoozeMin, timersOnly ? ringing[0].words : null);
      view.setNow(clock());
    }

    // At each tick: ends what rang for its length, and sets the ringing view's clock.
    function tick(now) {
      expire(now, false);
      if (ringing.length) view.setNow(now);
    }

    // Keys while an alarm rings; true when the key was the ringing view's.
    function handleKey(ev) {
      if (!ringing.length) return false;
      var plain = !ev.ctrlKey && !ev.altKey && !ev.metaKey;
      var k = ev.key;
      if (plain && (k === 's' || k === 'S' || k === ' ' || k === 'Spacebar' || k === 'Enter')) {
        ev.preventDefault();
        // A key held down since before the ring must not answer it.
        if (ev.repeat) return true;
        if (k === 'Enter') dismissAll();
        else snoozeAll();
        return true;
      }
      if (k === 'Tab' && view.element()) {
        T.dom.trapFocus(ev, view.element());
        return true;
      }
      return false;
    }

    doc.addEventListener('pointerdown', tone.userInput, true);
    doc.addEventListener('keydown', tone.userInput, true);

    return {
      start: start,
      resume: resume,
      startTimer: startTimer,
      stopTimer: stopTimer,
      serveAlarms: function (hooks) {
        alarms = hooks;
      },
      tick: tick,
      isRinging: isRinging,
      answer: answer,
      handleKey: handleKey,
      element: view.element,
      audioState: tone.state,
      preview: tone.preview,
    };
  }

  T.ringer = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

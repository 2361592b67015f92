// What rings now, alarms and timers alike: starting and ending a ring, snooze and dismiss, the
// ten-minute limit, the tone and the keys that answer. Made once by main.js and handed to the
// alarms and the timers, so a timer still rings when the alarms part could not start. Draws
// through the ringing view. It tells each ring's owner how it was answered and changes nothing
// of theirs: what an answer does to an alarm or a timer is the owner's to decide.
(function (T) {
  'use strict';

  var RING_LIMIT = 10 * 60 * 1000;

  // What the ringer asks of the alarms part; until it serves them, no alarm is known here.
  var NO_ALARMS = {
    find: function () {
      return null;
    },
    answer: function () {},
    sheetOpen: function () {
      return false;
    },
    focusSheet: function () {},
  };

  // opts: doc, root (the layer the ringing view lives in), settings() the clock's {locale, hour12},
  // program (lib/program.js: ring(), ringNotice(info | null)), now(), onRingingChange(ringing),
  // timers (optional): {answer(id, 'stop' | 'addMinute' | 'silence')}: a timer's end rings here too,
  // with +1 min in the place of snooze and stop in the place of dismiss.
  // The alarms part hands its side over with serveAlarms({find(id) the alarm as it is now (read
  // here, never changed), answer(id, 'snooze' | 'dismiss' | 'missed', at) once its ring ended,
  // sheetOpen(), focusSheet()}).
  function create(opts) {
    var doc = opts.doc;
    var win = doc.defaultView;
    var root = opts.root;
    var clock = opts.now;
    var program = opts.program;
    var alarms = NO_ALARMS;
    var text = T.wallTime.create(opts.settings);
    var ringing = []; // {id, label, time, snooze, at, late, source, started, timer, kind, timerId}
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
          snooze: x.alarm.snooze,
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
      program.ring();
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
      stop(stale);
      answerAll(stale, 'silence', 'missed');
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
      program.ringNotice(null);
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
      var shown = ringing.slice();
      stop(shown);
      answerAll(shown, 'addMinute', 'snooze');
    }

    function dismissAll() {
      if (!ringing.length) return;
      var shown = ringing.slice();
      stop(shown);
      answerAll(shown, 'stop', 'dismiss');
    }

    // Tells the owners of the rings that ended how they ended: the timers first, then the alarms.
    function answerAll(entries, timerHow, alarmHow) {
      entries.forEach(function (g) {
        if (g.kind === 'timer' && timers) timers.answer(g.timerId, timerHow);
      });
      entries.forEach(function (g) {
        if (g.kind !== 'timer') alarms.answer(g.id, alarmHow, g.at);
      });
    }

    // The snooze the one ringing alarm offers: its own as it is now, else the one it rang with.
    function snoozeOf(g) {
      return (alarms.find(g.id) || g).snooze;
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
      var snoozeMin = one && !timersOnly ? snoozeOf(one) : null;
      program.ringNotice({
        title: title,
        body: body,
        stop: timersOnly ? ringing[0].words.dismiss : t('ring.dismiss'),
        snooze: timersOnly ? '' : snoozeMin ? t('ring.snoozeFor', { count: snoozeMin }) : t('ring.snooze'),
      });
    }

    // An answer given outside the page (the notification's buttons), as the page's own buttons give it.
    function answer(how) {
      if (how === 'snooze') snoozeAll();
      else if (how === 'stop') dismissAll();
    }

    function render() {
      var one = ringing.length === 1 ? ringing[0] : null;
      var snoozeMin = one && one.kind !== 'timer' ? snoozeOf(one) : null;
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

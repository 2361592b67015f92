// The ticking clock: when to draw (once a second on the second boundary, or with the seconds
// hidden once a minute on the minute boundary, catching up after a stall) and what the face shows
// at each tick and each new minute. Writes through the face view only.
(function (T) {
  'use strict';

  var LAG_RING = 3600;

  // opts: face (the face view), state ({locale, hour12, zone, prefs}, read at every draw),
  // isRinging(), onTick(now) after each drawing, stats (optional {lags, next}: each tick's
  // lag behind its second is recorded there, for the bench), everySecond() (optional: something
  // beside the face shows seconds, so the clock ticks each second with its own seconds hidden),
  // dues(now) (optional: instants before the next minute at which onTick must run).
  function create(opts) {
    var face = opts.face;
    var state = opts.state;
    var stats = opts.stats || null;
    var onTick = opts.onTick || function () {};
    var fmt = T.timefmt;
    var timer = 0;
    var target = 0;
    var drawn = 0;
    var everySecond =
      opts.everySecond ||
      function () {
        return false;
      };
    var dues =
      opts.dues ||
      function () {
        return [];
      };

    function showSeconds() {
      return state.prefs.seconds !== false;
    }
    function perSecond() {
      return showSeconds() || everySecond();
    }
    var lastMinute = -1;
    var lastDay = '';

    // Everything that changes at most once a minute.
    function renderMinute(now) {
      var f = fmt.fields(now);
      var stamp = fmt.isoMinute(f);
      face.setDateTime(stamp);
      var day = stamp.slice(0, 10);
      if (day !== lastDay) {
        lastDay = day;
        face.renderDate(fmt.dateLine(now, { locale: state.locale }));
      }
      renderZone(now);
      var size = face.size();
      var d = T.screenCare.drift(Math.floor(now / 60000), size.width, size.height);
      face.setDrift(d.x, d.y);
      applyDim(f);
    }

    function renderZone(now) {
      if (!state.zone) {
        face.renderZone(null);
        return;
      }
      var s = T.zones.zoneSummary(now, state.zone, { locale: state.locale, hour12: state.hour12 });
      s.datetime = fmt.isoMinute(fmt.fields(now, state.zone));
      face.renderZone(s);
    }

    // f: the calendar fields of now, when the caller has them.
    function applyDim(f) {
      if (!f || f.hour === undefined) f = fmt.fields(Date.now());
      var dim = state.prefs.dim;
      face.setDim(!opts.isRinging() && dim.on && T.screenCare.isDimTime(f.hour, f.minute, dim.from, dim.until));
    }

    function render(now) {
      var minute = Math.floor(now / 60000);
      if (minute !== lastMinute) {
        lastMinute = minute;
        renderMinute(now);
      }
      // Without seconds the minute hand steps once a minute and the seconds are not written.
      var seconds = showSeconds();
      if (state.prefs.analog) {
        var f = fmt.fields(now);
        var time = fmt.shortTime(now, { locale: state.locale, hour12: state.hour12 });
        var label = T.i18n.t('face.analogTime', { time: time });
        face.renderAnalog(f.hour, f.minute, seconds ? f.second : null, label);
      } else {
        var p = fmt.timeParts(now, { locale: state.locale, hour12: state.hour12 });
        if (!seconds) p.second = null;
        face.renderTime(p);
      }
    }

    // Each tick is timed to the next whole second (or minute) from the wall clock, so the display
    // never drifts the way a fixed interval does.
    function schedule() {
      var now = Date.now();
      drawn = now;
      target = T.ticks.next(now, perSecond(), perSecond() ? [] : dues(now));
      timer = setTimeout(tick, target - now);
    }
    function tick() {
      timer = 0;
      var now = Date.now();
      if (T.ticks.early(now, target, drawn, perSecond())) {
        // Woken a little early: wait for the instant itself.
        timer = setTimeout(tick, target - now);
        return;
      }
      render(now);
      if (stats) {
        stats.lags[stats.next] = Date.now() - Math.floor(now / 1000) * 1000;
        stats.next = (stats.next + 1) % LAG_RING;
      }
      onTick(now);
      schedule();
    }

    // Start ticking after the first face is drawn.
    function start() {
      onTick(Date.now());
      schedule();
    }

    // Draw now and tick from here: at start, and when the page comes back from a stall.
    function refresh() {
      if (timer) clearTimeout(timer);
      timer = 0;
      lastMinute = -1;
      var now = Date.now();
      render(now);
      onTick(now);
      schedule();
    }

    // Tick again from now: what ticks beside the face, or its seconds, came or went.
    function reschedule() {
      if (!timer) return;
      clearTimeout(timer);
      schedule();
    }

    // Everything drawn again, as after a change of face, hours, seconds or size.
    function redraw() {
      lastMinute = -1;
      lastDay = '';
      render(Date.now());
      face.fit();
      reschedule();
    }

    function resized() {
      face.fit();
      lastMinute = -1;
      render(Date.now());
    }

    function zoneChanged() {
      renderZone(Date.now());
      face.fit();
    }

    // The window's size and the page coming back into sight. Timers stall while the page is hidden
    // or the machine sleeps: it catches up at once on return.
    function listen(win) {
      // Resize events come at most once a frame already.
      win.addEventListener('resize', resized);
      win.document.addEventListener('visibilitychange', function () {
        if (!win.document.hidden) refresh();
      });
      win.addEventListener('focus', refresh);
      win.addEventListener('pageshow', function (ev) {
        if (ev.persisted) refresh();
      });
    }

    return {
      listen: listen,
      render: render,
      start: start,
      refresh: refresh,
      redraw: redraw,
      reschedule: reschedule,
      resized: resized,
      zoneChanged: zoneChanged,
      applyDim: applyDim,
    };
  }

  T.clock = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

'use strict';
// The clock page's entry: keeps the time, the preferences and the dialogs, and is the only
// script that talks to the program (window.tavrin, window.tavrinKey, window.tavrinAlarms).

(function () {
  var fmt = TavrinClockFmt;
  var PREFS_KEY = 'tavrin.clock.prefs';
  var IDLE_MS = 3000;
  var LAG_RING = 3600;

  var stats = { lags: [], next: 0 };
  window.tavrinStats = stats;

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

  // localStorage may be missing or refuse (private mode, a file: origin): keep the session's copy.
  var memoryPrefs = null;
  function loadPrefs() {
    var raw = null;
    try { raw = window.localStorage.getItem(PREFS_KEY); } catch (e) { raw = null; }
    var p = null;
    try { p = raw ? JSON.parse(raw) : null; } catch (e) { p = null; }
    if (!p || typeof p !== 'object') p = memoryPrefs || {};
    var dim = p.dim && typeof p.dim === 'object' ? p.dim : {};
    var hour = function (v, d) { return Number.isInteger(v) && v >= 0 && v < 24 ? v : d; };
    return {
      hour12: typeof p.hour12 === 'boolean' ? p.hour12 : null,
      analog: p.analog === true,
      dim: { on: dim.on === true, from: hour(dim.from, 22), until: hour(dim.until, 7) },
    };
  }
  function savePrefs() {
    memoryPrefs = prefs;
    try { window.localStorage.setItem(PREFS_KEY, JSON.stringify(prefs)); } catch (e) { /* kept for the session */ }
  }

  var view;
  var prefs;
  var locale;
  var hour12;
  var zone = '';
  var alarms = null;
  var ringing = false;
  var timer = 0;
  var target = 0;
  var lastMinute = -1;
  var lastDay = '';
  var zones = null;
  var returnFocus = null;

  function pad(n) { return (n < 10 ? '0' : '') + n; }

  // Everything that changes at most once a minute.
  function renderMinute(now) {
    var f = fmt.fields(now);
    var day = f.year + '-' + pad(f.month) + '-' + pad(f.day);
    view.setDateTime(day + 'T' + pad(f.hour) + ':' + pad(f.minute));
    if (day !== lastDay) {
      lastDay = day;
      view.renderDate(fmt.dateLine(now, { locale: locale }));
    }
    renderZone(now);
    var minuteIndex = Math.floor(now / 60000);
    var d = fmt.drift(minuteIndex, document.documentElement.clientWidth, document.documentElement.clientHeight);
    view.setDrift(d.x, d.y);
    applyDim(f.hour);
  }

  function renderZone(now) {
    if (!zone) {
      view.renderZone(null);
      return;
    }
    var s = fmt.zoneSummary(now, zone, { locale: locale, hour12: hour12 });
    var z = fmt.fields(now, zone);
    s.datetime = z.year + '-' + pad(z.month) + '-' + pad(z.day) + 'T' + pad(z.hour) + ':' + pad(z.minute);
    view.renderZone(s);
  }

  function applyDim(hour) {
    if (hour === undefined) hour = new Date(Date.now()).getHours();
    view.setDim(!ringing && prefs.dim.on && fmt.isDimHour(hour, prefs.dim.from, prefs.dim.until));
  }

  function render(now) {
    var minute = Math.floor(now / 60000);
    if (minute !== lastMinute) {
      lastMinute = minute;
      renderMinute(now);
    }
    if (prefs.analog) {
      var f = fmt.fields(now);
      view.renderAnalog(f.hour, f.minute, f.second, 'Analog clock, ' + fmt.shortTime(now, { locale: locale, hour12: hour12 }));
    } else {
      view.renderTime(fmt.timeParts(now, { locale: locale, hour12: hour12 }));
    }
  }

  // Each tick is timed to the next whole second from the wall clock, so the display never
  // drifts the way a fixed interval does.
  function schedule() {
    var now = Date.now();
    target = Math.floor(now / 1000) * 1000 + 1000;
    timer = setTimeout(tick, target - now);
  }
  function tick() {
    timer = 0;
    var now = Date.now();
    if (now < target && now >= target - 1000) {
      // Woken a little early: wait for the boundary itself. (Further back, the clock was set back.)
      timer = setTimeout(tick, target - now);
      return;
    }
    render(now);
    var lag = Date.now() - Math.floor(now / 1000) * 1000;
    stats.lags[stats.next] = lag;
    stats.next = (stats.next + 1) % LAG_RING;
    if (alarms) alarms.tick(now);
    schedule();
  }
  function refresh() {
    if (timer) clearTimeout(timer);
    timer = 0;
    lastMinute = -1;
    var now = Date.now();
    render(now);
    if (alarms) alarms.tick(now);
    schedule();
  }

  function redraw() {
    lastMinute = -1;
    lastDay = '';
    render(Date.now());
    view.fit();
  }

  function setHour12(value) {
    hour12 = value;
    view.setHour12(hour12);
    view.relabelHours(hourLabel);
    redraw();
  }
  function hourLabel(h) {
    return fmt.shortTime(new Date(2000, 0, 1, h, 0).getTime(), { locale: locale, hour12: hour12 });
  }

  function toggleFullScreen() {
    if (post('fullscreen')) return;
    try {
      if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
      else if (document.documentElement.requestFullscreen) document.documentElement.requestFullscreen().catch(function () {});
    } catch (e) { /* no full screen here */ }
  }

  // --- The time zone picker ---
  var describeNow = 0;
  function describe(z) {
    return { place: fmt.placeName(z), region: fmt.regionName(z), offset: fmt.utcLabel(fmt.zoneOffsetMinutes(describeNow, z)) };
  }
  function filterPicker() {
    var list = fmt.filterZones(zones, view.el.search.value);
    view.renderPicker(list, describe, zone);
    var current = list.indexOf(zone);
    view.setActive(view.el.search.value.trim() || current < 0 ? 0 : current);
  }
  function pickerOpen() { return !view.el.picker.hidden; }
  function openPicker() {
    if (pickerOpen()) return;
    closeDimming();
    if (!zones) {
      var engine = [];
      try { engine = Intl.supportedValuesOf('timeZone'); } catch (e) { engine = []; }
      zones = fmt.zoneList(engine);
      if (zone && zones.indexOf(zone) < 0) zones.push(zone);
    }
    returnFocus = document.activeElement;
    describeNow = Date.now();
    view.el.search.value = '';
    view.showPicker(true);
    filterPicker();
    view.el.search.focus();
  }
  function closePicker() {
    if (!pickerOpen()) return;
    view.showPicker(false);
    restoreFocus();
  }
  function restoreFocus() {
    var target = returnFocus;
    returnFocus = null;
    if (target && target !== document.body && document.contains(target)) target.focus();
    else if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur();
  }
  function chooseZone(z) {
    zone = z || '';
    post('timezone:' + zone);
    // A reload (F5) keeps the choice: the program reloads the address the page now shows.
    try { history.replaceState(null, '', location.pathname + fmt.withZone(location.search, zone) + location.hash); } catch (e) { /* file: pages may refuse */ }
    closePicker();
    renderZone(Date.now());
    view.fit();
  }
  function pickerKey(ev) {
    var n = view.optionCount();
    var i = view.activeIndex();
    switch (ev.key) {
      case 'ArrowDown': view.setActive(i + 1); break;
      case 'ArrowUp': view.setActive(i - 1); break;
      case 'PageDown': view.setActive(i + 8); break;
      case 'PageUp': view.setActive(i - 8); break;
      case 'Enter':
        if (i >= 0 && i < n) chooseZone(view.zoneAt(i));
        break;
      case 'Escape': closePicker(); break;
      case 'Tab': trapFocus(ev, view.el.picker); return;
      default: return;
    }
    ev.preventDefault();
  }

  // --- Night dimming settings ---
  function dimmingOpen() { return !view.el.dim.hidden; }
  function openDimming() {
    if (dimmingOpen()) return;
    closePicker();
    returnFocus = document.activeElement;
    view.renderDimSettings(prefs.dim, hourLabel);
    view.showDimming(true);
    view.el.dimOn.focus();
  }
  function closeDimming() {
    if (!dimmingOpen()) return;
    view.showDimming(false);
    restoreFocus();
  }
  function dimChanged() {
    prefs.dim = {
      on: view.el.dimOn.checked,
      from: parseInt(view.el.dimFrom.value, 10) || 0,
      until: parseInt(view.el.dimUntil.value, 10) || 0,
    };
    savePrefs();
    view.renderDimSettings(prefs.dim, hourLabel);
    applyDim();
  }

  function trapFocus(ev, dialog) {
    var items = Array.prototype.filter.call(dialog.querySelectorAll('button, input, select'), function (e) {
      return !e.disabled && !e.hidden;
    });
    if (!items.length) return;
    var first = items[0];
    var last = items[items.length - 1];
    if (ev.shiftKey && document.activeElement === first) { last.focus(); ev.preventDefault(); }
    else if (!ev.shiftKey && document.activeElement === last) { first.focus(); ev.preventDefault(); }
  }

  // --- Controls fade in on mouse move and hide, with the cursor, after a few still seconds ---
  var lastMove = 0;
  var idleTimer = 0;
  function checkIdle() {
    idleTimer = 0;
    var still = Date.now() - lastMove;
    if (still >= IDLE_MS) view.setIdle(true);
    else idleTimer = setTimeout(checkIdle, IDLE_MS - still);
  }
  function wake() {
    lastMove = Date.now();
    view.setIdle(false);
    if (!idleTimer) idleTimer = setTimeout(checkIdle, IDLE_MS);
  }

  function openAlarms() {
    if (!alarms) return;
    closePicker();
    closeDimming();
    alarms.open();
  }

  function onPageKey(name) {
    if (name === 'alarms') openAlarms();
    else if (name === 'timezone') {
      if (alarms && alarms.isRinging()) return;
      if (pickerOpen()) {
        closePicker();
        return;
      }
      if (alarms && alarms.isOpen()) alarms.close();
      openPicker();
    }
  }

  function onKeyDown(ev) {
    if (alarms && alarms.handleKey(ev)) return;
    var ctrlOnly = ev.ctrlKey && !ev.shiftKey && !ev.altKey && !ev.metaKey;
    var letter = (ev.key || '').toLowerCase();
    if (ctrlOnly && (letter === 'a' || letter === 't')) {
      // The program calls tavrinKey for these; acting on the key too would do it twice.
      ev.preventDefault();
      if (!hasProgram()) onPageKey(letter === 'a' ? 'alarms' : 'timezone');
      return;
    }
    if (pickerOpen()) {
      pickerKey(ev);
      return;
    }
    if (dimmingOpen()) {
      if (ev.key === 'Escape') {
        closeDimming();
        ev.preventDefault();
      } else if (ev.key === 'Tab') trapFocus(ev, view.el.dim);
      return;
    }
    if (ev.key === 'Tab' || ev.key === ' ' || ev.key === 'Enter') wake();
  }

  function init() {
    view = TavrinView.create(document);
    prefs = loadPrefs();
    locale = undefined;
    var address = fmt.readAddress(location.search);
    zone = fmt.isKnownZone(address.tz) ? address.tz : '';
    hour12 = prefs.hour12 === null ? fmt.uses12Hour(locale) : prefs.hour12;

    view.setHour12(hour12);
    view.setFace(prefs.analog);
    view.renderDimSettings(prefs.dim, hourLabel);

    if (typeof TavrinAlarms !== 'undefined') {
      try {
        alarms = TavrinAlarms.create({
          root: document.getElementById('alarms-layer'),
          post: post,
          hasProgram: hasProgram,
          onRingingChange: function (r) {
            ringing = !!r;
            applyDim();
          },
          now: function () { return Date.now(); },
        });
      } catch (e) {
        alarms = null;
        if (window.console) console.warn('alarms unavailable:', e);
      }
    }
    view.setAlarmButton(address.ab && !!alarms);

    window.tavrinKey = onPageKey;
    if (alarms) {
      window.tavrinAlarms = function (list) { alarms.receive(list); };
      if (!post('getalarms')) alarms.receive(null);
    }

    var el = view.el;
    el.hour24.addEventListener('click', function () {
      prefs.hour12 = !hour12;
      savePrefs();
      setHour12(prefs.hour12);
    });
    el.analogBtn.addEventListener('click', function () {
      prefs.analog = !prefs.analog;
      savePrefs();
      view.setFace(prefs.analog);
      redraw();
    });
    el.zoneBtn.addEventListener('click', function () { if (pickerOpen()) closePicker(); else openPicker(); });
    el.dimBtn.addEventListener('click', openDimming);
    el.fullBtn.addEventListener('click', toggleFullScreen);
    el.alarmBtn.addEventListener('click', openAlarms);
    el.stage.addEventListener('dblclick', function (ev) {
      ev.preventDefault();
      toggleFullScreen();
    });

    el.search.addEventListener('input', filterPicker);
    el.list.addEventListener('mousedown', function (ev) { ev.preventDefault(); });
    el.list.addEventListener('click', function (ev) {
      var li = ev.target.closest('[role="option"]');
      if (li) chooseZone(li.dataset.zone);
    });
    el.pickerClear.addEventListener('click', function () { chooseZone(''); });
    el.pickerClose.addEventListener('click', closePicker);
    el.picker.addEventListener('click', function (ev) { if (ev.target === el.picker) closePicker(); });

    el.dimOn.addEventListener('change', dimChanged);
    el.dimFrom.addEventListener('change', dimChanged);
    el.dimUntil.addEventListener('change', dimChanged);
    el.dimClose.addEventListener('click', closeDimming);
    el.dim.addEventListener('click', function (ev) { if (ev.target === el.dim) closeDimming(); });

    document.addEventListener('keydown', onKeyDown);
    document.addEventListener('mousemove', wake, { passive: true });
    document.addEventListener('mousedown', wake, { passive: true });
    document.addEventListener('focusin', function (ev) { if (el.controls.contains(ev.target)) wake(); });

    // Resize events come at most once a frame already.
    window.addEventListener('resize', function () {
      view.fit();
      lastMinute = -1;
      render(Date.now());
    });
    // Timers stall while the page is hidden or the machine sleeps: catch up at once on return.
    document.addEventListener('visibilitychange', function () { if (!document.hidden) refresh(); });
    window.addEventListener('focus', refresh);
    window.addEventListener('pageshow', function (ev) { if (ev.persisted) refresh(); });

    render(Date.now());
    view.fit();
    if (document.fonts) {
      if (document.fonts.ready) document.fonts.ready.then(function () { view.fit(); });
      if (document.fonts.addEventListener) document.fonts.addEventListener('loadingdone', function () { view.fit(); });
    }
    view.setReady();
    try { performance.mark('tavrin-first-face'); } catch (e) { /* old engines */ }
    wake();
    if (alarms) alarms.tick(Date.now());
    schedule();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', init);
  else init();
})();

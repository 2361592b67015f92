// The clock face's view: digits, date line, analog hands, bottom panel, controls and the face's
// fit to the window. It writes the DOM and nothing else: clock.js decides what to show and when.
// Each setter writes only what differs from what is already shown, so a tick touches one or two
// text nodes.
(function (T) {
  'use strict';
  var SVG = 'http://www.w3.org/2000/svg';

  function create(doc) {
    var $ = function (id) {
      return doc.getElementById(id);
    };
    var root = doc.documentElement;
    var shown = Object.create(null);

    // The text node of an element (fit() measures with it).
    function textOf(el) {
      if (!el.firstChild || el.firstChild.nodeType !== 3) el.textContent = ' ';
      return el.firstChild;
    }
    // Replaces the element's text node rather than writing its `.data`: in WebKitGTK a text
    // node's data change schedules its repaint through the display-refresh monitor, which then
    // runs for about 20 frames (24 wake-ups a second more for a clock); a new node does not.
    function setText(key, el, value) {
      if (shown[key] === value) return false;
      shown[key] = value;
      el.textContent = value;
      return true;
    }
    function setAttr(key, el, name, value) {
      if (shown[key] === value) return;
      shown[key] = value;
      el.setAttribute(name, value);
    }
    function setHidden(el, hidden) {
      if (el.hidden !== hidden) el.hidden = hidden;
    }
    function setClass(name, on) {
      if (root.classList.contains(name) !== on) root.classList.toggle(name, on);
    }

    var el = {
      stage: $('stage'),
      face: $('face'),
      digital: $('digital'),
      analog: $('analog'),
      time: $('clock-time'),
      hh: $('clock-hh'),
      sep: $('clock-sep'),
      mm: $('clock-mm'),
      ss: $('clock-ss'),
      period: $('clock-period'),
      date: $('date-line'),
      nextAlarm: $('next-alarm'),
      nextAlarmText: $('next-alarm-text'),
      nextAlarmIn: $('next-alarm-in'),
      nextAlarmHoliday: $('next-alarm-holiday'),
      zone: $('zone-panel'),
      zonePlace: $('zone-place'),
      zoneTime: $('zone-time'),
      zoneOffset: $('zone-offset'),
      zoneDay: $('zone-day'),
      controls: $('controls'),
      hour24: $('btn-24h'),
      analogBtn: $('btn-analog'),
      secondsBtn: $('btn-seconds'),
      zoneBtn: $('btn-zone'),
      dimBtn: $('btn-dim'),
      fullBtn: $('btn-full'),
      alarmBtn: $('btn-alarms'),
      faceAlarmBtn: $('face-alarms'),
    };
    var controls = T.controlsView.create(doc, el.controls, $('btn-more'), $('controls-more'));

    // The analog face: marks are drawn once, the hands turn.
    var svg = el.analog.querySelector('svg');
    var marks = svg.querySelector('.marks');
    for (var i = 0; i < 60; i++) {
      var major = i % 5 === 0;
      var line = doc.createElementNS(SVG, 'line');
      line.setAttribute('x1', '0');
      line.setAttribute('x2', '0');
      line.setAttribute('y1', major ? (i % 15 === 0 ? '-91' : '-90') : '-91');
      line.setAttribute('y2', major ? (i % 15 === 0 ? '-75' : '-79') : '-87');
      line.setAttribute('class', major ? (i % 15 === 0 ? 'mark quarter' : 'mark hour') : 'mark minute');
      line.setAttribute('transform', 'rotate(' + i * 6 + ')');
      marks.appendChild(line);
    }
    var hands = {
      hour: svg.querySelector('.hand.hour'),
      minute: svg.querySelector('.hand.minute'),
      second: svg.querySelector('.hand.second'),
    };

    // A null second leaves the seconds as they are (hidden by setSeconds).
    function renderTime(p) {
      setText('hh', el.hh, p.hour);
      setText('mm', el.mm, p.minute);
      if (p.second !== null) setText('ss', el.ss, p.second);
      setText('sep', el.sep, p.separator);
      setText('period', el.period, p.dayPeriod);
    }

    function setDateTime(value) {
      setAttr('datetime', el.time, 'datetime', value);
    }

    function renderDate(text) {
      setText('date', el.date, text);
    }

    // The hands turn by their CSS transform, not the SVG attribute: WebKitGTK repaints a changed
    // transform attribute through its display-refresh monitor (24 more wake-ups a second), a style
    // change without it. On SVG elements both turn about the origin, the dial's centre.
    function turn(key, hand, degrees) {
      var value = 'rotate(' + degrees + 'deg)';
      if (shown[key] === value) return;
      shown[key] = value;
      hand.style.transform = value;
    }

    // s null: no seconds hand, and the minute hand steps on the minute.
    function renderAnalog(h, m, s, label) {
      turn('rot-h', hands.hour, (h % 12) * 30 + m * 0.5);
      turn('rot-m', hands.minute, m * 6 + (s === null ? 0 : s * 0.1));
      if (s !== null) turn('rot-s', hands.second, s * 6);
      setAttr('analog-label', svg, 'aria-label', label);
    }

    // A toggle shows its state by aria-pressed; its tooltip says what a click will do.
    function setToggle(button, pressed, tip) {
      button.setAttribute('aria-pressed', String(pressed));
      button.title = T.i18n.t(tip);
    }

    function setFace(analog) {
      setHidden(el.digital, analog);
      setHidden(el.analog, !analog);
      setClass('analog', analog);
      setToggle(el.analogBtn, analog, analog ? 'controls.toDigital' : 'controls.toAnalog');
    }

    // Hidden seconds leave the page altogether (display: none), for screen readers too.
    function setSeconds(on) {
      setHidden(el.ss.parentNode, !on);
      if (on) hands.second.removeAttribute('hidden');
      else hands.second.setAttribute('hidden', '');
      setToggle(el.secondsBtn, on, on ? 'controls.hideSeconds' : 'controls.showSeconds');
    }

    function setHour12(twelve) {
      setToggle(el.hour24, !twelve, twelve ? 'controls.to24' : 'controls.to12');
    }

    // In full screen the button says that it leaves it.
    function setFullScreen(full) {
      if (shown.full === full) return;
      shown.full = full;
      var key = full ? 'controls.leaveFullScreen' : 'controls.fullScreen';
      el.fullBtn.querySelector('span').textContent = T.i18n.t(key);
      el.fullBtn.title = T.i18n.t(key + 'Title');
      fitControls();
    }

    function renderZone(summary) {
      setHidden(el.zone, !summary);
      if (!summary) return;
      setText('zplace', el.zonePlace, summary.place);
      setText('ztime', el.zoneTime, summary.time);
      setText('zoff', el.zoneOffset, summary.offset);
      setText('zday', el.zoneDay, summary.day);
      setHidden(el.zoneDay, !summary.day);
      if (summary.datetime) setAttr('zdatetime', el.zoneTime, 'datetime', summary.datetime);
    }

    function setDrift(x, y) {
      var value = x || y ? 'translate(' + x + 'px,' + y + 'px)' : '';
      if (shown.drift !== value) {
        shown.drift = value;
        el.stage.style.transform = value;
      }
    }

    function setDim(on) {
      setClass('dim', on);
    }
    function setIdle(idle) {
      setClass('idle', idle);
    }
    // The next alarm, small in a corner ('' hides it), with how long until it rings and the
    // holiday that silences the repeating alarms ('' leaves each out); written only when it changes.
    function setNextAlarm(text, countdown, holiday) {
      var was = el.nextAlarm.hidden;
      setHidden(el.nextAlarm, !text);
      var changed = false;
      [
        ['next-alarm', el.nextAlarmText, text],
        ['next-alarm-in', el.nextAlarmIn, text && countdown],
        ['next-alarm-holiday', el.nextAlarmHoliday, text && holiday],
      ].forEach(function (part) {
        var value = part[2] || '';
        if (part[1] !== el.nextAlarmText) setHidden(part[1], !value);
        if (setText(part[0], part[1], value)) changed = true;
      });
      if ((text && changed) || was !== !text) fitControls();
    }

    // The controls' Alarms entry is there whenever the alarms are; onFace (the address's ab=1)
    // adds a button on the face itself that stays when the controls fade.
    function setAlarmButton(available, onFace) {
      setHidden(el.alarmBtn, !available);
      setHidden(el.faceAlarmBtn, !(available && onFace));
    }
    function setReady() {
      root.dataset.ready = '1';
    }

    // The controls keep clear of the next-alarm line, each with its name, in one row (two in a
    // tall window): those that do not fit are listed under "More".
    function fitControls() {
      el.controls.style.paddingInlineStart = '';
      var room = el.controls.clientWidth;
      if (!el.nextAlarm.hidden) room -= el.nextAlarm.getBoundingClientRect().width + 16;
      controls.fit(room, root.clientHeight >= 700 ? 2 : 1);
      // The views beside the clock begin below the controls.
      var bottom = Math.round(el.controls.getBoundingClientRect().bottom) + 'px';
      if (shown.controlsBottom !== bottom) {
        shown.controlsBottom = bottom;
        root.style.setProperty('--controls-bottom', bottom);
      }
    }

    // Scale the face to the window: the digits are measured once per size or mode, never per tick.
    function fit() {
      fitControls();
      var w = root.clientWidth;
      var h = root.clientHeight;
      var analog = !el.analog.hidden;
      var zoneH = el.zone.hidden ? 0 : el.zone.getBoundingClientRect().height;
      var padX = Math.max(8, w * 0.04);
      var padY = Math.max(6, h * 0.04);
      var availW = w - 2 * padX;
      var availH = h - 2 * padY - zoneH;
      // Date line: a fixed share of the digits, with a floor to stay readable.
      var dateShare = 0.1;
      if (analog) {
        var side = Math.min(availW, availH / (1 + dateShare * 0.55));
        var dateFont = Math.max(11, Math.min(side * 0.055, 56));
        side = Math.max(40, Math.min(availW, availH - dateFont * 2.4) * 0.94);
        root.style.setProperty('--face', Math.floor(side) + 'px');
        root.style.setProperty('--date', dateFont.toFixed(1) + 'px');
        root.dataset.fit = w + 'x' + h;
        return;
      }
      root.style.setProperty('--fs', '100px');
      root.style.setProperty('--date', '15px');
      // Size for a two-digit hour, so 9:59 to 10:00 recentres the digits but never resizes them.
      var hourNode = textOf(el.hh);
      var hour = hourNode.data;
      if (hour.length < 2) hourNode.data = '0' + hour;
      var tw = el.time.scrollWidth;
      var th = el.time.getBoundingClientRect().height;
      hourNode.data = hour;
      var fs = Math.min(availW / tw, availH / (th + 100 * dateShare * 1.9)) * 100;
      var date = Math.max(11, fs * dateShare);
      // A floor on the date line may leave it taller than its share: give the room back.
      if (date > fs * dateShare) fs = Math.min(fs, ((availH - date * 1.9) / th) * 100);
      fs = Math.max(8, Math.floor(fs * 0.98));
      root.style.setProperty('--fs', fs + 'px');
      root.style.setProperty('--date', date.toFixed(1) + 'px');
      root.dataset.fit = w + 'x' + h;
    }

    function size() {
      return { width: root.clientWidth, height: root.clientHeight };
    }

    return {
      el: el,
      renderTime: renderTime,
      setDateTime: setDateTime,
      renderDate: renderDate,
      renderAnalog: renderAnalog,
      setFace: setFace,
      setHour12: setHour12,
      setSeconds: setSeconds,
      setFullScreen: setFullScreen,
      renderZone: renderZone,
      setDrift: setDrift,
      setDim: setDim,
      setIdle: setIdle,
      setAlarmButton: setAlarmButton,
      setNextAlarm: setNextAlarm,
      setReady: setReady,
      fit: fit,
      fitControls: fitControls,
      size: size,
    };
  }

  T.faceView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

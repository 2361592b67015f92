// The page's line to the program: the one file that posts to it (window.tavrin.postMessage) and
// sets the window.tavrin* functions it calls. Every message kind is spelled here once; the parts
// get this object and call what they need by name. Touches no DOM: it is handed the window, so
// node's tests hand it a fake one.
(function (T) {
  'use strict';

  // What the program calls in the page: on(name, fn) sets window.tavrin + Name.
  var CALLED = {
    store: 'tavrinStore', // the answer to getStore(): the text of a JSON object of strings
    alarms: 'tavrinAlarms', // the answer to getAlarms(): the stored list's text, or null
    wake: 'tavrinWake', // {canWake} once the program knows whether it can wake the computer
    autostart: 'tavrinAutostart', // the answer to getAutostart(): true or false
    startClock: 'tavrinStartClock', // the answer to getStartClock(): {on, can}
    answer: 'tavrinAnswer', // the notification's Stop and Snooze
    key: 'tavrinKey', // a key the program took before the page saw it
    audioState: 'tavrinAudioState', // whether the page may play sound
    keepInput: 'tavrinKeepInput', // before the program reloads the page: keep what is typed
    clockJumped: 'tavrinClockJumped', // a wake from sleep, or the system clock set
  };

  function create(win) {
    function present() {
      return !!(win.tavrin && typeof win.tavrin.postMessage === 'function');
    }
    function post(text) {
      if (!present()) return false;
      try {
        win.tavrin.postMessage(text);
        return true;
      } catch (e) {
        return false;
      }
    }
    function flag(on) {
      return on ? '1' : '0';
    }

    // The wake instant last told, so that it is told only when it changes (and the first time).
    var wakeSent = null;

    return {
      present: present,
      getStore: function () {
        return post('getstore');
      },
      store: function (key, value) {
        return post('store:' + key + '=' + value);
      },
      unstore: function (key) {
        return post('unstore:' + key);
      },
      getAlarms: function () {
        return post('getalarms');
      },
      saveAlarms: function (text) {
        return post('alarms:' + text);
      },
      getAutostart: function () {
        return post('getautostart');
      },
      setAutostart: function (on) {
        return post('autostart:' + flag(on));
      },
      getStartClock: function () {
        return post('getstartclock');
      },
      setStartClock: function (on) {
        return post('startclock:' + flag(on));
      },
      // The bottom panel's zone ('' for none), which the program keeps in tavrin.ini.
      timezone: function (zone) {
        return post('timezone:' + zone);
      },
      fullScreen: function () {
        return post('fullscreen');
      },
      // Whether a dialog of the page is open: Esc then closes it rather than leave full screen.
      dialog: function (open) {
        return post('dialog:' + flag(open));
      },
      // A ring began: the program brings the window forward.
      ring: function () {
        return post('alarm');
      },
      // The notice outside the window for the ring shown; null withdraws it.
      ringNotice: function (info) {
        return post(T.wake.ringMessage(info || null));
      },
      // When the computer must be awake (ms since the epoch), or null for never; told only when it
      // changes, so false also when there was nothing new to tell.
      wake: function (instant) {
        var text = 'wake:' + (instant === null || instant === undefined ? '' : String(instant));
        if (text === wakeSent) return false;
        wakeSent = text;
        return post(text);
      },
      on: function (name, fn) {
        if (!Object.prototype.hasOwnProperty.call(CALLED, name)) throw new Error('the program calls no ' + name);
        win[CALLED[name]] = fn;
      },
      // The bench reads the tick lags from here.
      publishStats: function (stats) {
        win.tavrinStats = stats;
      },
    };
  }

  T.program = { CALLED: CALLED, create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

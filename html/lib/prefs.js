// The page's preferences (12/24 hours, face, seconds, night dimming, language): read with defaults for
// anything missing or wrong, and kept in local storage. Touches no DOM; runs in node with a
// stand-in for the storage.
(function (T) {
  'use strict';

  var KEY = 'tavrin.clock.prefs';

  // A dimming time as 'HH:MM'; an older whole hour (22) reads as that hour.
  function timeOfDay(v, fallback) {
    if (Number.isInteger(v) && v >= 0 && v < 24) return (v < 10 ? '0' : '') + v + ':00';
    return typeof v === 'string' && /^([01]\d|2[0-3]):[0-5]\d$/.test(v) ? v : fallback;
  }

  // How bright the dimmed clock is, in percent of its day brightness.
  var LEVEL_MIN = 10;
  var LEVEL_MAX = 70;
  function level(v) {
    return Number.isInteger(v) && v >= LEVEL_MIN && v <= LEVEL_MAX ? v : 40;
  }

  // What was stored -> preferences with every field valid; null for 12/24 means "as the locale says"
  // and '' for the language means "as the system says".
  function clean(p) {
    if (!p || typeof p !== 'object') p = {};
    var dim = p.dim && typeof p.dim === 'object' ? p.dim : {};
    return {
      hour12: typeof p.hour12 === 'boolean' ? p.hour12 : null,
      analog: p.analog === true,
      seconds: p.seconds !== false,
      dim: {
        on: dim.on === true,
        from: timeOfDay(dim.from, '22:00'),
        until: timeOfDay(dim.until, '07:00'),
        level: level(dim.level),
      },
      lang: typeof p.lang === 'string' && /^[A-Za-z]{2,3}(-[A-Za-z0-9]{1,8})*$/.test(p.lang) ? p.lang : '',
    };
  }

  // storage() returns the Storage to use and may throw (private mode, a refusing file: origin):
  // the session's copy is kept then.
  function create(storage) {
    var memory = null;
    function load() {
      var raw;
      try {
        raw = storage().getItem(KEY);
      } catch (e) {
        raw = null;
      }
      var p;
      try {
        p = raw ? JSON.parse(raw) : null;
      } catch (e) {
        p = null;
      }
      return clean(p && typeof p === 'object' ? p : memory);
    }
    function save(prefs) {
      memory = prefs;
      try {
        storage().setItem(KEY, JSON.stringify(prefs));
      } catch (e) {
        /* kept for the session */
      }
    }
    return { load: load, save: save };
  }

  T.prefs = { KEY: KEY, LEVEL_MIN: LEVEL_MIN, LEVEL_MAX: LEVEL_MAX, clean: clean, create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

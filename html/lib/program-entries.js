// What the page keeps (preferences, timers, stopwatch, world clocks) when it runs in the program:
// held by the program in the clock's own tavrin.ini, so each clock folder keeps its own and a
// copy carried elsewhere takes it along. The program hands every entry over once at the load
// (the answer to the program's getStore()); each write goes back through its store() or
// unstore(). Pure: no DOM, runs in node.
(function (T) {
  'use strict';

  // What the program stores: names of 1 to 64 such characters, values of at most 32,767.
  var NAME = /^[A-Za-z0-9._-]{1,64}$/;
  var MAX_VALUE = 32767;
  // Every key the page's parts keep; the first clock that finds them in the engine's shared
  // storage takes them over.
  var KEYS = [
    'tavrin.clock.prefs',
    'tavrin.timers',
    'tavrin.timersound',
    'tavrin.stopwatch',
    'tavrin.worldclocks',
    'tavrin.worldrow',
    'tavrin.holiday',
  ];
  // Set in the shared storage by the clock that took its values over; the values stay there.
  var TAKEN = 'tavrin.pagestore.taken';

  // The program's answer (the text of a JSON object of strings) -> a Map, or null when it is
  // not one.
  function parse(text) {
    var data;
    try {
      data = JSON.parse(String(text));
    } catch (e) {
      return null;
    }
    if (!data || typeof data !== 'object' || Array.isArray(data)) return null;
    var entries = new Map();
    Object.keys(data).forEach(function (key) {
      if (NAME.test(key) && typeof data[key] === 'string') entries.set(key, data[key]);
    });
    return entries;
  }

  // A Storage-like object over entries (a Map, which it keeps), telling the program (T.program)
  // of each change.
  // A value the program would not keep is refused as a full localStorage refuses it: it throws.
  function create(entries, program) {
    function refuse(what) {
      var e = new Error(what);
      e.name = 'QuotaExceededError';
      throw e;
    }
    return {
      getItem: function (key) {
        key = String(key);
        return entries.has(key) ? entries.get(key) : null;
      },
      setItem: function (key, value) {
        key = String(key);
        value = String(value);
        if (!NAME.test(key)) refuse('the program keeps no entry named ' + key);
        if (value.length > MAX_VALUE) refuse('the program keeps no value this long');
        if (entries.get(key) === value) return;
        entries.set(key, value);
        program.store(key, value);
      },
      removeItem: function (key) {
        key = String(key);
        if (!entries.has(key)) return;
        entries.delete(key);
        program.unstore(key);
      },
      get length() {
        return entries.size;
      },
    };
  }

  // Copies the page's values from the engine's shared storage (`shared`, may be null) into
  // `store` once: only while store is empty, and only when no clock took them before. Returns
  // the keys copied.
  function takeOver(store, shared) {
    if (!shared || store.length > 0) return [];
    var found = [];
    try {
      if (shared.getItem(TAKEN) !== null) return [];
      KEYS.forEach(function (key) {
        var value = shared.getItem(key);
        if (value !== null) found.push([key, value]);
      });
      if (!found.length) return [];
      shared.setItem(TAKEN, '1');
    } catch (e) {
      return [];
    }
    var copied = [];
    found.forEach(function (pair) {
      try {
        store.setItem(pair[0], pair[1]);
        copied.push(pair[0]);
      } catch (e) {
        /* a value the program cannot keep stays behind */
      }
    });
    return copied;
  }

  T.programEntries = {
    KEYS: KEYS,
    TAKEN: TAKEN,
    MAX_VALUE: MAX_VALUE,
    parse: parse,
    create: create,
    takeOver: takeOver,
  };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// Where the timers live between pages: the list and the ring's sound in the page's own storage
// (localStorage), read and written whole. Storage that is missing, refused or full never
// stops the timers running in this page. Pure: no DOM, runs in node.
(function (T) {
  'use strict';

  var Tm = T.timerList;
  var L = T.listStore;
  // The sound of a timer's ring, the same for all timers, kept beside the list.
  var SOUND_KEY = 'tavrin.timersound';

  // storage() returns localStorage or null; it may throw where the page may not use it.
  function create(storage) {
    function get() {
      try {
        return storage();
      } catch (e) {
        return null;
      }
    }

    // {entries, blocked}: blocked ({reason}) when the stored list cannot be read, so that it is
    // left alone rather than overwritten.
    function load() {
      var s = get();
      var stored;
      try {
        stored = s ? s.getItem(Tm.STORAGE_KEY) : null;
      } catch (e) {
        stored = null;
      }
      var r = L.parse(stored, Tm.KIND);
      if (r.ok) return { entries: r.entries, blocked: null };
      return { entries: [], blocked: r.reason === 'empty' ? null : { reason: r.reason } };
    }

    function save(entries) {
      var s = get();
      if (!s) return;
      try {
        s.setItem(Tm.STORAGE_KEY, L.serialise(entries, Tm.KIND));
      } catch (e) {
        /* full or refused: the timers still run in this page */
      }
    }

    function readSound() {
      var s = get();
      try {
        return T.tones.settings(JSON.parse((s && s.getItem(SOUND_KEY)) || '{}'));
      } catch (e) {
        return T.tones.settings(null);
      }
    }

    function saveSound(sound) {
      var s = get();
      try {
        if (s) s.setItem(SOUND_KEY, JSON.stringify(sound));
      } catch (e) {
        /* kept for this page only */
      }
    }

    return { load: load, save: save, readSound: readSound, saveSound: saveSound };
  }

  T.timerStore = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// A stored list of versioned items (alarms, timers, world clocks): reads the items this page knows and
// keeps every other one exactly, so an older page never destroys what a newer one wrote. Pure.
//
// A kind describes its items: {version, reads (optional), prefix, keys, read(item) -> fields or null,
// write(entry) -> object}. Each stored item is an object {"v": version, "id": "<prefix><n>", ...}; `read`
// gets an item of the current version (or of one the list `reads` names) and returns its fields, or
// null when they are not readable. Items of a higher version, items that cannot be read and anything
// that is not an object come back as {kept, why: 'newer' | 'unreadable'} and are written back
// untouched, in place. Keys of a readable item that its kind does not know are kept in `extra` and
// written back too, whatever their names.
(function (T) {
  'use strict';

  // A set of names with no inherited members, so ids such as "constructor" are names like any other.
  function nameSet() {
    return Object.create(null);
  }

  // Sets an own property even for the name "__proto__", which plain assignment takes as the prototype.
  function put(obj, key, value) {
    Object.defineProperty(obj, key, { value: value, enumerable: true, writable: true, configurable: true });
  }

  function has(obj, key) {
    return Object.prototype.hasOwnProperty.call(obj, key);
  }

  function isPlainObject(x) {
    return x !== null && typeof x === 'object' && !Array.isArray(x);
  }

  function validId(x) {
    return typeof x === 'string' && /^[A-Za-z0-9_-]{1,32}$/.test(x);
  }

  function idOf(entry) {
    if (entry.kept === undefined) return entry.id;
    return isPlainObject(entry.kept) && typeof entry.kept.id === 'string' ? entry.kept.id : null;
  }

  // The first "<prefix><n>" that no entry (kept ones included) uses.
  function newId(entries, prefix) {
    var taken = nameSet();
    entries.forEach(function (e) {
      var id = idOf(e);
      if (id !== null) taken[id] = true;
    });
    for (var n = 1; ; n++) {
      if (!taken[prefix + n]) return prefix + n;
    }
  }

  // Text -> {ok: true, entries} or {ok: false, reason: 'empty' | 'not-json' | 'not-array'}.
  // A caller that gets ok false must leave the stored text alone and say so.
  function parse(text, kind) {
    if (typeof text !== 'string' || text.trim() === '') return { ok: false, reason: 'empty' };
    var value;
    try {
      value = JSON.parse(text);
    } catch (e) {
      return { ok: false, reason: 'not-json' };
    }
    if (!Array.isArray(value)) return { ok: false, reason: 'not-array' };
    var entries = value.map(function (item) {
      if (!isPlainObject(item)) return { kept: item, why: 'unreadable' };
      if (typeof item.v === 'number' && Math.floor(item.v) === item.v && item.v > kind.version) {
        return { kept: item, why: 'newer' };
      }
      var fields = (kind.reads || [kind.version]).indexOf(item.v) >= 0 ? kind.read(item) : null;
      if (!fields) return { kept: item, why: 'unreadable' };
      var entry = { id: validId(item.id) ? item.id : null };
      Object.keys(fields).forEach(function (k) {
        entry[k] = fields[k];
      });
      Object.keys(item).forEach(function (k) {
        if (k !== 'v' && k !== 'id' && kind.keys.indexOf(k) < 0) {
          entry.extra = entry.extra || {};
          put(entry.extra, k, item[k]);
        }
      });
      return entry;
    });
    // Ids are mended once all are known, so a made-up id never takes one that a later item has.
    var seen = nameSet();
    entries.forEach(function (e) {
      if (e.kept !== undefined && idOf(e) !== null) seen[idOf(e)] = true;
    });
    entries.forEach(function (e) {
      if (e.kept === undefined && e.id !== null && !seen[e.id]) seen[e.id] = true;
      else if (e.kept === undefined) e.id = null;
    });
    entries.forEach(function (e) {
      if (e.kept === undefined && e.id === null) e.id = newId(entries, kind.prefix);
    });
    return { ok: true, entries: entries };
  }

  function serialise(entries, kind) {
    return JSON.stringify(
      entries.map(function (e) {
        if (e.kept !== undefined) return e.kept;
        var out = { v: kind.version, id: e.id };
        var fields = kind.write(e);
        Object.keys(fields).forEach(function (k) {
          out[k] = fields[k];
        });
        if (e.extra) {
          Object.keys(e.extra).forEach(function (k) {
            if (!has(out, k)) put(out, k, e.extra[k]);
          });
        }
        return out;
      })
    );
  }

  // The entries this page can show and change.
  function live(entries) {
    return entries.filter(function (e) {
      return e.kept === undefined;
    });
  }

  // How many entries were kept without being understood, by reason: {newer, unreadable}.
  function keptCount(entries) {
    var out = { newer: 0, unreadable: 0 };
    entries.forEach(function (e) {
      if (e.kept !== undefined) out[e.why]++;
    });
    return out;
  }

  T.listStore = {
    parse: parse,
    serialise: serialise,
    live: live,
    keptCount: keptCount,
    newId: newId,
    isPlainObject: isPlainObject,
    put: put,
    has: has,
  };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

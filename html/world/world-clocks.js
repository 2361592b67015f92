// World clocks: the list of places, what each row says (its time, day against here, offset from
// here, night there), their order and the stored form. Pure: uses Intl, touches no DOM.
//
// A place: {id, zone, name, cc}. name is what the user chose it by ("Mumbai"; '' shows the zone's
// own place name), cc its country code or ''.
(function (T) {
  'use strict';

  var LIMIT = 12;
  // Night there: from 21:00 until 06:00, when few would want a call.
  var NIGHT_FROM = 21;
  var NIGHT_UNTIL = 6;

  var formatters = {};
  function fieldsFormatter(zone) {
    var key = zone || '';
    if (!formatters[key]) {
      var o = {
        hourCycle: 'h23',
        year: 'numeric',
        month: 'numeric',
        day: 'numeric',
        hour: 'numeric',
        minute: 'numeric',
        second: 'numeric',
      };
      if (zone) o.timeZone = zone;
      formatters[key] = new Intl.DateTimeFormat('en-US', o);
    }
    return formatters[key];
  }

  // Calendar fields of a moment in a zone ('' or undefined: the engine's own zone).
  function fields(now, zone) {
    var f = {};
    fieldsFormatter(zone)
      .formatToParts(now)
      .forEach(function (p) {
        if (p.type !== 'literal') f[p.type] = Number(p.value);
      });
    f.hour %= 24;
    return f;
  }

  function offsetOf(f, now) {
    var wall = Date.UTC(f.year, f.month - 1, f.day, f.hour, f.minute, f.second);
    return Math.round((wall - Math.floor(now / 1000) * 1000) / 60000);
  }

  function isZone(zone) {
    if (typeof zone !== 'string' || !/^[A-Za-z0-9+\-/_]{1,64}$/.test(zone)) return false;
    try {
      fieldsFormatter(zone);
      return true;
    } catch (e) {
      return false;
    }
  }

  // The rows, ordered by offset (west first), then by name: [{id, zone, name, cc, offset, diff,
  // day, hour, minute, night}]. diff is minutes ahead of here, day -1 / 0 / +1 the place's date
  // against here (across the date line it is a day apart although the hours are close).
  // localZone: the zone of "here" ('' for the computer's own).
  function rows(places, now, localZone) {
    var here = fields(now, localZone);
    var hereOffset = offsetOf(here, now);
    var hereDay = Date.UTC(here.year, here.month - 1, here.day);
    return places
      .map(function (p) {
        var f = fields(now, p.zone);
        var offset = offsetOf(f, now);
        return {
          id: p.id,
          zone: p.zone,
          name: p.name,
          cc: p.cc,
          offset: offset,
          diff: offset - hereOffset,
          day: Math.round((Date.UTC(f.year, f.month - 1, f.day) - hereDay) / 86400000),
          hour: f.hour,
          minute: f.minute,
          night: f.hour >= NIGHT_FROM || f.hour < NIGHT_UNTIL,
        };
      })
      .sort(function (a, b) {
        var an = a.name || a.zone;
        var bn = b.name || b.zone;
        return a.offset - b.offset || (an < bn ? -1 : an > bn ? 1 : 0) || (a.id < b.id ? -1 : 1);
      });
  }

  // Adds a place: {ok: true, entries, id} or {ok: false, error: 'full' | 'duplicate' | 'zone'}.
  function add(entries, place) {
    if (!isZone(place.zone)) return { ok: false, error: 'zone' };
    var live = T.listStore.live(entries);
    if (live.length >= LIMIT) return { ok: false, error: 'full' };
    var name = String(place.name || '')
      .trim()
      .slice(0, 80);
    if (
      live.some(function (e) {
        return e.zone === place.zone && e.name === name;
      })
    ) {
      return { ok: false, error: 'duplicate' };
    }
    var id = T.listStore.newId(entries, 'w');
    var cc = /^[A-Z]{2}$/.test(place.cc || '') ? place.cc : '';
    return { ok: true, id: id, entries: entries.concat([{ id: id, zone: place.zone, name: name, cc: cc }]) };
  }

  function remove(entries, id) {
    return entries.filter(function (e) {
      return e.kept !== undefined || e.id !== id;
    });
  }

  // The stored form: {"v":1,"id":"w1","zone":"Asia/Kolkata","name":"Mumbai","cc":"IN"}.
  var KIND = {
    version: 1,
    prefix: 'w',
    keys: ['zone', 'name', 'cc'],
    read: function (item) {
      var name = item.name === undefined ? '' : item.name;
      var cc = item.cc === undefined ? '' : item.cc;
      if (!isZone(item.zone) || typeof name !== 'string' || typeof cc !== 'string') return null;
      return { zone: item.zone, name: name, cc: cc };
    },
    write: function (e) {
      return { zone: e.zone, name: e.name, cc: e.cc };
    },
  };

  T.worldClocks = {
    LIMIT: LIMIT,
    KIND: KIND,
    STORAGE_KEY: 'tavrin.worldclocks',
    NIGHT_FROM: NIGHT_FROM,
    NIGHT_UNTIL: NIGHT_UNTIL,
    rows: rows,
    add: add,
    remove: remove,
    isZone: isZone,
  };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

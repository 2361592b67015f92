// The zone picker's search: finds a zone by a city in it, by its country, by its name in the
// user's language ("India Standard Time"), by its identifier or by its offset ("UTC+5:30", "+9").
// Pure: builds an index from the zones, the city table (cities.js) and Intl, then answers queries.
(function (T) {
  'use strict';

  var MINUS = '\u2212';
  var LIMIT = 80;

  // Lower case, accents and the zone identifiers' underscores and slashes gone, blanks single.
  function fold(text) {
    return String(text)
      .normalize('NFD')
      .replace(/[\u0300-\u036f]/g, '')
      .toLowerCase()
      .replace(/[_/]+/g, ' ')
      .replace(/\s+/g, ' ')
      .trim();
  }

  function zoneNamePart(locale, zone, style, now) {
    try {
      var parts = T.timefmt.formatter(locale, { timeZone: zone, timeZoneName: style }).formatToParts(now);
      for (var i = 0; i < parts.length; i++) if (parts[i].type === 'timeZoneName') return parts[i].value;
    } catch (e) {
      /* an engine without this style or zone */
    }
    return '';
  }

  // Minutes east of UTC at `now`.
  function offsetOf(zone, now) {
    return T.zones.zoneOffsetMinutes(now, zone);
  }

  // The engine's own name for a zone (several names can share one), or null for a zone it lacks.
  function canonical(zone) {
    try {
      return T.timefmt.formatter('en-US', { timeZone: zone }).resolvedOptions().timeZone;
    } catch (e) {
      return null;
    }
  }

  function regionNames(locale) {
    try {
      return new Intl.DisplayNames([locale], { type: 'region' });
    } catch (e) {
      return null;
    }
  }

  function readCities(data) {
    if (!data || typeof data.rows !== 'string' || !Array.isArray(data.zones)) return [];
    return data.rows
      .split('\n')
      .map(function (line) {
        var f = line.split('|');
        return {
          name: f[0],
          ascii: f[1] || '',
          cc: f[2],
          zone: data.zones[Number(f[3])],
          pop: Number(f[4]) || 0,
          alts: f[5] ? f[5].split(';') : [],
        };
      })
      .filter(function (c) {
        return typeof c.zone === 'string';
      });
  }

  // opts: {zones: zone identifiers the engine knows (UTC is always added), cities: the city table or null,
  // locale: the user's language, now: ms since the epoch (offsets and names in force then)}.
  function build(opts) {
    var now = opts.now;
    var locale = opts.locale || 'en';
    var cities = readCities(opts.cities);
    var byZone = {};
    var list = [];
    var canon = {};
    function addZone(z) {
      if (byZone[z]) return;
      var c = canonical(z);
      if (c === null) return;
      // One entry for each zone even when the engine still lists it under an older name.
      if (canon[c] && canon[c] !== z) return;
      canon[c] = z;
      var info = {
        zone: z,
        offset: offsetOf(z, now),
        city: null,
        cc: null,
        pop: -1,
        keys: [fold(z), fold(z.split('/').pop())],
        named: false,
      };
      byZone[z] = info;
      list.push(info);
    }
    // City data first: its names are the zone database's current ones.
    cities.forEach(function (c) {
      addZone(c.zone);
    });
    (opts.zones || []).concat(['UTC']).forEach(addZone);
    cities = cities.filter(function (c) {
      return byZone[c.zone] && byZone[c.zone].zone === c.zone;
    });

    var countries = {};
    cities.forEach(function (c) {
      c.keys = [fold(c.name)];
      if (c.ascii) c.keys.push(fold(c.ascii));
      c.alts.forEach(function (a) {
        c.keys.push(fold(a));
      });
      var info = byZone[c.zone];
      if (c.pop > info.pop) {
        info.pop = c.pop;
        info.city = c.name;
        info.cc = c.cc;
      }
      var country = countries[c.cc] || (countries[c.cc] = { cc: c.cc, zones: [], top: {} });
      if (!country.top[c.zone]) {
        country.top[c.zone] = c; // the cities come largest first
        country.zones.push(c.zone);
      }
    });
    var here = regionNames(locale);
    var english = regionNames('en');
    Object.keys(countries).forEach(function (cc) {
      var keys = [];
      [here, english].forEach(function (names) {
        if (!names) return;
        try {
          var n = names.of(cc);
          if (n && n !== cc) keys.push(fold(n));
        } catch (e) {
          /* a code the engine does not know */
        }
      });
      countries[cc].keys = keys;
    });
    return {
      zones: list,
      byZone: byZone,
      cities: cities,
      countries: countries,
      locale: locale,
      now: now,
      unnamed: list.length,
    };
  }

  // Adds the zones' names in the user's language and in English ("India Standard Time") to up
  // to `count` more zones; returns how many are left. Each name costs the engine a formatter,
  // so the picker does this in slices after it opens rather than all at once.
  function addNames(index, count) {
    var locales = index.locale.split('-')[0] === 'en' ? ['en'] : [index.locale, 'en'];
    for (var i = 0; i < index.zones.length && count > 0; i++) {
      var info = index.zones[i];
      if (info.named) continue;
      info.named = true;
      count--;
      index.unnamed--;
      locales.forEach(function (l) {
        var name = zoneNamePart(l, info.zone, 'longGeneric', index.now);
        if (name && !/^(GMT|UTC)/.test(name)) info.keys.push(fold(name));
      });
    }
    return index.unnamed;
  }

  // "UTC+5:30", "gmt -3", "+9", "−10", "UTC" -> {sign, hours, minutes|null}, or {all: true} for
  // UTC alone, or null when the text is no offset.
  function parseOffset(text) {
    var s = String(text).trim().toLowerCase().replace(MINUS, '-').replace(/\s+/g, '');
    if (/^(utc|gmt|z)$/.test(s)) return { all: true };
    var m = /^(?:utc|gmt)?([+-])(\d{1,2})(?:[:.]?(\d{2}))?$/.exec(s);
    if (!m || Number(m[2]) > 14 || (m[3] !== undefined && Number(m[3]) > 59)) return null;
    return { sign: m[1] === '-' ? -1 : 1, hours: Number(m[2]), minutes: m[3] === undefined ? null : Number(m[3]) };
  }

  function byOffset(a, b) {
    return a.offset - b.offset || b.pop - a.pop || (a.zone < b.zone ? -1 : a.zone > b.zone ? 1 : 0);
  }

  // A zone found by its offset or its names; the place shown for it is its largest city.
  function zoneResult(info, kind, score) {
    return {
      zone: info.zone,
      offset: info.offset,
      city: info.city,
      cc: info.cc,
      kind: kind,
      score: score,
      pop: info.pop,
    };
  }

  // How well a folded key matches: 0 whole, 1 start, 2 start of a word, 3 inside (3 letters or
  // more typed), null not at all.
  function score(key, q) {
    if (key === q) return 0;
    var at = key.indexOf(q);
    if (at === 0) return 1;
    if (at < 0) return null;
    if (/[\s\-'(.]/.test(key.charAt(at - 1))) return 2;
    return q.length >= 3 ? 3 : null;
  }

  function bestScore(keys, q) {
    var best = null;
    for (var i = 0; i < keys.length; i++) {
      var s = score(keys[i], q);
      if (s !== null && (best === null || s < best)) best = s;
    }
    return best;
  }

  // Results, best first: [{zone, offset, city, cc, kind: 'city' | 'country' | 'zone' | 'offset', score}].
  // city and cc name the place shown for the zone (a zone's largest city when it was found
  // otherwise). Offsets come in numeric order; an empty query lists every zone that way.
  function find(index, query, limit) {
    limit = limit || LIMIT;
    var q = fold(query);
    var off = parseOffset(query);
    if (!q || off) {
      var zones = index.zones.slice().sort(byOffset);
      if (off && !off.all) {
        zones = zones.filter(function (z) {
          var sign = z.offset < 0 ? -1 : 1;
          var abs = Math.abs(z.offset);
          if (off.minutes !== null) return z.offset === off.sign * (off.hours * 60 + off.minutes);
          return Math.floor(abs / 60) === off.hours && (abs === 0 || sign === off.sign);
        });
      } else if (off && off.all) {
        // UTC itself first, then every zone from the farthest west.
        zones = zones
          .filter(function (z) {
            return z.zone === 'UTC';
          })
          .concat(
            zones.filter(function (z) {
              return z.offset === 0 && z.zone !== 'UTC';
            })
          )
          .concat(
            zones.filter(function (z) {
              return z.offset !== 0;
            })
          );
      }
      return zones.slice(0, limit).map(function (z) {
        return zoneResult(z, off ? 'offset' : 'zone', 0);
      });
    }
    var out = [];
    var seen = {};
    function push(r) {
      var key = r.zone + '|' + (r.city || '');
      if (seen[key] !== undefined) {
        var prev = out[seen[key]];
        if (r.score < prev.score) out[seen[key]] = r;
        return;
      }
      seen[key] = out.length;
      out.push(r);
    }
    index.cities.forEach(function (c) {
      var s = bestScore(c.keys, q);
      if (s === null) return;
      push({
        zone: c.zone,
        offset: index.byZone[c.zone].offset,
        city: c.name,
        cc: c.cc,
        kind: 'city',
        score: s,
        pop: c.pop,
      });
    });
    Object.keys(index.countries).forEach(function (cc) {
      var country = index.countries[cc];
      var s = bestScore(country.keys, q);
      if (s === null || s === 3) return;
      country.zones.forEach(function (z) {
        var c = country.top[z];
        push({ zone: z, offset: index.byZone[z].offset, city: c.name, cc: cc, kind: 'country', score: s, pop: c.pop });
      });
    });
    var cityScore = {};
    out.forEach(function (r) {
      if (cityScore[r.zone] === undefined || r.score < cityScore[r.zone]) cityScore[r.zone] = r.score;
    });
    index.zones.forEach(function (info) {
      var s = bestScore(info.keys, q);
      if (s === null) return;
      // A zone already found as well through a place in it needs no line of its own.
      if (cityScore[info.zone] !== undefined && cityScore[info.zone] <= s) return;
      push(zoneResult(info, 'zone', s));
    });
    out.sort(function (a, b) {
      return a.score - b.score || b.pop - a.pop || (a.zone < b.zone ? -1 : a.zone > b.zone ? 1 : 0);
    });
    return out.slice(0, limit);
  }

  T.zoneSearch = {
    fold: fold,
    build: build,
    addNames: addNames,
    find: find,
    parseOffset: parseOffset,
    offsetOf: offsetOf,
  };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

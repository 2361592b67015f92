'use strict';
// Pure helpers of the clock page: time and date text, zone names and offsets, the zone
// search, the address keys, dimming hours and the burn-in drift. No DOM here.

var TavrinClockFmt = (function () {
  // Building an Intl formatter costs far more than using one: keep them.
  var formatters = new Map();
  function formatter(locale, options) {
    var key = (locale || '') + '|' + JSON.stringify(options);
    var f = formatters.get(key);
    if (!f) {
      f = new Intl.DateTimeFormat(locale, options);
      formatters.set(key, f);
    }
    return f;
  }

  var MINUS = '\u2212';
  var ZONE_RULE = /^[A-Za-z0-9+\-/_]{0,64}$/;

  function uses12Hour(locale) {
    var o = formatter(locale, { hour: 'numeric' }).resolvedOptions();
    if (o.hourCycle) return o.hourCycle === 'h11' || o.hourCycle === 'h12';
    return !!o.hour12;
  }

  // The digits of the clock, split so that each part can sit in its own box.
  function timeParts(epochMs, opts) {
    opts = opts || {};
    var options = {
      hour: opts.hour12 ? 'numeric' : '2-digit', minute: '2-digit', second: '2-digit',
      hourCycle: opts.hour12 ? 'h12' : 'h23',
    };
    if (opts.timeZone) options.timeZone = opts.timeZone;
    var parts = formatter(opts.locale, options).formatToParts(epochMs);
    var out = { hour: '', minute: '', second: '', dayPeriod: '', periodFirst: false, separator: ':' };
    var seenHour = false;
    var sepTaken = false;
    for (var i = 0; i < parts.length; i++) {
      var p = parts[i];
      if (p.type === 'hour') { out.hour = p.value; seenHour = true; }
      else if (p.type === 'minute') out.minute = p.value;
      else if (p.type === 'second') out.second = p.value;
      else if (p.type === 'dayPeriod') { out.dayPeriod = p.value; out.periodFirst = !seenHour; }
      else if (p.type === 'literal' && seenHour && !sepTaken && out.minute === '') {
        out.separator = p.value.trim() || ':';
        sepTaken = true;
      }
    }
    return out;
  }

  // Hours and minutes only, as one string (the bottom panel, the picker's list).
  function shortTime(epochMs, opts) {
    opts = opts || {};
    var options = { hour: opts.hour12 ? 'numeric' : '2-digit', minute: '2-digit', hourCycle: opts.hour12 ? 'h12' : 'h23' };
    if (opts.timeZone) options.timeZone = opts.timeZone;
    return formatter(opts.locale, options).format(epochMs);
  }

  function dateLine(epochMs, opts) {
    opts = opts || {};
    var options = { weekday: 'long', day: 'numeric', month: 'long' };
    if (opts.timeZone) options.timeZone = opts.timeZone;
    return formatter(opts.locale, options).format(epochMs);
  }

  // Calendar fields of a moment in a zone (the engine's own zone when none is named).
  function fields(epochMs, timeZone) {
    if (!timeZone) {
      var d = new Date(epochMs);
      return {
        year: d.getFullYear(), month: d.getMonth() + 1, day: d.getDate(),
        hour: d.getHours(), minute: d.getMinutes(), second: d.getSeconds(),
      };
    }
    var parts = formatter('en-US', {
      timeZone: timeZone, hourCycle: 'h23', year: 'numeric', month: 'numeric', day: 'numeric',
      hour: 'numeric', minute: 'numeric', second: 'numeric',
    }).formatToParts(epochMs);
    var f = {};
    for (var i = 0; i < parts.length; i++) {
      if (parts[i].type !== 'literal') f[parts[i].type] = parseInt(parts[i].value, 10);
    }
    if (f.hour === 24) f.hour = 0;
    return { year: f.year, month: f.month, day: f.day, hour: f.hour, minute: f.minute, second: f.second };
  }

  // Minutes east of UTC in force at that moment.
  function zoneOffsetMinutes(epochMs, timeZone) {
    if (!timeZone) return -new Date(epochMs).getTimezoneOffset();
    var f = fields(epochMs, timeZone);
    var wall = Date.UTC(f.year, f.month - 1, f.day, f.hour, f.minute, f.second);
    return Math.round((wall - Math.floor(epochMs / 1000) * 1000) / 60000);
  }

  // "+5 h 30 min", "−3 h", "same time".
  function offsetText(diffMinutes) {
    if (diffMinutes === 0) return 'same time';
    var sign = diffMinutes < 0 ? MINUS : '+';
    var m = Math.abs(diffMinutes);
    var h = Math.floor(m / 60);
    var rest = m % 60;
    if (h === 0) return sign + rest + ' min';
    return sign + h + ' h' + (rest ? ' ' + rest + ' min' : '');
  }

  // "UTC+5:30", "UTC−3", "UTC".
  function utcLabel(offsetMinutes) {
    if (offsetMinutes === 0) return 'UTC';
    var m = Math.abs(offsetMinutes);
    var rest = m % 60;
    return 'UTC' + (offsetMinutes < 0 ? MINUS : '+') + Math.floor(m / 60) + (rest ? ':' + (rest < 10 ? '0' : '') + rest : '');
  }

  function dayNumber(f) {
    return Date.UTC(f.year, f.month - 1, f.day) / 86400000;
  }

  // The other zone's calendar day against the local one: -1, 0 or +1.
  function dayDifference(epochMs, timeZone, localZone) {
    return dayNumber(fields(epochMs, timeZone)) - dayNumber(fields(epochMs, localZone));
  }

  function dayMark(diffDays) {
    if (diffDays === 0) return '';
    var n = Math.abs(diffDays);
    return (diffDays > 0 ? '+' : MINUS) + n + (n === 1 ? ' day' : ' days');
  }

  // Everything the bottom panel shows for a zone at a moment.
  function zoneSummary(epochMs, zone, opts) {
    opts = opts || {};
    var diff = zoneOffsetMinutes(epochMs, zone) - zoneOffsetMinutes(epochMs, opts.localZone);
    return {
      place: placeName(zone),
      time: shortTime(epochMs, { locale: opts.locale, hour12: opts.hour12, timeZone: zone }),
      offset: offsetText(diff),
      day: dayMark(dayDifference(epochMs, zone, opts.localZone)),
    };
  }

  var UTC_NAMES = ['UTC', 'Etc/UTC', 'Etc/UCT', 'UCT', 'GMT', 'Etc/GMT', 'Etc/GMT0', 'Etc/GMT+0', 'Etc/GMT-0',
    'Etc/Greenwich', 'Etc/Universal', 'Etc/Zulu', 'Universal', 'Zulu', 'Greenwich', 'GMT0', 'GMT+0', 'GMT-0'];

  function placeName(zone) {
    if (UTC_NAMES.indexOf(zone) >= 0) return 'UTC';
    // Etc/GMT+5 lies five hours behind UTC: the sign of these names is the other way round.
    var etc = /^Etc\/GMT([+-])(\d{1,2})$/.exec(zone);
    if (etc) return 'UTC' + (etc[1] === '+' ? MINUS : '+') + Number(etc[2]);
    var segments = String(zone).split('/');
    return segments[segments.length - 1].replace(/_/g, ' ');
  }

  function regionName(zone) {
    var segments = String(zone).split('/');
    return segments.slice(0, -1).join(' / ').replace(/_/g, ' ');
  }

  function isKnownZone(zone) {
    if (!zone || !ZONE_RULE.test(zone)) return false;
    try {
      formatter('en-US', { timeZone: zone });
      return true;
    } catch (e) {
      return false;
    }
  }

  // What the program accepts after "timezone:".
  function isPostableZone(zone) {
    return typeof zone === 'string' && ZONE_RULE.test(zone);
  }

  // Engines list some zones under names that the zone database has since replaced.
  var RENAMED = {
    'Africa/Asmera': 'Africa/Asmara', 'America/Buenos_Aires': 'America/Argentina/Buenos_Aires',
    'America/Catamarca': 'America/Argentina/Catamarca', 'America/Cordoba': 'America/Argentina/Cordoba',
    'America/Jujuy': 'America/Argentina/Jujuy', 'America/Mendoza': 'America/Argentina/Mendoza',
    'America/Coral_Harbour': 'America/Atikokan', 'America/Godthab': 'America/Nuuk',
    'America/Indianapolis': 'America/Indiana/Indianapolis', 'America/Louisville': 'America/Kentucky/Louisville',
    'Asia/Calcutta': 'Asia/Kolkata', 'Asia/Katmandu': 'Asia/Kathmandu', 'Asia/Rangoon': 'Asia/Yangon',
    'Asia/Saigon': 'Asia/Ho_Chi_Minh', 'Atlantic/Faeroe': 'Atlantic/Faroe', 'Europe/Kiev': 'Europe/Kyiv',
    'Pacific/Enderbury': 'Pacific/Kanton', 'Pacific/Ponape': 'Pacific/Pohnpei', 'Pacific/Truk': 'Pacific/Chuuk',
  };

  // The zones the picker offers: the engine's list under current names (where the engine
  // knows them), plus UTC, sorted.
  function zoneList(engineZones) {
    var seen = new Set();
    var out = [];
    var add = function (z) {
      if (!seen.has(z) && isPostableZone(z)) { seen.add(z); out.push(z); }
    };
    for (var i = 0; i < engineZones.length; i++) {
      var z = engineZones[i];
      add(RENAMED[z] && isKnownZone(RENAMED[z]) ? RENAMED[z] : z);
    }
    if (isKnownZone('UTC')) add('UTC');
    return out.sort();
  }

  function normalize(text) {
    return String(text).toLowerCase().replace(/[_/]+/g, ' ').replace(/\s+/g, ' ').trim();
  }

  // The picker's search: every word typed must appear in the zone's name (city or region),
  // case and underscores aside; cities that begin with the text come first.
  function filterZones(zones, query) {
    var q = normalize(query);
    if (!q) return zones.slice();
    var words = q.split(' ');
    var ranked = [];
    for (var i = 0; i < zones.length; i++) {
      var zone = zones[i];
      var hay = normalize(zone);
      var city = normalize(placeName(zone));
      var all = true;
      for (var w = 0; w < words.length && all; w++) all = hay.indexOf(words[w]) >= 0 || city.indexOf(words[w]) >= 0;
      if (!all) continue;
      var rank = city.indexOf(q) === 0 ? 0 : city.indexOf(q) > 0 ? 1 : (' ' + hay).indexOf(' ' + words[0]) >= 0 ? 2 : 3;
      ranked.push({ zone: zone, rank: rank, city: city });
    }
    ranked.sort(function (a, b) {
      return a.rank - b.rank || (a.city < b.city ? -1 : a.city > b.city ? 1 : 0) || (a.zone < b.zone ? -1 : 1);
    });
    return ranked.map(function (r) { return r.zone; });
  }

  // The page's address keys. The program writes "+" as %2B; a bare "+" would read as a blank.
  function readAddress(search) {
    var params = new URLSearchParams(search || '');
    var tz = params.get('tz');
    tz = tz ? tz.trim().replace(/ /g, '+') : '';
    return { tz: tz, ab: params.get('ab') === '1' };
  }

  // The address query with tz replaced (or removed when empty), other keys kept in place.
  function withZone(search, zone) {
    var params = new URLSearchParams(search || '');
    if (zone) params.set('tz', zone);
    else params.delete('tz');
    var text = params.toString().replace(/%2F/gi, '/');
    return text ? '?' + text : '';
  }

  // Hours between which the clock dims: from 22 until 7 spans midnight; equal hours never dim.
  function isDimHour(hour, from, until) {
    if (from === until) return false;
    if (from < until) return hour >= from && hour < until;
    return hour >= from || hour < until;
  }

  // Burn-in drift: a slow walk that moves a few pixels a minute and stays within 1% of
  // the window either way (2% end to end).
  function drift(minuteIndex, width, height) {
    var ax = Math.min(6, Math.floor(width * 0.01));
    var ay = Math.min(6, Math.floor(height * 0.01));
    return {
      x: Math.round(ax * Math.sin((2 * Math.PI * minuteIndex) / 37)),
      y: Math.round(ay * Math.sin((2 * Math.PI * minuteIndex) / 29 + 1)),
    };
  }

  return {
    uses12Hour: uses12Hour, timeParts: timeParts, shortTime: shortTime, dateLine: dateLine, fields: fields,
    zoneOffsetMinutes: zoneOffsetMinutes, offsetText: offsetText, utcLabel: utcLabel,
    dayDifference: dayDifference, dayMark: dayMark, zoneSummary: zoneSummary, placeName: placeName,
    regionName: regionName, isKnownZone: isKnownZone, isPostableZone: isPostableZone, zoneList: zoneList, filterZones: filterZones,
    readAddress: readAddress, withZone: withZone, isDimHour: isDimHour, drift: drift,
  };
})();

if (typeof module !== 'undefined') module.exports = TavrinClockFmt;

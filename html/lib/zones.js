// Time zones for the clock page: offsets in force, the bottom panel's summary, zone names, the
// list the picker offers. Pure: no DOM, runs in node.
(function (T) {
  'use strict';

  var MINUS = '\u2212';
  var ZONE_RULE = /^[A-Za-z0-9+\-/_]{0,64}$/;

  // Minutes east of UTC in force at that moment.
  function zoneOffsetMinutes(epochMs, timeZone) {
    if (!timeZone) return -new Date(epochMs).getTimezoneOffset();
    var f = T.timefmt.fields(epochMs, timeZone);
    var wall = Date.UTC(f.year, f.month - 1, f.day, f.hour, f.minute, f.second);
    return Math.round((wall - Math.floor(epochMs / 1000) * 1000) / 60000);
  }

  // "+5 hrs 30 mins", "-3 hrs", "same time", in the language.
  function offsetText(diffMinutes, locale) {
    if (diffMinutes === 0) return T.i18n.t('zone.sameTime');
    return T.timefmt.duration(diffMinutes, locale, true);
  }

  // "UTC+5:30", "UTC−3", "UTC".
  function utcLabel(offsetMinutes) {
    if (offsetMinutes === 0) return 'UTC';
    var m = Math.abs(offsetMinutes);
    var rest = m % 60;
    return (
      'UTC' + (offsetMinutes < 0 ? MINUS : '+') + Math.floor(m / 60) + (rest ? ':' + (rest < 10 ? '0' : '') + rest : '')
    );
  }

  function dayNumber(f) {
    return Date.UTC(f.year, f.month - 1, f.day) / 86400000;
  }

  // The other zone's calendar day against the local one: -1, 0 or +1.
  function dayDifference(epochMs, timeZone, localZone) {
    return dayNumber(T.timefmt.fields(epochMs, timeZone)) - dayNumber(T.timefmt.fields(epochMs, localZone));
  }

  // "tomorrow", "yesterday": as the world clocks word a place's day.
  function dayMark(diffDays, locale) {
    return diffDays === 0 ? '' : T.timefmt.relativeDays(diffDays, locale);
  }

  // Everything the bottom panel shows for a zone at a moment.
  function zoneSummary(epochMs, zone, opts) {
    opts = opts || {};
    var diff = zoneOffsetMinutes(epochMs, zone) - zoneOffsetMinutes(epochMs, opts.localZone);
    return {
      place: placeName(zone),
      time: T.timefmt.shortTime(epochMs, { locale: opts.locale, hour12: opts.hour12, timeZone: zone }),
      offset: offsetText(diff, opts.locale),
      day: dayMark(dayDifference(epochMs, zone, opts.localZone), opts.locale),
    };
  }

  var UTC_NAMES = [
    'UTC',
    'Etc/UTC',
    'Etc/UCT',
    'UCT',
    'GMT',
    'Etc/GMT',
    'Etc/GMT0',
    'Etc/GMT+0',
    'Etc/GMT-0',
    'Etc/Greenwich',
    'Etc/Universal',
    'Etc/Zulu',
    'Universal',
    'Zulu',
    'Greenwich',
    'GMT0',
    'GMT+0',
    'GMT-0',
  ];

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
      T.timefmt.formatter('en-US', { timeZone: zone });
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
    'Africa/Asmera': 'Africa/Asmara',
    'America/Buenos_Aires': 'America/Argentina/Buenos_Aires',
    'America/Catamarca': 'America/Argentina/Catamarca',
    'America/Cordoba': 'America/Argentina/Cordoba',
    'America/Jujuy': 'America/Argentina/Jujuy',
    'America/Mendoza': 'America/Argentina/Mendoza',
    'America/Coral_Harbour': 'America/Atikokan',
    'America/Godthab': 'America/Nuuk',
    'America/Indianapolis': 'America/Indiana/Indianapolis',
    'America/Louisville': 'America/Kentucky/Louisville',
    'Asia/Calcutta': 'Asia/Kolkata',
    'Asia/Katmandu': 'Asia/Kathmandu',
    'Asia/Rangoon': 'Asia/Yangon',
    'Asia/Saigon': 'Asia/Ho_Chi_Minh',
    'Atlantic/Faeroe': 'Atlantic/Faroe',
    'Europe/Kiev': 'Europe/Kyiv',
    'Pacific/Enderbury': 'Pacific/Kanton',
    'Pacific/Ponape': 'Pacific/Pohnpei',
    'Pacific/Truk': 'Pacific/Chuuk',
  };

  // The zones the picker offers: the engine's list under current names (where the engine
  // knows them), plus UTC, sorted.
  function zoneList(engineZones) {
    var seen = new Set();
    var out = [];
    var add = function (z) {
      if (!seen.has(z) && isPostableZone(z)) {
        seen.add(z);
        out.push(z);
      }
    };
    for (var i = 0; i < engineZones.length; i++) {
      var z = engineZones[i];
      add(RENAMED[z] && isKnownZone(RENAMED[z]) ? RENAMED[z] : z);
    }
    if (isKnownZone('UTC')) add('UTC');
    return out.sort();
  }

  T.zones = {
    MINUS: MINUS,
    zoneOffsetMinutes: zoneOffsetMinutes,
    offsetText: offsetText,
    utcLabel: utcLabel,
    dayDifference: dayDifference,
    dayMark: dayMark,
    zoneSummary: zoneSummary,
    placeName: placeName,
    regionName: regionName,
    isKnownZone: isKnownZone,
    isPostableZone: isPostableZone,
    zoneList: zoneList,
  };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// The clock page's address keys: reading tz and ab, and writing tz back so a reload keeps the
// zone. Pure: no DOM, runs in node.
(function (T) {
  'use strict';

  // The program writes "+" as %2B; a bare "+" would read as a blank.
  function read(search) {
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

  T.address = { read: read, withZone: withZone };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

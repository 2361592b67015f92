// What the user was typing when the program reloads the page on its own (the system's zone
// changed): kept in the session's storage over the reload, taken back once after the load, then
// forgotten. Touches no DOM: it is handed the window whose session storage it uses (reaching
// that storage may itself throw where storage is refused).
(function (T) {
  'use strict';

  var KEY = 'tavrin.keptInput';

  // kept: {part: what it keeps}; true when anything was kept.
  function keep(win, kept) {
    var any = Object.keys(kept).length > 0;
    try {
      if (any) win.sessionStorage.setItem(KEY, JSON.stringify(kept));
      else win.sessionStorage.removeItem(KEY);
    } catch (e) {
      return false;
    }
    return any;
  }

  // What the last page kept ({} when nothing), and no longer kept.
  function take(win) {
    var kept;
    try {
      kept = JSON.parse(win.sessionStorage.getItem(KEY));
      win.sessionStorage.removeItem(KEY);
    } catch (e) {
      kept = null;
    }
    return kept && typeof kept === 'object' ? kept : {};
  }

  T.keptInput = { KEY: KEY, keep: keep, take: take };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

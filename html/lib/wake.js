// What the program needs to know to wake the computer and to tell of a ring outside the window.
// Pure: instants and texts in, the messages to post out.
(function (T) {
  'use strict';

  // The earliest of the instants given (ms since the epoch); null, undefined and non-finite
  // values count as none. null when there is none.
  function earliest(instants) {
    var best = null;
    instants.forEach(function (at) {
      if (typeof at !== 'number' || !isFinite(at) || at <= 0) return;
      if (best === null || at < best) best = at;
    });
    return best === null ? null : Math.floor(best);
  }

  // post(text): told "wake:" and the instant the computer must be awake, or "wake:" alone when
  // there is none; only when that changes, and the first time in any case.
  function create(post) {
    var sent = null;
    return {
      update: function (instant) {
        var text = 'wake:' + (instant === null ? '' : String(instant));
        if (text === sent) return;
        sent = text;
        post(text);
      },
    };
  }

  var TITLE_LIMIT = 300;
  var BODY_LIMIT = 1000;

  function oneLine(text, limit) {
    var line = String(text || '')
      .replace(/\s*[\r\n\u2028\u2029]+\s*/g, ' ')
      .trim();
    return line.length > limit ? line.slice(0, limit - 1) + '\u2026' : line;
  }

  // The "ring:" message for the ring shown: {title, body, stop, snooze} with snooze empty when
  // nothing of it can be snoozed; null (no ring) gives "ring:" alone, which withdraws the notice.
  function ringMessage(notice) {
    if (!notice) return 'ring:';
    return (
      'ring:' +
      [
        oneLine(notice.title, TITLE_LIMIT),
        oneLine(notice.body, BODY_LIMIT),
        oneLine(notice.stop, TITLE_LIMIT),
        oneLine(notice.snooze, TITLE_LIMIT),
      ].join('\n')
    );
  }

  T.wake = { earliest: earliest, create: create, ringMessage: ringMessage };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// What the program needs to know to wake the computer and to tell of a ring outside the window.
// Touches no DOM: instants and texts in, what to tell the program out, through T.program.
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

  // The next alarm on the face and the instant the program must wake the computer for: the next
  // alarm, snooze or end of a running timer. The face's lines are worked out once a minute, at the
  // instant they change and whenever the alarms change; the program is told once the alarms are
  // read, and whenever that instant changes (the timers' at each tick).
  // opts: program (T.program), show(lines) writes the face's lines ({line, countdown, holiday}),
  // reschedule() once they changed (the clock's next tick may come sooner).
  function create(opts) {
    var alarms = null;
    var timers = null;
    var alarmsRead = true;
    var minute = -1;
    var changes = null; // when the face's lines change next, or null
    var alarmAt = null;

    function update() {
      if (!alarmsRead || !timers) return;
      opts.program.wake(earliest([alarmAt, timers.nextEnd()]));
    }

    function alarmsChanged(now) {
      minute = Math.floor(now / 60000);
      var lines = alarms ? alarms.faceLines(now) : { line: '', countdown: '', holiday: '', changes: null };
      changes = lines.changes;
      opts.show(lines);
      var next = alarms ? alarms.next(now) : null;
      alarmAt = next ? next.at : null;
      update();
      opts.reschedule();
    }

    return {
      // The alarms part (faceLines(now), next(now)), or null without one: nothing is told of the
      // alarms before alarmsRead().
      watchAlarms: function (part) {
        alarms = part;
        alarmsRead = !part;
      },
      // The timers part (nextEnd()): nothing is told before it is there.
      watchTimers: function (part) {
        timers = part;
      },
      alarmsRead: function (now) {
        alarmsRead = true;
        alarmsChanged(now);
      },
      alarmsChanged: alarmsChanged,
      // A timer or the stopwatch started or stopped.
      update: update,
      tick: function (now) {
        var changed = changes !== null && now >= changes;
        if (Math.floor(now / 60000) !== minute || changed) alarmsChanged(now);
        update();
      },
      // When the face's lines change next (the clock ticks then), or null.
      changesAt: function () {
        return changes;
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

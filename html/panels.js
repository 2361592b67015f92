// Wires the views beside the clock (timers, stopwatch, world clocks) to the page: their words,
// clocks and storage, the ringing of a timer's end, the zone picker for a new place, and the
// view switch with its keys. main.js creates this once.
(function (T) {
  'use strict';

  // opts: doc, stage, controls, before (the controls' button to insert the views' buttons before),
  // state ({locale, hour12}), post(text), storage() (where the views keep what they keep; the
  // engine's localStorage when not given), alarms() (the alarms part or null), picker,
  // closeOthers() (the clock's dialogs), blocked() (a dialog of the clock is open, or an alarm rings),
  // onRunChange() (a timer or the stopwatch started, stopped, or moved between its view and the clock).
  function create(opts) {
    var doc = opts.doc;
    var win = doc.defaultView;
    var t = function (key, params) {
      return T.i18n ? T.i18n.t(key, params) : key;
    };
    var common = {
      doc: doc,
      stage: opts.stage,
      t: t,
      locale: function () {
        return opts.state.locale;
      },
      hour12: function () {
        return opts.state.hour12;
      },
      storage:
        opts.storage ||
        function () {
          return win.localStorage;
        },
      now: function () {
        return Date.now();
      },
      mono: function () {
        return win.performance.now();
      },
      onRunChange: opts.onRunChange,
    };
    function withOpts(extra) {
      var o = {};
      Object.keys(common).forEach(function (k) {
        o[k] = common[k];
      });
      Object.keys(extra).forEach(function (k) {
        o[k] = extra[k];
      });
      return o;
    }
    var modes = null;
    function openChange(name) {
      return function (open) {
        if (!modes) return;
        if (open) modes.open(name);
        else modes.closed(name);
      };
    }

    var timers = T.timerPanel.create(
      withOpts({
        ring: function (info) {
          var alarms = opts.alarms();
          // Without the alarms part a timer's end still brings the window forward.
          if (alarms && alarms.ringTimer) alarms.ringTimer(info);
          else opts.post('alarm');
        },
        unring: function (id) {
          var alarms = opts.alarms();
          if (alarms && alarms.unringTimer) alarms.unringTimer(id);
        },
        preview: function (sound) {
          var alarms = opts.alarms();
          if (alarms && alarms.previewTone) alarms.previewTone(sound);
        },
        onOpenChange: openChange('timers'),
      })
    );
    var stopwatch = T.stopwatchPanel.create(withOpts({ onOpenChange: openChange('stopwatch') }));
    var world = T.worldPanel.create(
      withOpts({
        pick: function (onPlace) {
          opts.picker.pickPlace(onPlace);
        },
        onOpenChange: openChange('world'),
      })
    );
    modes = T.modes.create({
      doc: doc,
      t: t,
      controls: opts.controls,
      before: opts.before,
      panels: { timers: timers, stopwatch: stopwatch, world: world },
      beforeOpen: opts.closeOthers,
      blocked: opts.blocked,
    });

    function relabel() {
      modes.relabel();
      timers.relabel();
      stopwatch.relabel();
      world.relabel();
    }
    relabel();

    // Another page on the same localStorage changed what is stored: follow it.
    win.addEventListener('storage', function (ev) {
      if (ev.key === T.timers.STORAGE_KEY) timers.reload();
      else if (ev.key === T.stopwatch.STORAGE_KEY) stopwatch.reload();
      else if (ev.key === T.worldClocks.STORAGE_KEY) world.reload();
    });

    return {
      timers: timers,
      stopwatch: stopwatch,
      world: world,
      modes: modes,
      relabel: relabel,
      tick: function (now) {
        timers.tick(now);
        stopwatch.tick(now);
        world.tick(now);
      },
      handleKey: modes.handleKey,
      // A running timer or a stopwatch beside the clock shows seconds that change.
      everySecond: function () {
        return timers.running() || stopwatch.ticking();
      },
    };
  }

  T.panels = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

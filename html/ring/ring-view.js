// The ringing view: the alert dialog that shows which alarms ring, with Snooze and Dismiss.
// It writes the DOM and nothing else; the ringer (ringer.js) decides.
(function (T) {
  'use strict';

  // text: the words shared with the alarms (lib/walltime.js); on: {snooze, dismiss}.
  function create(doc, root, text, on) {
    var h = function (tag, attrs, children) {
      return T.dom.h(doc, tag, attrs, children);
    };
    var view = null;
    var nowEl = null;
    var shownNow = '';
    var overtimeSince = null; // when the timers that alone ring ran out, else null
    var t = function (key, params) {
      return T.i18n.t(key, params);
    };
    // What begins to ring, read out at once by a screen reader: only the ring writes here, and
    // the region is there before its first words, as screen readers need.
    var announcer = h('p', { id: 'ring-announce', class: 'visually-hidden', 'aria-live': 'assertive' });
    root.appendChild(announcer);

    // ringing: [{id, label, time, late, source}] (a timer's: {kind: 'timer', label, length, at,
    // started, words: {detail}}); snoozeMin: the one alarm's snooze, or null; buttons: the buttons' words
    // when only timers ring ({snooze: '+1 min', dismiss: 'Stop'}), or null.
    function render(ringing, snoozeMin, buttons) {
      if (!view) {
        view = h('div', {
          class: 'alarm-ringing',
          role: 'alertdialog',
          'aria-modal': 'true',
          'aria-labelledby': 'alarm-ring-title',
          'aria-describedby': 'alarm-ring-detail',
        });
        root.appendChild(view);
      }
      var one = ringing.length === 1 ? ringing[0] : null;
      var timers = ringing.filter(function (g) {
        return g.kind === 'timer';
      }).length;
      // Alarms show the time now, large, their own time in the line below with how late it
      // rings. Timers alone show how long ago they ran out, counting on as phone timers do:
      // their length there would read as a time of day or as time left.
      overtimeSince = timers === ringing.length ? Math.min.apply(Math, ringing.map(endOf)) : null;
      nowEl = h('time', { id: 'alarm-ring-now', class: overtimeSince === null ? '' : 'overtime' });
      shownNow = '';
      var detail = h(
        'ul',
        { id: 'alarm-ring-detail', class: 'alarm-ring-detail' },
        ringing.map(function (g) {
          var bits = [];
          if (!one && g.label) bits.push(g.label);
          if (g.kind === 'timer') bits.push(g.words.detail);
          else {
            bits.push(t('ring.setFor', { time: text.time(g.time) }));
            if (g.source === 'snooze') bits.push(t('ring.snoozed'));
          }
          var late = text.late(g.late);
          if (late) bits.push(late);
          return h('li', { text: bits.join(' \u00b7 ') });
        })
      );
      view.replaceChildren(
        h('div', { class: 'alarm-ring-body' }, [
          h('p', { class: 'alarm-ring-time' }, [nowEl]),
          h('h2', {
            id: 'alarm-ring-title',
            class: 'alarm-ring-title',
            text: one
              ? one.label || t('alarms.untitled')
              : timers === ringing.length
                ? t('ring.timerCount', { count: timers })
                : timers
                  ? t('ring.alarmsAndTimers')
                  : t('ring.count', { count: ringing.length }),
          }),
          detail,
          h('div', { class: 'alarm-ring-buttons' }, [
            h(
              'button',
              {
                type: 'button',
                class: 'alarm-snooze',
                'aria-keyshortcuts': 'S Space',
                on: { click: on.snooze },
              },
              [
                h('span', {
                  text: buttons
                    ? buttons.snooze
                    : snoozeMin
                      ? t('ring.snoozeFor', { count: snoozeMin })
                      : t('ring.snooze'),
                }),
                h('small', { text: t('ring.snoozeKeys') }),
              ]
            ),
            h(
              'button',
              {
                type: 'button',
                class: 'alarm-dismiss',
                'aria-keyshortcuts': 'Enter',
                on: { click: on.dismiss },
              },
              [
                h('span', { text: buttons ? buttons.dismiss : t('ring.dismiss') }),
                h('small', { text: t('ring.dismissKeys') }),
              ]
            ),
          ]),
        ])
      );
    }

    function endOf(g) {
      return typeof g.at === 'number' ? g.at : g.started;
    }

    // Writes the time now only when the minute shown changes; a timer's overtime each second.
    function setNow(now) {
      if (!nowEl) return;
      if (overtimeSince !== null) {
        var over = '\u2212' + T.duration.clock(Math.max(0, now - overtimeSince));
        if (over === shownNow) return;
        shownNow = over;
        nowEl.textContent = over;
        nowEl.setAttribute('datetime', 'PT' + Math.floor(Math.max(0, now - overtimeSince) / 1000) + 'S');
        return;
      }
      var s = text.settings();
      var shown = T.timefmt.shortTime(now, { locale: s.locale, hour12: s.hour12 });
      if (shown === shownNow) return;
      shownNow = shown;
      nowEl.textContent = shown;
      nowEl.setAttribute('datetime', T.timefmt.isoMinute(T.timefmt.fields(now)));
    }

    function remove() {
      if (!view) return;
      view.remove();
      view = null;
    }

    // A new text node each time, so that the same words for a later ring are read again.
    function announce(words) {
      if (words) announcer.replaceChildren(doc.createTextNode(words));
      else announcer.replaceChildren();
    }

    return {
      render: render,
      setNow: setNow,
      remove: remove,
      announce: announce,
      element: function () {
        return view;
      },
    };
  }

  T.ringView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

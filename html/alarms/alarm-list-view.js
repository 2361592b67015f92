// The alarms view: the dialog with the list of alarms, its message line, the slot for the
// editor and the button that adds one. It writes the DOM and nothing else; alarms.js decides.
(function (T) {
  'use strict';

  // text: the alarms wording; on: {close, add, replace, remove(entry), setEnabled(id, on),
  // edit(id), toggleSkip(id), cancelSnooze(id), undo, startWithComputer(on),
  // startClockForAlarms(on), holiday: {edit, save(first, last), clear} (holiday-view.js)}.
  function create(doc, text, on) {
    var h = function (tag, attrs, children) {
      return T.dom.h(doc, tag, attrs, children);
    };
    var sheet = null;
    var t = function (key, params) {
      return T.i18n.t(key, params);
    };
    var holidayView = T.holidayView.create(doc, text, on.holiday);

    function open() {
      sheet = h('div', {
        class: 'alarms-sheet',
        role: 'dialog',
        'aria-modal': 'true',
        'aria-labelledby': 'alarms-title',
      });
      sheet.addEventListener('click', function (ev) {
        if (ev.target === sheet) on.close();
      });
      sheet.appendChild(
        h('div', { class: 'alarms-card' }, [
          h('div', { class: 'alarms-head' }, [
            h('h2', { id: 'alarms-title', text: t('alarms.title') }),
            h('button', {
              type: 'button',
              class: 'alarms-close',
              'data-key': 'close',
              on: { click: on.close },
              text: t('alarms.close'),
            }),
          ]),
          h('div', { class: 'alarms-note' }, [
            h('p', { class: 'alarms-message', role: 'status', 'aria-live': 'polite' }),
            h('button', {
              type: 'button',
              class: 'alarms-undo',
              'data-key': 'undo',
              hidden: true,
              on: { click: on.undo },
              text: t('alarms.undo'),
            }),
          ]),
          h('div', { class: 'alarms-body' }),
          h('div', { class: 'alarms-editor-slot' }),
          h('div', { class: 'alarms-actions' }, [
            h('button', {
              type: 'button',
              class: 'alarms-add',
              'data-key': 'add',
              on: { click: on.add },
              text: t('alarms.add'),
            }),
            // Closing the clock stays immediate: the view says plainly what that means.
            h('p', { class: 'alarms-running', text: t('alarms.onlyWhileRunning') }),
          ]),
          // The holiday: what it does now, and its form in place of its buttons while open.
          holidayView.build(),
          // What the computer does for the alarms: shown once the program has told.
          h('div', { class: 'alarms-system' }, [
            // Said only while there is an alarm it concerns, with what the user can do about it.
            h('p', { class: 'alarms-nowake', role: 'note', hidden: true }, [
              h('span', { text: t('alarms.noWake') }),
              ' ',
              h('span', { class: 'alarms-nowake-advice', text: t('alarms.noWakeAdvice') }),
            ]),
            setting('autostart', t('alarms.autostart'), on.startWithComputer),
            setting('startclock', t('alarms.startClock'), on.startClockForAlarms),
          ]),
        ])
      );
      return sheet;
    }

    // One of the computer's settings for the alarms: its words, and a switch like the alarms' own.
    function setting(key, words, change) {
      var id = 'alarms-setting-' + key;
      return h('div', { class: 'alarms-setting alarms-' + key, hidden: true }, [
        h('label', { for: id, text: words }),
        h('input', {
          type: 'checkbox',
          role: 'switch',
          class: 'alarm-switch',
          id: id,
          'data-key': key,
          on: {
            change: function (ev) {
              change(ev.target.checked);
            },
          },
        }),
      ]);
    }

    // state: {canWake, autostart, startClock, canStartClock}, each true, false, or null while the
    // program has not told.
    var systemState = { canWake: null };
    var anySet = false;
    function showNoWake() {
      if (sheet) sheet.querySelector('.alarms-nowake').hidden = !(systemState.canWake === false && anySet);
    }
    function system(state) {
      if (!sheet) return;
      systemState = state;
      showNoWake();
      sheet.querySelector('.alarms-autostart').hidden = state.autostart === null;
      sheet.querySelector('[data-key="autostart"]').checked = state.autostart === true;
      // The choice is offered only where the system can start the clock; the line under the list
      // says what closing the clock does.
      var comesBack = state.startClock === true && state.canStartClock === true;
      sheet.querySelector('.alarms-startclock').hidden = state.startClock === null || state.canStartClock !== true;
      sheet.querySelector('[data-key="startclock"]').checked = state.startClock === true;
      sheet.querySelector('.alarms-running').textContent = t(
        comesBack ? 'alarms.comesBack' : 'alarms.onlyWhileRunning'
      );
    }

    function close() {
      if (sheet) sheet.remove();
      sheet = null;
      holidayView.detach();
    }

    // withUndo: the message tells of a delete, and Undo shows beside it.
    function say(message, isError, withUndo) {
      if (!sheet) return;
      var p = sheet.querySelector('.alarms-message');
      p.textContent = message;
      p.classList.toggle('error', !!isError);
      sheet.querySelector('.alarms-undo').hidden = !withUndo;
    }

    // model: {loaded, blocked ({text, reason} or null), entries, now}. The focus stays on the
    // control it was on when that control is drawn again.
    function render(model) {
      if (!sheet) return;
      var focusKey = sheet.contains(doc.activeElement) && doc.activeElement.getAttribute('data-key');
      var body = sheet.querySelector('.alarms-body');
      holidayView.render(model.holiday || null, model.now);
      var parts = [];
      if (!model.loaded) {
        parts.push(h('p', { class: 'alarms-empty', text: t('alarms.waiting') }));
      } else if (model.blocked) {
        parts.push(
          h('div', { class: 'alarms-blocked' }, [
            h('p', {
              text: t(model.blocked.reason === 'not-json' ? 'alarms.blocked.notJson' : 'alarms.blocked.notArray'),
            }),
            h('label', { for: 'alarms-raw', text: t('alarms.blocked.raw') }),
            h('textarea', { id: 'alarms-raw', readonly: true, rows: '4', spellcheck: 'false' }),
            h('button', {
              type: 'button',
              'data-key': 'replace',
              on: { click: on.replace },
              text: t('alarms.blocked.replace'),
            }),
          ])
        );
      } else {
        var list = h(
          'ul',
          { class: 'alarms-list', 'aria-label': t('alarms.list') },
          T.alarmList.byTime(model.entries).map(function (e, i) {
            return renderEntry(e, i, model.now, model.holiday || null);
          })
        );
        parts.push(list);
        if (!model.entries.length) parts.push(h('p', { class: 'alarms-empty', text: t('alarms.empty') }));
      }
      body.replaceChildren.apply(body, parts);
      anySet =
        !!model.loaded &&
        !model.blocked &&
        model.entries.some(function (e) {
          return e.kept === undefined && (e.enabled || T.schedule.nextRing(e, model.now, null).snoozed);
        });
      showNoWake();
      // The whole label lies over the rows below only where the row's own line cut it short.
      body.querySelectorAll('.alarm-row').forEach(function (row) {
        var label = row.querySelector('.alarm-label');
        row.classList.toggle('label-cut', !!label && label.scrollWidth > label.clientWidth);
      });
      var raw = body.querySelector('#alarms-raw');
      if (raw) raw.value = model.blocked.text;
      sheet.querySelector('.alarms-add').disabled = !model.loaded || !!model.blocked;
      if (focusKey) {
        var again = sheet.querySelector('[data-key="' + focusKey + '"]');
        if (again) again.focus();
        else focusIn(null);
      }
    }

    function renderEntry(e, index, now, holiday) {
      if (e.kept !== undefined) {
        var id = e.kept && typeof e.kept === 'object' && typeof e.kept.id === 'string' ? e.kept.id : '';
        return h('li', { class: 'alarm-row alarm-kept' }, [
          h('div', { class: 'alarm-main' }, [
            h('span', {
              class: 'alarm-label',
              text:
                e.why !== 'newer'
                  ? t('alarms.kept.unreadable')
                  : id
                    ? t('alarms.kept.newerId', { id: id })
                    : t('alarms.kept.newer'),
            }),
          ]),
          h('div', { class: 'alarm-buttons' }, [
            h('button', {
              type: 'button',
              'data-key': 'kept:' + index,
              on: {
                click: function () {
                  on.remove(e);
                },
              },
              'aria-label': t('alarms.kept.delete'),
              text: t('alarms.delete'),
            }),
          ]),
        ]);
      }
      var name = text.name(e);
      var next = T.schedule.nextRing(e, now, holiday);
      var status;
      if (next.snoozed) status = t('alarms.status.snoozed', { when: text.instant(next.at) });
      else if (!e.enabled) status = t('alarms.status.off');
      else if (next.at === null) status = t('alarms.status.notDue');
      else status = t('alarms.status.next', { when: text.instant(next.at) });
      if (next.skipped !== null && !next.snoozed) {
        status = t('alarms.status.skipping', { when: text.instant(next.skipped), status: status });
      }
      var toggleId = 'alarm-on-' + e.id;
      var repeating = !T.schedule.isOnce(e);
      var button = function (key, label, text, act) {
        return h('button', {
          type: 'button',
          'data-key': key + ':' + e.id,
          'aria-label': label,
          on: {
            click: function () {
              act(e.id);
            },
          },
          text: text,
        });
      };
      // As alarm lists are known: the time large, the label on one line (whole on hover or focus),
      // the days and what comes next below it, a switch at the end, the actions underneath.
      // A snoozed alarm is on until its snooze ends, a one-off one too (its ring turned it off).
      var isOn = e.enabled || next.snoozed;
      return h('li', { class: 'alarm-row' + (isOn ? '' : ' off'), 'data-id': e.id }, [
        h('time', { class: 'alarm-time', datetime: e.time, text: text.time(e.time) }),
        h('div', { class: 'alarm-main' }, [
          e.label ? h('span', { class: 'alarm-label', title: e.label, text: e.label }) : null,
          h('span', {
            class: 'alarm-repeat',
            text: t('alarms.repeatSnooze', { repeat: text.repeat(e.days, e.date), count: e.snooze }),
          }),
          h('span', { class: 'alarm-status', text: status }),
          typeof e.missed === 'number'
            ? h('span', { class: 'alarm-missed-at', text: t('alarms.missedAt', { when: text.instant(e.missed) }) })
            : null,
        ]),
        h('input', {
          type: 'checkbox',
          role: 'switch',
          class: 'alarm-switch',
          id: toggleId,
          'data-key': 'on:' + e.id,
          checked: isOn,
          'aria-label': t('alarms.switchNamed', { name: name }),
          on: {
            change: function () {
              on.setEnabled(e.id, this.checked);
            },
          },
        }),
        e.label && e.label.length > 24
          ? h('span', { class: 'alarm-label-full', 'aria-hidden': 'true', text: e.label })
          : null,
        h('div', { class: 'alarm-buttons' }, [
          button('edit', t('alarms.editNamed', { name: name }), t('alarms.edit'), on.edit),
          next.snoozed
            ? button(
                'unsnooze',
                t('alarms.cancelSnoozeNamed', { name: name }),
                t('alarms.cancelSnooze'),
                on.cancelSnooze
              )
            : null,
          repeating && e.enabled
            ? button(
                'skip',
                t(e.skipNext ? 'alarms.unskipNamed' : 'alarms.skipNamed', { name: name }),
                t(e.skipNext ? 'alarms.unskip' : 'alarms.skip'),
                on.toggleSkip
              )
            : null,
          button('delete', t('alarms.deleteNamed', { name: name }), t('alarms.delete'), function () {
            on.remove(e);
          }),
        ]),
      ]);
    }

    // The editor in place of the add button, or (form null) the add button again.
    function setEditor(form) {
      if (!sheet) return;
      var slot = sheet.querySelector('.alarms-editor-slot');
      if (form) slot.replaceChildren(form);
      else slot.replaceChildren();
      sheet.querySelector('.alarms-actions').hidden = !!form;
      holidayView.setHidden(!!form);
    }

    // Focus the control the selector names, or the first one that makes sense.
    function focusIn(selector) {
      if (!sheet) return;
      var target = selector ? sheet.querySelector(selector) : null;
      if (!target) {
        target =
          sheet.querySelector('.alarms-list input, .alarms-list button, .alarms-blocked button') ||
          sheet.querySelector('.alarms-add:not([disabled])') ||
          sheet.querySelector('button');
      }
      if (target) target.focus();
    }

    // After a row is deleted, the focus goes to the row now in its place (index: in the list's order).
    function focusRow(index) {
      if (!sheet) return;
      var rows = sheet.querySelectorAll('.alarms-list > li');
      var row = rows[Math.min(index, rows.length - 1)];
      var target = row && row.querySelector('input, button');
      if (target) target.focus();
      else focusIn('.alarms-add');
    }

    return {
      open: open,
      close: close,
      say: say,
      render: render,
      system: system,
      setEditor: setEditor,
      holiday: holidayView,
      // The alarm editor's form while it is open, else null.
      editorForm: function () {
        return sheet && sheet.querySelector('.alarms-editor-slot form');
      },
      focusIn: focusIn,
      focusRow: focusRow,
      element: function () {
        return sheet;
      },
    };
  }

  T.alarmListView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

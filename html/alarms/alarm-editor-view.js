// The alarm editor's form: time, label, repeat days or a date, snooze length and sound, with the errors shown
// beside their fields. It writes and reads the DOM and nothing else; alarms.js decides.
(function (T) {
  'use strict';

  // text: the alarms wording; on: {save(form), cancel, preview(sound)}.
  function create(doc, text, on) {
    var h = function (tag, attrs, children) {
      return T.dom.h(doc, tag, attrs, children);
    };
    var t = function (key, params) {
      return T.i18n.t(key, params);
    };

    // "10 min", "1 hr" as Intl writes a ring's length.
    function lengthText(seconds) {
      var unit = seconds >= 3600 ? 'hour' : seconds >= 60 ? 'minute' : 'second';
      var value = unit === 'hour' ? seconds / 3600 : unit === 'minute' ? seconds / 60 : seconds;
      try {
        return new Intl.NumberFormat(T.i18n.numbersLocale(), {
          style: 'unit',
          unit: unit,
          unitDisplay: 'short',
        }).format(value);
      } catch (e) {
        return String(seconds);
      }
    }

    // The form for a new alarm (a null) or for editing a.
    function build(a) {
      var sound = T.soundView.create(doc, 'alarm', { t: t, lengthText: lengthText }, { preview: on.preview });
      sound.write(a && a.tone ? { tone: a.tone, volume: a.volume, seconds: a.ring } : null);
      var dayBoxes = text.week().map(function (d) {
        var boxId = 'alarm-day-' + d;
        return h('span', { class: 'alarm-day' }, [
          h('input', {
            type: 'checkbox',
            id: boxId,
            value: String(d),
            'aria-label': text.weekday(d, 'long'),
            checked: !!a && a.days.indexOf(d) >= 0,
          }),
          h('label', { for: boxId, text: text.weekday(d, 'short') }),
        ]);
      });
      // An alarm for one day: the day typed as the language writes a short date, or picked;
      // the day it holds is written out beside it by Intl, in the language shown.
      var dateShown = h('span', { id: 'alarm-date-shown', class: 'day-shown' });
      var dateField = T.dateFieldView.create(doc, {
        id: 'alarm-date',
        value: a && a.date ? a.date : '',
        min: T.schedule.dateKey(Date.now()),
        describedBy: 'alarm-date-shown alarm-date-error',
        locale: function () {
          return text.settings().locale;
        },
      });
      var echoDate = function () {
        var key = dateField.value();
        dateShown.textContent = key && key !== '?' ? text.day(key, 'long') : '';
      };
      dateField.input.addEventListener('input', echoDate);
      dateField.input.addEventListener('change', echoDate);
      echoDate();
      // A button that ticks exactly these days (and clears the date: the two do not go together).
      function preset(key, days) {
        return h('button', {
          type: 'button',
          text: t(key),
          on: {
            click: function () {
              dayBoxes.forEach(function (box) {
                var input = box.firstChild;
                input.checked = days.indexOf(Number(input.value)) >= 0;
              });
              if (dateField.value()) dateField.clear();
              form.dispatchEvent(new Event('change'));
            },
          },
        });
      }
      var form = h('form', { class: 'alarm-editor', 'aria-labelledby': 'alarm-editor-title', novalidate: true }, [
        h('h3', { id: 'alarm-editor-title', text: t(a ? 'editor.editTitle' : 'editor.newTitle') }),
        h('div', { class: 'alarm-field' }, [
          h('label', { for: 'alarm-time', text: t('editor.time') }),
          h('input', {
            id: 'alarm-time',
            type: 'text',
            inputmode: 'numeric',
            autocomplete: 'off',
            spellcheck: 'false',
            placeholder: T.timeInput.format('07:30', text.settings()),
            'aria-describedby': 'alarm-time-error',
            value: a ? T.timeInput.format(a.time, text.settings()) : '',
          }),
          h('span', { id: 'alarm-time-error', class: 'alarm-error' }),
        ]),
        h('div', { class: 'alarm-field' }, [
          h('label', { for: 'alarm-label', text: t('editor.label') }),
          h('input', { id: 'alarm-label', type: 'text', autocomplete: 'off', value: a ? a.label : '' }),
        ]),
        h('fieldset', { class: 'alarm-days' }, [
          h('legend', { text: t('editor.repeat') }),
          h('div', { class: 'alarm-day-row' }, dayBoxes),
          // The common sets in one press rather than five.
          h('div', { class: 'alarm-day-presets' }, [
            preset('alarms.repeat.weekdays', [1, 2, 3, 4, 5]),
            preset('alarms.repeat.weekends', [0, 6]),
          ]),
        ]),
        h('div', { class: 'alarm-field alarm-date-field' }, [
          h('label', { for: 'alarm-date', text: t('editor.date') }),
          dateField.element,
          dateShown,
          h('span', { id: 'alarm-date-error', class: 'alarm-error' }),
        ]),
        h('div', { class: 'alarm-field' }, [
          h('label', { for: 'alarm-snooze', text: t('editor.snooze') }),
          // Text, not a number field: that one shows and takes Western digits only, where the
          // page writes the language's own.
          h('input', {
            id: 'alarm-snooze',
            type: 'text',
            inputmode: 'numeric',
            autocomplete: 'off',
            spellcheck: 'false',
            'aria-describedby': 'alarm-snooze-error',
            value: T.i18n.number(a ? a.snooze : T.alarmList.DEFAULT_SNOOZE),
          }),
          h('span', { id: 'alarm-snooze-error', class: 'alarm-error' }),
        ]),
        sound.element,
        h('div', { class: 'alarm-editor-buttons' }, [
          h('button', { type: 'submit', text: t('editor.save') }),
          h('button', { type: 'button', on: { click: on.cancel }, text: t('editor.cancel') }),
        ]),
      ]);
      form.tavrinSound = sound;
      // Anything typed or ticked is input that a stray shortcut must not throw away.
      var mark = function () {
        form.setAttribute('data-changed', '1');
      };
      form.addEventListener('input', mark);
      form.addEventListener('change', mark);
      form.addEventListener('submit', function (ev) {
        ev.preventDefault();
        on.save(form);
      });
      return form;
    }

    // A day field's text -> 'YYYY-MM-DD', '' when empty, '?' when it is not a day.
    function dayOf(typed) {
      var key = T.dateInput.parse(typed, text.settings().locale);
      return key === null ? '?' : key;
    }

    // What the user typed, as the store's validateDraft takes it.
    function read(form) {
      var q = function (s) {
        return form.querySelector(s);
      };
      var days = Array.prototype.map.call(form.querySelectorAll('.alarm-day input:checked'), function (i) {
        return Number(i.value);
      });
      return {
        // As typed in the clock's 12- or 24-hour form; what cannot be read goes on as typed.
        time: T.timeInput.parse(q('#alarm-time').value, text.settings()) || q('#alarm-time').value,
        label: q('#alarm-label').value,
        days: days,
        // What cannot be read as a day goes on as something to refuse.
        date: dayOf(q('#alarm-date').value),
        // The store reads the language's digits as well as Western ones.
        snooze: q('#alarm-snooze').value,
        sound: form.tavrinSound ? form.tavrinSound.read() : null,
      };
    }

    // What each message fills in: the field's own example of a time, a date the field takes
    // (tomorrow's), the snooze range.
    var errorParams = function (key) {
      if (key === 'errors.time') return { example: T.timeInput.format('07:30', text.settings()) };
      if (key === 'errors.date')
        return { example: T.dateInput.format(T.schedule.dateKey(Date.now() + 86400000), text.settings().locale) };
      return { min: 1, count: T.alarmList.MAX_SNOOZE };
    };

    // errors: {time, date, snooze} catalogue keys (missing: fine). Focuses the first field in error.
    function showErrors(form, errors) {
      var first = null;
      ['time', 'date', 'snooze'].forEach(function (f) {
        var input = form.querySelector('#alarm-' + f);
        var error = errors[f] ? t(errors[f], errorParams(errors[f])) : '';
        form.querySelector('#alarm-' + f + '-error').textContent = error;
        if (error) {
          input.setAttribute('aria-invalid', 'true');
          if (!first) first = input;
        } else input.removeAttribute('aria-invalid');
      });
      if (first) first.focus();
    }

    function focusLabel(form) {
      form.querySelector('#alarm-label').focus();
    }

    // Whether the form inside container holds input the user gave it.
    function changed(container) {
      var form = container && container.querySelector('.alarm-editor');
      return !!form && form.hasAttribute('data-changed');
    }

    return {
      build: build,
      read: read,
      showErrors: showErrors,
      focusLabel: focusLabel,
      focusTime: function (form) {
        form.querySelector('#alarm-time').focus();
      },
      // The time field holds the focus the user did not put there: typing goes in, and leaving it is free.
      offerTime: function (form) {
        T.dom.offerFocus(form.querySelector('#alarm-time'));
      },
      changed: changed,
      // What the form holds, field by field, to outlive a reload; fill puts it back.
      values: function (form) {
        return T.dom.fieldValues(form);
      },
      fill: function (form, fields) {
        T.dom.fillFields(form, fields);
      },
    };
  }

  T.alarmEditorView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// The holiday's part of the alarms view: what it does now, its buttons, and its form in their
// place while it is open. It writes the DOM and nothing else; alarms.js decides.
(function (T) {
  'use strict';

  // text: the alarms wording; on: {edit, save(first, last), clear}.
  function create(doc, text, on) {
    var h = function (tag, attrs, children) {
      return T.dom.h(doc, tag, attrs, children);
    };
    var t = function (key, params) {
      return T.i18n.t(key, params);
    };
    var section = null;

    // The section, made anew each time the alarms view opens.
    function build() {
      section = h('section', { class: 'alarms-holiday', 'aria-labelledby': 'holiday-title' }, [
        h('h3', { id: 'holiday-title', text: t('holiday.title') }),
        h('p', { class: 'holiday-status' }),
        h('div', { class: 'holiday-buttons' }, [
          h('button', { type: 'button', 'data-key': 'holiday-edit', on: { click: on.edit } }),
          h('button', {
            type: 'button',
            'data-key': 'holiday-clear',
            hidden: true,
            on: { click: on.clear },
            text: t('holiday.clear'),
          }),
        ]),
        h('div', { class: 'holiday-slot' }),
      ]);
      return section;
    }

    // The holiday's line and buttons; holiday {first, last} or null, now the instant shown.
    function render(holiday, now) {
      var status = section.querySelector('.holiday-status');
      var today = T.schedule.dateKey(now);
      if (!holiday) status.textContent = t('holiday.none');
      else if (holiday.first <= today) status.textContent = t('holiday.active', { date: text.day(holiday.last) });
      else status.textContent = t('holiday.planned', { range: text.dayRange(holiday.first, holiday.last) });
      status.classList.toggle('on', !!holiday);
      section.querySelector('[data-key="holiday-edit"]').textContent = t(holiday ? 'holiday.change' : 'holiday.set');
      section.querySelector('[data-key="holiday-clear"]').hidden = !holiday;
    }

    // A day field of the form, with the day it holds written out by Intl beside it.
    function dayField(id, label, value, min) {
      var shown = h('span', { id: id + '-shown', class: 'day-shown' });
      var field = T.dateFieldView.create(doc, {
        id: id,
        value: value || '',
        min: min,
        describedBy: id + '-shown ' + id + '-error',
        locale: function () {
          return text.settings().locale;
        },
      });
      field.input.required = true;
      var echo = function () {
        var key = field.value();
        shown.textContent = key && key !== '?' ? text.day(key, 'long') : '';
      };
      field.input.addEventListener('input', echo);
      field.input.addEventListener('change', echo);
      echo();
      return h('div', { class: 'alarm-field' }, [
        h('label', { for: id, text: t(label) }),
        field.element,
        shown,
        h('span', { id: id + '-error', class: 'alarm-error' }),
      ]);
    }

    // Opens the form filled with holiday ({first, last}; {} for a new one; its last day no earlier
    // than the day of now), or (holiday null) closes it.
    function form(holiday, now) {
      if (!section) return;
      var slot = section.querySelector('.holiday-slot');
      section.querySelector('.holiday-buttons').hidden = !!holiday;
      if (!holiday) {
        slot.replaceChildren();
        return;
      }
      var today = T.schedule.dateKey(now);
      var el = h('form', { class: 'holiday-form', 'aria-labelledby': 'holiday-title', novalidate: true }, [
        h('div', { class: 'holiday-days' }, [
          dayField('holiday-first', 'holiday.first', holiday.first, null),
          dayField('holiday-last', 'holiday.last', holiday.last, today),
        ]),
        h('div', { class: 'alarm-editor-buttons' }, [
          h('button', { type: 'submit', text: t('holiday.save') }),
          h('button', { type: 'button', on: { click: cancel }, text: t('editor.cancel') }),
        ]),
      ]);
      el.addEventListener('submit', function (ev) {
        ev.preventDefault();
        on.save(dayValue(el, '#holiday-first'), dayValue(el, '#holiday-last'));
      });
      slot.replaceChildren(el);
      el.querySelector('#holiday-first').focus();
    }

    // Closes the form and puts the focus on the button that opens it.
    function cancel() {
      form(null);
      focusEdit();
    }

    function focusEdit() {
      var button = section && section.querySelector('[data-key="holiday-edit"]');
      if (button) button.focus();
    }

    // A day field's day as 'YYYY-MM-DD'; what cannot be read as a day goes on as '?', to be refused.
    function dayValue(el, selector) {
      var key = T.dateInput.parse(el.querySelector(selector).value, text.settings().locale);
      return key === null ? '?' : key;
    }

    // errors: {first, last} catalogue keys (missing: fine). Focuses the first field in error.
    function errors(found) {
      var el = section && section.querySelector('.holiday-form');
      if (!el) return;
      var first = null;
      ['first', 'last'].forEach(function (f) {
        var input = el.querySelector('#holiday-' + f);
        el.querySelector('#holiday-' + f + '-error').textContent = found[f] ? t(found[f]) : '';
        if (found[f]) {
          input.setAttribute('aria-invalid', 'true');
          if (!first) first = input;
        } else input.removeAttribute('aria-invalid');
      });
      if (first) first.focus();
    }

    return {
      build: build,
      render: render,
      form: form,
      cancel: cancel,
      focusEdit: focusEdit,
      isOpen: function () {
        return !!section && !!section.querySelector('.holiday-form');
      },
      errors: errors,
      // The alarms view closed: its section is gone with it.
      detach: function () {
        section = null;
      },
      // The holiday steps aside while an alarm is edited: one form at a time.
      setHidden: function (hidden) {
        if (!section) return;
        if (hidden) form(null);
        section.hidden = hidden;
      },
    };
  }

  T.holidayView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// A day field of the alarm editor and the holiday form: a text field that shows the day as the
// language writes a short date and reads it back typed the same way (or as ISO), with a button
// that opens a month's calendar below it. An empty field shows the pattern it takes, never a
// day; a pick fills the field and closes the calendar, which lies over the form and moves
// nothing. It writes the DOM and nothing else.
(function (T) {
  'use strict';

  // opts: id, value ('YYYY-MM-DD' or ''), min ('YYYY-MM-DD' or null), describedBy, locale(),
  // onChange() after a pick.
  function create(doc, opts) {
    var h = function (tag, attrs, children) {
      return T.dom.h(doc, tag, attrs, children);
    };
    var t = function (key, params) {
      return T.i18n.t(key, params);
    };
    var locale = opts.locale;

    function icon(d) {
      var svg = doc.createElementNS('http://www.w3.org/2000/svg', 'svg');
      svg.setAttribute('viewBox', '0 0 24 24');
      svg.setAttribute('aria-hidden', 'true');
      var path = doc.createElementNS('http://www.w3.org/2000/svg', 'path');
      path.setAttribute('d', d);
      svg.appendChild(path);
      return svg;
    }

    // "dd/mm/yyyy" in the language's order and letters.
    function pattern() {
      var s = T.dateInput.shape(locale());
      var letters = { day: t('date.dayLetters'), month: t('date.monthLetters'), year: t('date.yearLetters') };
      return s.order
        .map(function (f) {
          return letters[f];
        })
        .join(s.sep);
    }

    var input = h('input', {
      id: opts.id,
      type: 'text',
      'aria-keyshortcuts': 'Alt+ArrowDown',
      inputmode: 'numeric',
      autocomplete: 'off',
      spellcheck: 'false',
      placeholder: pattern(),
      'aria-describedby': opts.describedBy,
      value: T.dateInput.format(opts.value, locale()),
    });
    var pick = h('button', {
      type: 'button',
      class: 'date-pick',
      'aria-label': t('date.pick'),
      title: t('date.pick'),
      'aria-expanded': 'false',
      'aria-controls': opts.id + '-calendar',
      // Out of the Tab order: Tab goes from one day field to the next, as people type a range;
      // Alt+Down in the field opens the calendar from the keyboard.
      tabindex: '-1',
    });
    pick.appendChild(
      icon('M6 5.5h12a2 2 0 0 1 2 2V18a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V7.5a2 2 0 0 1 2-2zM4 10h16M8.5 3.5v4M15.5 3.5v4')
    );
    var calendar = h('div', {
      id: opts.id + '-calendar',
      class: 'date-calendar',
      role: 'group',
      'aria-label': t('date.calendar'),
      hidden: true,
    });
    var element = h('span', { class: 'date-field' }, [input, pick, calendar]);
    var shownMonth = null; // {y, m} with m from 0

    // The field's day: 'YYYY-MM-DD', '' when empty, '?' when what is typed is not a day.
    function value() {
      var key = T.dateInput.parse(input.value, locale());
      return key === null ? '?' : key;
    }

    function set(key) {
      input.value = T.dateInput.format(key, locale());
      input.dispatchEvent(new Event('input', { bubbles: true }));
      input.dispatchEvent(new Event('change', { bubbles: true }));
    }

    function keyOf(y, m, d) {
      var date = new Date(y, m, d, 12);
      return T.schedule.dateKey(date.getTime());
    }

    function open(on) {
      calendar.hidden = !on;
      pick.setAttribute('aria-expanded', String(on));
      if (!on) return;
      var key = value();
      var base = key && key !== '?' ? key : opts.min || T.schedule.dateKey(Date.now());
      shownMonth = { y: Number(base.slice(0, 4)), m: Number(base.slice(5, 7)) - 1 };
      draw();
      place();
      var focus =
        calendar.querySelector('[aria-pressed="true"]') || calendar.querySelector('.date-day:not([disabled])');
      // Without scrolling the form: the calendar lies over it, in the window.
      if (focus) focus.focus({ preventScroll: true });
    }

    // Fixed in the window below the field, or above it where the window ends first: it never
    // scrolls the form nor is cut by the dialog's edge.
    function place() {
      var win = doc.defaultView;
      var r = input.getBoundingClientRect();
      var height = calendar.offsetHeight;
      var width = calendar.offsetWidth;
      var top = r.bottom + 6;
      if (top + height > win.innerHeight - 4 && r.top - 6 - height >= 4) top = r.top - 6 - height;
      var rtl = win.getComputedStyle(element).direction === 'rtl';
      var left = rtl ? r.right - width : r.left;
      left = Math.max(4, Math.min(left, win.innerWidth - width - 4));
      // A window too low for either: as much of it in sight as there is room for.
      calendar.style.top = Math.max(4, Math.min(top, win.innerHeight - height - 4)) + 'px';
      calendar.style.left = left + 'px';
    }

    function step(months) {
      var d = new Date(shownMonth.y, shownMonth.m + months, 1);
      shownMonth = { y: d.getFullYear(), m: d.getMonth() };
      draw();
    }

    // The month shown, from the locale's first weekday, each day a button named with its whole date.
    function draw() {
      var loc = locale();
      var chosen = value();
      var today = T.schedule.dateKey(Date.now());
      var title = T.timefmt
        .formatter(loc, { month: 'long', year: 'numeric' })
        .format(new Date(shownMonth.y, shownMonth.m, 1, 12).getTime());
      var week = T.timefmt.weekOrder(loc);
      var dayName = T.timefmt.formatter(loc, { weekday: 'narrow' });
      var longName = T.timefmt.formatter(loc, { weekday: 'long', year: 'numeric', month: 'long', day: 'numeric' });
      var number = T.timefmt.formatter(loc, { day: 'numeric' });
      var head = h('div', { class: 'date-head' }, [
        h(
          'button',
          {
            type: 'button',
            class: 'date-prev',
            'aria-label': t('date.prevMonth'),
            title: t('date.prevMonth'),
            on: {
              click: function () {
                step(-1);
              },
            },
          },
          [icon('M14.5 6l-6 6 6 6')]
        ),
        h('span', { class: 'date-title', 'aria-live': 'polite', text: title }),
        h(
          'button',
          {
            type: 'button',
            class: 'date-next',
            'aria-label': t('date.nextMonth'),
            title: t('date.nextMonth'),
            on: {
              click: function () {
                step(1);
              },
            },
          },
          [icon('M9.5 6l6 6-6 6')]
        ),
      ]);
      var cells = week.map(function (d) {
        // 4 January 1970 was a Sunday (day 0).
        return h('span', {
          class: 'date-wd',
          'aria-hidden': 'true',
          text: dayName.format(Date.UTC(1970, 0, 4 + d, 12)),
        });
      });
      var first = new Date(shownMonth.y, shownMonth.m, 1, 12);
      var lead = week.indexOf(first.getDay());
      for (var i = 0; i < lead; i++) cells.push(h('span'));
      var days = new Date(shownMonth.y, shownMonth.m + 1, 0, 12).getDate();
      for (var d = 1; d <= days; d++) {
        var key = keyOf(shownMonth.y, shownMonth.m, d);
        var at = new Date(shownMonth.y, shownMonth.m, d, 12).getTime();
        cells.push(
          h('button', {
            type: 'button',
            class: 'date-day' + (key === today ? ' today' : ''),
            'data-day': key,
            'aria-label': longName.format(at),
            'aria-pressed': String(key === chosen),
            'aria-current': key === today ? 'date' : null,
            disabled: !!opts.min && key < opts.min,
            text: number.format(at),
          })
        );
      }
      calendar.replaceChildren(head, h('div', { class: 'date-grid' }, cells));
    }

    pick.addEventListener('click', function () {
      open(calendar.hidden);
    });
    calendar.addEventListener('click', function (ev) {
      var b = ev.target.closest ? ev.target.closest('.date-day') : null;
      if (!b || b.disabled) return;
      set(b.getAttribute('data-day'));
      open(false);
      input.focus();
      if (opts.onChange) opts.onChange();
    });
    // Esc closes the calendar alone, not the dialog around it.
    calendar.addEventListener('keydown', function (ev) {
      if (ev.key !== 'Escape') return;
      ev.preventDefault();
      ev.stopPropagation();
      open(false);
      pick.focus();
    });
    // It follows its field when the form scrolls or the window changes size.
    var follow = function (ev) {
      if (!calendar.hidden && !(ev.target && ev.target.nodeType === 1 && calendar.contains(ev.target))) place();
    };
    doc.defaultView.addEventListener('resize', follow);
    doc.addEventListener('scroll', follow, true);
    // A press outside the field and its calendar closes it.
    doc.addEventListener(
      'pointerdown',
      function (ev) {
        if (!calendar.hidden && !element.contains(ev.target)) open(false);
      },
      true
    );
    // The focus leaving the field for good closes its calendar.
    element.addEventListener('focusout', function (ev) {
      if (!calendar.hidden && ev.relatedTarget && !element.contains(ev.relatedTarget)) open(false);
    });
    input.addEventListener('keydown', function (ev) {
      if (ev.key === 'ArrowDown' && ev.altKey) {
        ev.preventDefault();
        open(true);
      }
    });
    // What is typed is shown again in the field's own form when the field is left.
    input.addEventListener('change', function () {
      var key = value();
      if (key && key !== '?') {
        var again = T.dateInput.format(key, locale());
        if (again !== input.value) input.value = again;
      }
    });

    return {
      element: element,
      input: input,
      value: value,
      set: set,
      clear: function () {
        set('');
      },
    };
  }

  T.dateFieldView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

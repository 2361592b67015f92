// The timers' view: the timer in view in large digits inside its progress ring, the list of
// timers with their buttons, the form for a new one and the small timers beside the clock. It
// writes the DOM and nothing else: timers.js decides; the ring reads out a timer's end.
(function (T) {
  'use strict';
  var SVG = 'http://www.w3.org/2000/svg';
  var RING = 2 * Math.PI * 46;

  // on: {select(id), start(id), pause(id), addMinute(id), reset(id), remove(id), preset(minutes),
  // submit(durationText, name), chip(id)}. t: the catalogue's t().
  function create(doc, stage, t, on) {
    var h = function (tag, attrs, children) {
      return T.dom.h(doc, tag, attrs, children);
    };
    var shown = Object.create(null);
    function setText(key, el, value) {
      if (shown[key] === value) return;
      shown[key] = value;
      el.textContent = value;
    }

    function svg(tag, attrs) {
      var e = doc.createElementNS(SVG, tag);
      Object.keys(attrs).forEach(function (k) {
        e.setAttribute(k, attrs[k]);
      });
      return e;
    }
    var ring = svg('svg', { viewBox: '0 0 100 100', class: 'timer-ring', 'aria-hidden': 'true' });
    var bar = svg('circle', { class: 'bar', cx: '50', cy: '50', r: '46', 'stroke-dasharray': RING.toFixed(2) });
    ring.appendChild(svg('circle', { class: 'track', cx: '50', cy: '50', r: '46' }));
    ring.appendChild(bar);

    var focusName = h('p', { class: 'timer-name' });
    var focusDigits = h('time', { class: 'timer-digits', role: 'timer' });
    var focusState = h('p', { class: 'timer-state' });
    var focus = h('div', { class: 'timer-focus' }, [
      ring,
      h('div', { class: 'timer-big' }, [focusName, focusDigits, focusState]),
    ]);
    var list = h('ul', { class: 'timer-list', 'aria-label': t('timers.list') });
    var durationInput = h('input', {
      id: 'timer-duration',
      type: 'text',
      autocomplete: 'off',
      spellcheck: 'false',
      'aria-describedby': 'timer-duration-hint timer-duration-error',
    });
    var nameInput = h('input', { id: 'timer-name', type: 'text', autocomplete: 'off', maxlength: '60' });
    var error = h('p', { id: 'timer-duration-error', class: 'field-error', hidden: true });
    var presetNames = T.timerList.PRESETS.map(function (m) {
      return { minutes: m, button: h('button', { type: 'button', class: 'preset', 'data-minutes': String(m) }) };
    });
    var presetRow = h(
      'div',
      { class: 'timer-presets', role: 'group' },
      presetNames.map(function (p) {
        return p.button;
      })
    );
    presetRow.addEventListener('click', function (ev) {
      var b = ev.target.closest('button[data-minutes]');
      if (b) on.preset(Number(b.dataset.minutes));
    });
    var form = h('form', { class: 'timer-new', novalidate: true }, [
      h('h3', { id: 'timer-new-title' }),
      presetRow,
      h('p', { class: 'field' }, [
        h('label', { for: 'timer-duration', id: 'timer-duration-label' }),
        durationInput,
        h('small', { id: 'timer-duration-hint' }),
        error,
      ]),
      h('p', { class: 'field' }, [h('label', { for: 'timer-name', id: 'timer-name-label' }), nameInput]),
      h('button', { type: 'submit', class: 'timer-add' }),
    ]);
    form.addEventListener('submit', function (ev) {
      ev.preventDefault();
      on.submit(durationInput.value, nameInput.value);
    });
    var notice = h('p', { class: 'timer-notice', role: 'status', hidden: true });
    var section = h(
      'section',
      { id: 'timers-view', class: 'mode-view', 'aria-labelledby': 'timers-title', hidden: true },
      [
        h('h2', { id: 'timers-title', class: 'visually-hidden' }),
        focus,
        h('div', { class: 'timer-side' }, [
          notice,
          list,
          form,
          h('p', { class: 'timers-running' }),
          h('div', { class: 'timer-sound' }),
        ]),
      ]
    );
    var chips = h('ul', { id: 'timer-chips', class: 'timer-chips', hidden: true });
    chips.addEventListener('click', function (ev) {
      var b = ev.target.closest('button[data-id]');
      if (b) on.chip(b.dataset.id);
    });
    stage.appendChild(section);
    T.dom.sideArea(doc, stage).appendChild(chips);

    list.addEventListener('click', function (ev) {
      var b = ev.target.closest('button[data-act]');
      if (!b) return;
      var id = b.closest('li').dataset.id;
      on[b.dataset.act](id);
    });

    // Texts that change only with the language, and (comesBack) whether the system starts the
    // clock again for a running timer once it is closed.
    function relabel(minuteText, comesBack) {
      setText('title', section.querySelector('#timers-title'), t('timers.title'));
      list.setAttribute('aria-label', t('timers.list'));
      setText('new', form.querySelector('#timer-new-title'), t('timers.new'));
      presetRow.setAttribute('aria-label', t('timers.presets'));
      presetNames.forEach(function (p) {
        p.button.textContent = minuteText(p.minutes);
      });
      setText('dl', form.querySelector('#timer-duration-label'), t('timers.duration'));
      setText('dh', form.querySelector('#timer-duration-hint'), t('timers.durationHint'));
      setText('nl', form.querySelector('#timer-name-label'), t('timers.name'));
      setText('add', form.querySelector('.timer-add'), t('timers.start'));
      setText(
        'running',
        section.querySelector('.timers-running'),
        t(comesBack ? 'alarms.comesBack' : 'timers.onlyWhileRunning')
      );
      chips.setAttribute('aria-label', t('timers.title'));
    }

    function button(act, text, extra) {
      var a = { type: 'button', 'data-act': act, text: text };
      if (extra)
        Object.keys(extra).forEach(function (k) {
          a[k] = extra[k];
        });
      return h('button', a);
    }

    // items: [{id, name, digits, state, stateText, inView}]; drawn whole when the set of timers
    // or a state changes, otherwise only their digits.
    var listKey = '';
    function renderList(items) {
      var key = items
        .map(function (x) {
          return [x.id, x.name, x.state, x.stateText, x.inView].join('\u0001');
        })
        .join('\u0002');
      if (key !== listKey) {
        listKey = key;
        list.replaceChildren.apply(
          list,
          items.map(function (x) {
            var running = x.state === 'running';
            return h('li', { 'data-id': x.id, class: 'timer-item state-' + x.state + (x.inView ? ' in-view' : '') }, [
              button('select', '', { class: 'timer-pick', 'aria-current': x.inView ? 'true' : null }),
              h('span', { class: 'timer-item-state', text: x.stateText }),
              h('span', { class: 'timer-actions' }, [
                running
                  ? button('pause', t('timers.pause'))
                  : button('start', x.state === 'paused' ? t('timers.resume') : t('timers.start')),
                button('addMinute', t('timers.addMinute')),
                button('reset', t('timers.reset')),
                button('remove', t('timers.delete'), { 'aria-label': t('timers.deleteNamed', { name: x.name }) }),
              ]),
            ]);
          })
        );
        delete shown.empty;
      }
      items.forEach(function (x, i) {
        var pick = list.children[i].firstChild;
        var text = x.name + '  ' + x.digits;
        if (pick.textContent !== text) pick.textContent = text;
      });
    }

    // model: {name, digits, datetime, progress 0..1, stateText, state} or null (no timer yet).
    function renderFocus(model) {
      focus.hidden = !model;
      section.classList.toggle('empty', !model);
      if (!model) return;
      setText('fname', focusName, model.name);
      setText('fdigits', focusDigits, model.digits);
      if (shown.fdt !== model.datetime) {
        shown.fdt = model.datetime;
        focusDigits.setAttribute('datetime', model.datetime);
      }
      setText('fstate', focusState, model.stateText);
      var offset = (RING * model.progress).toFixed(2);
      if (shown.ring !== offset) {
        shown.ring = offset;
        bar.setAttribute('stroke-dashoffset', offset);
      }
      var cls = 'timer-focus state-' + model.state;
      if (focus.className !== cls) focus.className = cls;
    }

    // chips: [{id, name, digits, state}] shown beside the clock while the view is not open.
    var chipKey = '';
    function renderChips(items) {
      chips.hidden = !items.length;
      var key = items
        .map(function (x) {
          return x.id + '\u0001' + x.name + '\u0001' + x.state;
        })
        .join('\u0002');
      if (key !== chipKey) {
        chipKey = key;
        chips.replaceChildren.apply(
          chips,
          items.map(function (x) {
            return h('li', { class: 'state-' + x.state }, [
              h('button', { type: 'button', 'data-id': x.id }, [
                h('span', { class: 'chip-name', text: x.name }),
                h('span', { class: 'chip-digits' }),
              ]),
            ]);
          })
        );
      }
      items.forEach(function (x, i) {
        var d = chips.children[i].querySelector('.chip-digits');
        if (d.textContent !== x.digits) d.textContent = x.digits;
      });
    }

    function showError(text) {
      error.hidden = !text;
      error.textContent = text || '';
      durationInput.setAttribute('aria-invalid', text ? 'true' : 'false');
    }

    function showNotice(text) {
      notice.hidden = !text;
      notice.textContent = text || '';
    }

    function clearForm() {
      durationInput.value = '';
      nameInput.value = '';
      showError(null);
    }

    function show(open) {
      T.dom.setShown(section, open);
    }

    return {
      element: function () {
        return section;
      },
      isShown: function () {
        return !section.hidden;
      },
      durationInput: durationInput,
      nameInput: nameInput,
      relabel: relabel,
      renderList: renderList,
      renderFocus: renderFocus,
      renderChips: renderChips,
      showError: showError,
      showNotice: showNotice,
      clearForm: clearForm,
      show: show,
      // The sound of every timer's ring (ring/sound-view.js), below the form.
      setSound: function (el) {
        section.querySelector('.timer-sound').replaceChildren(el);
      },
      focusItem: function (id, act) {
        var li = list.querySelector('li[data-id="' + id + '"]');
        var b = li && li.querySelector('button[data-act="' + (act || 'select') + '"]');
        if (b) b.focus();
      },
    };
  }

  T.timerView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// The stopwatch's view: its digits, the buttons (start / stop, lap, reset, copy the laps) and the
// laps with their split, total and the best and worst marked, and the stopwatch small beside the
// clock while another view is shown. It writes the DOM and nothing else.
(function (T) {
  'use strict';

  // on: {toggle, lap, reset, copy, chip}. t: the catalogue's t().
  function create(doc, stage, t, on) {
    var h = function (tag, attrs, children) {
      return T.dom.h(doc, tag, attrs, children);
    };
    var digits = h('time', { class: 'sw-digits', role: 'timer' });
    var btn = {};
    ['toggle', 'lap', 'reset', 'copy'].forEach(function (k) {
      btn[k] = h('button', { type: 'button', class: 'sw-' + k, on: { click: on[k] } }, [h('span'), h('small')]);
    });
    var head = h('tr', {}, [h('th', { scope: 'col' }), h('th', { scope: 'col' }), h('th', { scope: 'col' })]);
    var body = h('tbody');
    var table = h('table', { class: 'sw-laps', hidden: true }, [h('thead', {}, [head]), body]);
    var status = h('p', { class: 'sw-status', role: 'status' });
    var section = h(
      'section',
      { id: 'stopwatch-view', class: 'mode-view', 'aria-labelledby': 'sw-title', hidden: true },
      [
        h('h2', { id: 'sw-title', class: 'visually-hidden' }),
        h('div', { class: 'sw-face' }, [digits]),
        h('div', { class: 'sw-buttons' }, [btn.toggle, btn.lap, btn.reset, btn.copy]),
        status,
        table,
      ]
    );
    stage.appendChild(section);
    var shownDigits = '';

    // Beside the clock, under the running timers.
    var chipName = h('span', { class: 'chip-name' });
    var chipDigits = h('span', { class: 'chip-digits' });
    var chip = h('div', { id: 'sw-chip', class: 'sw-chip', hidden: true }, [
      h('button', { type: 'button', 'aria-keyshortcuts': 'S', on: { click: on.chip } }, [chipName, chipDigits]),
    ]);
    T.dom.sideArea(doc, stage).appendChild(chip);
    var chipShown = '';

    // key is the key's name for assistive tech; shown, if given, is how the language names it.
    function label(b, text, key, shown) {
      b.firstChild.textContent = text;
      b.lastChild.textContent = shown || key;
      b.setAttribute('aria-keyshortcuts', key);
    }

    function relabel() {
      section.querySelector('#sw-title').textContent = t('stopwatch.title');
      label(btn.lap, t('stopwatch.lap'), 'L');
      label(btn.reset, t('stopwatch.reset'), 'R');
      btn.copy.firstChild.textContent = t('stopwatch.copy');
      head.children[0].textContent = t('stopwatch.lapHead');
      head.children[1].textContent = t('stopwatch.splitHead');
      head.children[2].textContent = t('stopwatch.totalHead');
      table.setAttribute('aria-label', t('stopwatch.laps'));
      chipName.textContent = t('stopwatch.title');
      shownState = '';
    }

    function renderDigits(text, datetime) {
      if (text === shownDigits) return;
      shownDigits = text;
      digits.textContent = text;
      digits.setAttribute('datetime', datetime);
    }

    // state: 'idle' | 'running' | 'stopped'
    var shownState = '';
    function renderState(state) {
      if (state === shownState) return;
      shownState = state;
      section.className = 'mode-view sw-' + state;
      label(btn.toggle, state === 'running' ? t('stopwatch.stop') : t('stopwatch.start'), 'Space', t('help.key.space'));
      btn.lap.disabled = state !== 'running';
      btn.reset.disabled = state === 'idle';
    }

    // rows: [{n, split, total, best, worst}] as text, newest first.
    function renderLaps(rows) {
      table.hidden = !rows.length;
      btn.copy.disabled = !rows.length;
      body.replaceChildren.apply(
        body,
        rows.map(function (r) {
          var mark = r.best ? t('stopwatch.best') : r.worst ? t('stopwatch.worst') : '';
          return h('tr', { class: r.best ? 'best' : r.worst ? 'worst' : null }, [
            h('th', { scope: 'row', text: t('stopwatch.lapN', { n: r.n }) }),
            h('td', {}, [r.split, mark ? h('span', { class: 'mark', text: ' ' + mark }) : null]),
            h('td', { text: r.total }),
          ]);
        })
      );
    }

    // model: {digits, state} while it shows beside the clock, or null; writes only what changed.
    function renderChip(model) {
      var key = model ? model.state + ' ' + model.digits : '';
      if (key === chipShown) return;
      chipShown = key;
      chip.hidden = !model;
      if (!model) return;
      chip.className = 'sw-chip state-' + model.state;
      chipDigits.textContent = model.digits;
    }

    function say(text) {
      status.textContent = text || '';
    }

    return {
      element: function () {
        return section;
      },
      show: function (open) {
        T.dom.setShown(section, open);
      },
      relabel: relabel,
      renderDigits: renderDigits,
      renderState: renderState,
      renderLaps: renderLaps,
      renderChip: renderChip,
      say: say,
      focus: function () {
        btn.toggle.focus();
      },
    };
  }

  T.stopwatchView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

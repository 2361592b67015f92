// The notices beside the clock: missed alarms and a stored list that cannot be read. The live
// region exists before its content, so screen readers announce a missed alarm. It writes the
// DOM and nothing else; alarms.js decides.
(function (T) {
  'use strict';

  // text: the alarms wording; on: {clearMissed, open, later}.
  function create(doc, root, text, on) {
    var h = function (tag, attrs, children) {
      return T.dom.h(doc, tag, attrs, children);
    };
    var t = function (key, params) {
      return T.i18n.t(key, params);
    };
    var notices = h('div', { class: 'alarm-notices', role: 'status', 'aria-live': 'polite' });
    root.appendChild(notices);

    // missed: the alarms with a missed occurrence; showBlocked: tell that the list cannot be read.
    function render(missed, showBlocked) {
      if (!missed.length && !showBlocked) {
        if (notices.firstChild) notices.replaceChildren();
        return;
      }
      var parts = [];
      if (missed.length) {
        parts.push(
          h('div', { class: 'alarm-notice alarm-missed' }, [
            h('p', { text: t('notice.missed', { count: missed.length }) }),
            h(
              'ul',
              null,
              missed.map(function (a) {
                return h('li', {
                  text: t('notice.missedItem', {
                    label: a.label || t('alarms.untitled'),
                    when: text.instant(a.missed),
                  }),
                });
              })
            ),
            h('button', {
              type: 'button',
              'data-key': 'missed-ok',
              on: { click: on.clearMissed },
              'aria-label': t('notice.clearMissed'),
              text: t('notice.ok'),
            }),
          ])
        );
      }
      if (showBlocked) {
        parts.push(
          h('div', { class: 'alarm-notice alarm-blocked' }, [
            h('p', {
              text: t('notice.blocked'),
            }),
            h('button', { type: 'button', on: { click: on.open }, text: t('notice.openAlarms') }),
            h('button', { type: 'button', on: { click: on.later }, text: t('notice.later') }),
          ])
        );
      }
      notices.replaceChildren.apply(notices, parts);
    }

    return {
      render: render,
      contains: function (node) {
        return notices.contains(node);
      },
    };
  }

  T.alarmNoticesView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

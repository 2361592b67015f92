// Small DOM helpers every view shares: building elements (text always goes in as text, never
// as markup), the one focus trap of every dialog, and giving the focus back when one closes.
(function (T) {
  'use strict';

  // h(doc, 'button', {type: 'button', text: 'OK', on: {click: f}}, [children]).
  function h(doc, tag, attrs, children) {
    var e = doc.createElement(tag);
    if (attrs) {
      Object.keys(attrs).forEach(function (k) {
        var v = attrs[k];
        if (v === null || v === undefined || v === false) return;
        if (k === 'text') e.textContent = v;
        else if (k === 'on')
          Object.keys(v).forEach(function (t) {
            e.addEventListener(t, v[t]);
          });
        else if (k === 'checked' || k === 'disabled' || k === 'value') e[k] = v;
        else e.setAttribute(k, v === true ? '' : v);
      });
    }
    (children || []).forEach(function (c) {
      if (c === null || c === undefined || c === false) return;
      e.appendChild(typeof c === 'string' ? doc.createTextNode(c) : c);
    });
    return e;
  }

  // Tab and Shift+Tab go round the controls of a dialog and never leave it; a focus that
  // sits outside comes back in at the nearer end.
  function trapFocus(ev, container) {
    var doc = container.ownerDocument;
    var items = Array.prototype.filter.call(
      container.querySelectorAll('button, input, textarea, select'),
      function (e) {
        return !e.disabled && e.getClientRects().length > 0;
      }
    );
    if (!items.length) return;
    var first = items[0];
    var last = items[items.length - 1];
    var inside = container.contains(doc.activeElement);
    if (ev.shiftKey && (doc.activeElement === first || !inside)) {
      last.focus();
      ev.preventDefault();
    } else if (!ev.shiftKey && (doc.activeElement === last || !inside)) {
      first.focus();
      ev.preventDefault();
    }
  }

  // Whether e is on the screen: an element inside something hidden has no boxes.
  function isShown(e) {
    return !!e && e.isConnected && e.getClientRects().length > 0;
  }

  // Back to what had the focus before a dialog opened; when that is gone or hidden, to the page.
  function restoreFocus(doc, target) {
    if (target && target !== doc.body && doc.contains(target) && isShown(target)) target.focus();
    else if (doc.activeElement && doc.activeElement !== doc.body) doc.activeElement.blur();
  }

  // The one way a view or dialog shows or hides. Opening notes where the focus was; hiding gives
  // it back there, unless the user has put it somewhere else in sight meanwhile. The engine takes
  // the focus off a hidden field only at its next style update, and until then keys go to it.
  var focusBefore = new WeakMap();
  function setShown(el, open) {
    if (el.hidden === !open) return;
    var doc = el.ownerDocument;
    if (open) {
      focusBefore.set(el, doc.activeElement);
      el.hidden = false;
      return;
    }
    var back = focusBefore.get(el);
    focusBefore.delete(el);
    el.hidden = true;
    var active = doc.activeElement;
    if (active && active !== doc.body && !el.contains(active) && isShown(active)) return;
    restoreFocus(doc, back);
  }

  // Calls back whenever something in the page is shown or hidden (its hidden attribute), or put
  // into or taken out of layer.
  function onShownChange(doc, layer, callback) {
    var observer = new MutationObserver(function () {
      callback();
    });
    observer.observe(doc.body, { subtree: true, attributes: true, attributeFilter: ['hidden'] });
    if (layer) observer.observe(layer, { childList: true });
  }

  // Fields where Ctrl+A selects the text and typing goes in: the page's shortcuts keep off them.
  var TEXT_TYPES = { text: 1, search: 1, number: 1, email: 1, url: 1, tel: 1, password: 1, time: 1, date: 1 };
  function isTextField(e) {
    if (!e || !e.tagName) return false;
    var tag = e.tagName.toLowerCase();
    if (tag === 'textarea') return true;
    if (tag === 'input') return !!TEXT_TYPES[(e.getAttribute('type') || 'text').toLowerCase()];
    return !!e.isContentEditable;
  }

  // A text field the page put the focus in, ready for typing, has not been typed in yet: the
  // view keys (C, T, ? ...) still switch views from it until the user types or clicks there.
  function offerFocus(e) {
    if (!e.dataset.offered) {
      var taken = function () {
        delete e.dataset.offered;
        e.removeEventListener('input', taken);
        e.removeEventListener('pointerdown', taken);
        e.removeEventListener('blur', taken);
      };
      e.addEventListener('input', taken);
      e.addEventListener('pointerdown', taken);
      e.addEventListener('blur', taken);
    }
    e.dataset.offered = '1';
    e.focus();
  }

  // Text being typed keeps the keys; a checkbox, a button, a field only offered or one hidden
  // with its view (which still holds the focus for a moment) does not.
  function isTyping(e) {
    return isTextField(e) && !(e.dataset && e.dataset.offered) && isShown(e);
  }

  // The open dialog's focus comes back inside it when it was lost (a window resized, as on
  // leaving full screen, or a control removed).
  function keepFocusIn(container) {
    if (!container || container.hidden) return;
    var doc = container.ownerDocument;
    if (container.contains(doc.activeElement)) return;
    var first = container.querySelector('input:not([disabled]), button:not([disabled]), select, textarea');
    if (first) first.focus();
  }

  // The corner beside the clock where running timers and the stopwatch show small, one above
  // the other: made by whichever view asks first.
  function sideArea(doc, stage) {
    var area = doc.getElementById('side-chips');
    if (!area) {
      area = h(doc, 'div', { id: 'side-chips', class: 'side-chips' });
      stage.appendChild(area);
    }
    return area;
  }

  // The fields with an id inside container, as {id: value} ({id: true/false} for a box), so that
  // what the user typed can be put back into a form built again.
  function fieldValues(container) {
    var values = {};
    if (!container) return values;
    Array.prototype.forEach.call(container.querySelectorAll('input[id], select[id], textarea[id]'), function (f) {
      values[f.id] = f.type === 'checkbox' || f.type === 'radio' ? f.checked : f.value;
    });
    return values;
  }

  // Puts values from fieldValues back into the fields of container with those ids; each filled
  // field hears "input" and "change" as if the user had typed.
  function fillFields(container, values) {
    if (!container || !values || typeof values !== 'object') return;
    Object.keys(values).forEach(function (id) {
      var f = container.querySelector('#' + (window.CSS && CSS.escape ? CSS.escape(id) : id));
      if (!f) return;
      if (typeof values[id] === 'boolean') f.checked = values[id];
      else f.value = String(values[id]);
      f.dispatchEvent(new Event('input', { bubbles: true }));
      f.dispatchEvent(new Event('change', { bubbles: true }));
    });
  }

  T.dom = {
    h: h,
    fieldValues: fieldValues,
    fillFields: fillFields,
    sideArea: sideArea,
    trapFocus: trapFocus,
    restoreFocus: restoreFocus,
    setShown: setShown,
    onShownChange: onShownChange,
    isShown: isShown,
    isTextField: isTextField,
    offerFocus: offerFocus,
    isTyping: isTyping,
    keepFocusIn: keepFocusIn,
  };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// The choice of a ring's sound, shared by the timers' view and the alarm editor: the tone, its
// volume, how long it rings before it stops by itself, and a button to hear it. Writes the DOM only.
(function (T) {
  'use strict';

  // prefix: the ids' prefix ('timer', 'alarm'); words: {t, lengthText(seconds)}; on: {preview(sound),
  // change(sound)}.
  function create(doc, prefix, words, on) {
    var t = words.t;
    var h = function (tag, attrs, children) {
      return T.dom.h(doc, tag, attrs, children);
    };
    var tone = h(
      'select',
      { id: prefix + '-tone' },
      T.tones.NAMES.map(function (n) {
        return h('option', { value: n, text: t('tones.' + n) });
      })
    );
    var volume = h('input', { id: prefix + '-volume', type: 'range', min: '0', max: '100', step: '5' });
    var length = h(
      'select',
      { id: prefix + '-ring' },
      T.tones.LENGTHS.map(function (s) {
        return h('option', { value: String(s), text: words.lengthText(s) });
      })
    );
    var preview = h('button', { type: 'button', class: 'sound-preview', text: t('tones.preview') });
    var element = h('fieldset', { class: 'sound' }, [
      h('legend', { text: t('tones.title') }),
      h('p', { class: 'field' }, [h('label', { for: prefix + '-tone', text: t('tones.tone') }), tone]),
      h('p', { class: 'field' }, [h('label', { for: prefix + '-volume', text: t('tones.volume') }), volume]),
      h('p', { class: 'field' }, [h('label', { for: prefix + '-ring', text: t('tones.length') }), length]),
      preview,
    ]);

    function read() {
      return T.tones.settings({
        tone: tone.value,
        volume: Number(volume.value) / 100,
        seconds: Number(length.value),
      });
    }

    function write(sound) {
      var s = T.tones.settings(sound);
      tone.value = s.tone;
      volume.value = String(Math.round(s.volume * 100));
      volume.setAttribute('aria-valuetext', Math.round(s.volume * 100) + ' %');
      length.value = String(s.seconds);
    }

    preview.addEventListener('click', function () {
      on.preview(read());
    });
    [tone, volume, length].forEach(function (e) {
      e.addEventListener('change', function () {
        write(read());
        if (on.change) on.change(read());
      });
    });

    return { element: element, read: read, write: write };
  }

  T.soundView = { create: create };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

// The page's words: the language catalogues, choosing the language, and filling a text with its values.
// No DOM here: the catalogues (html/i18n/<tag>.js) call add(), the page calls negotiate(), load() (with
// the document handed in), use() and t().
(function (T) {
  'use strict';

  var FALLBACK = 'en';
  // A test language made from English at run time: accented and a third longer, so that a text
  // left in plain English, or one that overflows its box, shows at a glance.
  var PSEUDO = 'en-XA';

  // The languages shipped, each named in its own language (the preferences list them so).
  var LANGUAGES = [
    { tag: 'en', name: 'English', dir: 'ltr' },
    { tag: 'de', name: 'Deutsch', dir: 'ltr' },
    { tag: 'fr', name: 'Français', dir: 'ltr' },
    { tag: 'es', name: 'Español', dir: 'ltr' },
    { tag: 'it', name: 'Italiano', dir: 'ltr' },
    { tag: 'pt-BR', name: 'Português (Brasil)', dir: 'ltr' },
    { tag: 'nl', name: 'Nederlands', dir: 'ltr' },
    { tag: 'pl', name: 'Polski', dir: 'ltr' },
    { tag: 'ru', name: 'Русский', dir: 'ltr' },
    { tag: 'uk', name: 'Українська', dir: 'ltr' },
    { tag: 'tr', name: 'Türkçe', dir: 'ltr' },
    { tag: 'ar', name: 'العربية', dir: 'rtl' },
    { tag: 'he', name: 'עברית', dir: 'rtl' },
    { tag: 'hi', name: 'हिन्दी', dir: 'ltr' },
    { tag: 'ja', name: '日本語', dir: 'ltr' },
    { tag: 'ko', name: '한국어', dir: 'ltr' },
    { tag: 'zh-CN', name: '简体中文', dir: 'ltr' },
  ];

  var RTL = { ar: true, he: true, fa: true, ur: true, yi: true };
  // Old or alternative codes systems still report.
  var ALIASES = { iw: 'he', ji: 'yi', in: 'id', nb: 'no', fil: 'tl' };
  // Chinese written in the traditional script (named, or implied by Taiwan, Hong Kong or Macao) is
  // a different written language: it never falls back to the simplified catalogue.
  function traditional(cleanTag) {
    var parts = cleanTag.split('-');
    if (parts.indexOf('hans') > 0) return false;
    return parts.indexOf('hant') > 0 || parts.indexOf('tw') > 0 || parts.indexOf('hk') > 0 || parts.indexOf('mo') > 0;
  }

  var catalogs = Object.create(null);
  var current = FALLBACK;
  var pseudoCache = Object.create(null);
  var plurals = Object.create(null);
  var numbers = Object.create(null);

  function add(tag, catalog) {
    catalogs[tag] = catalog;
  }

  function has(tag) {
    return Object.prototype.hasOwnProperty.call(catalogs, tag);
  }

  function isShipped(tag) {
    if (tag === PSEUDO) return true;
    for (var i = 0; i < LANGUAGES.length; i++) if (LANGUAGES[i].tag === tag) return true;
    return false;
  }

  // "de_DE.UTF-8", "DE-de", "pt_BR@euro" -> "de-de", "de-de", "pt-br"; '' for C/POSIX and junk.
  function clean(tag) {
    var s = String(tag === null || tag === undefined ? '' : tag).trim();
    s = s
      .replace(/[.@].*$/, '')
      .replace(/_/g, '-')
      .toLowerCase();
    if (!/^[a-z]{2,3}(-[a-z0-9]{1,8})*$/.test(s) || s === 'c' || s === 'posix') return '';
    var parts = s.split('-');
    if (ALIASES[parts[0]]) parts[0] = ALIASES[parts[0]];
    return parts.join('-');
  }

  // The shipped tag for one wanted tag: the same tag, else the same language (Chinese by script).
  function match(wanted) {
    var w = clean(wanted);
    if (!w) return '';
    for (var i = 0; i < LANGUAGES.length; i++) if (LANGUAGES[i].tag.toLowerCase() === w) return LANGUAGES[i].tag;
    if (w === PSEUDO.toLowerCase()) return PSEUDO;
    var lang = w.split('-')[0];
    if (lang === 'zh' && traditional(w)) return '';
    for (var j = 0; j < LANGUAGES.length; j++) if (LANGUAGES[j].tag.split('-')[0] === lang) return LANGUAGES[j].tag;
    return '';
  }

  // The language to show: an explicit choice wins when shipped; then each of the system's
  // languages in its order of preference (the first one that matches, exactly or by language);
  // then English.
  function negotiate(preferredTags, preference) {
    var chosen = match(preference);
    if (chosen) return chosen;
    var list = preferredTags;
    if (typeof list === 'string') list = [list];
    if (!list || typeof list.length !== 'number') list = [];
    for (var i = 0; i < list.length; i++) {
      var m = match(list[i]);
      if (m) return m;
    }
    return FALLBACK;
  }

  // numberLocale: where numbers in texts follow a locale other than the language's own (the
  // system's Arabic of Egypt writes its digits as its times do, plain Arabic does not).
  var numberLocale = null;
  function use(tag, numbersAs) {
    current = isShipped(tag) ? tag : negotiate([tag], '');
    numberLocale = numbersAs || null;
    return current;
  }

  function locale() {
    return current;
  }

  function dir(tag) {
    var t = clean(tag === undefined ? current : tag);
    return RTL[t.split('-')[0]] ? 'rtl' : 'ltr';
  }

  function pluralRules(tag) {
    if (!plurals[tag]) plurals[tag] = new Intl.PluralRules(tag);
    return plurals[tag];
  }

  // The locale numbers are written in: the system's where it writes the language's own digits.
  function numbersLocale() {
    return numberLocale || current;
  }

  function number(value, tag) {
    var t = tag || numbersLocale();
    if (!numbers[t]) numbers[t] = new Intl.NumberFormat(t);
    return numbers[t].format(value);
  }

  // --- the pseudo-language ---
  var ACCENTS = {
    a: 'á',
    b: 'ƀ',
    c: 'ç',
    d: 'ð',
    e: 'é',
    f: 'ƒ',
    g: 'ĝ',
    h: 'ĥ',
    i: 'î',
    j: 'ĵ',
    k: 'ķ',
    l: 'ļ',
    m: 'ɱ',
    n: 'ñ',
    o: 'ö',
    p: 'þ',
    q: 'ǫ',
    r: 'ŕ',
    s: 'š',
    t: 'ţ',
    u: 'û',
    v: 'ṽ',
    w: 'ŵ',
    x: 'ẋ',
    y: 'ý',
    z: 'ž',
    A: 'Å',
    B: 'Ɓ',
    C: 'Ç',
    D: 'Ð',
    E: 'É',
    F: 'Ƒ',
    G: 'Ĝ',
    H: 'Ĥ',
    I: 'Î',
    J: 'Ĵ',
    K: 'Ķ',
    L: 'Ļ',
    M: 'Ṁ',
    N: 'Ñ',
    O: 'Ö',
    P: 'Þ',
    Q: 'Ǫ',
    R: 'Ŕ',
    S: 'Š',
    T: 'Ţ',
    U: 'Û',
    V: 'Ṽ',
    W: 'Ŵ',
    X: 'Ẋ',
    Y: 'Ý',
    Z: 'Ž',
  };
  var FILLER = ['ôñé', 'ţŵö', 'ţĥŕéé', 'ƒöûŕ', 'ƒîṽé', 'šîẋ', 'šéṽéñ', 'éîĝĥţ', 'ñîñé', 'ţéñ'];
  var PLACEHOLDER = /(\{[A-Za-z0-9_]+\})/;

  function pseudoText(text) {
    var pieces = String(text).split(PLACEHOLDER);
    var letters = 0;
    var out = pieces
      .map(function (p) {
        if (PLACEHOLDER.test(p)) return p;
        letters += p.length;
        return p.replace(/[A-Za-z]/g, function (c) {
          return ACCENTS[c];
        });
      })
      .join('');
    // A third longer, counting the brackets: the filler is a run of short words, so that it
    // wraps the way real words do.
    var target = Math.ceil((letters * 4) / 3);
    var extra = [];
    var length = letters + 2;
    for (var i = 0; length < target; i++) {
      var word = FILLER[i % FILLER.length];
      extra.push(word);
      length += word.length + 1;
    }
    return '[' + out + (extra.length ? ' ' + extra.join(' ') : '') + ']';
  }

  function pseudo(value) {
    if (typeof value === 'string') return pseudoText(value);
    var out = {};
    Object.keys(value).forEach(function (k) {
      out[k] = pseudoText(value[k]);
    });
    return out;
  }

  function lookup(key) {
    if (current === PSEUDO) {
      if (!(key in pseudoCache)) {
        var en = has(FALLBACK) ? catalogs[FALLBACK][key] : undefined;
        pseudoCache[key] = en === undefined ? undefined : pseudo(en);
      }
      return pseudoCache[key];
    }
    var own = has(current) ? catalogs[current][key] : undefined;
    if (own !== undefined) return own;
    return has(FALLBACK) ? catalogs[FALLBACK][key] : undefined;
  }

  // The text of a key in the current language (English where the language lacks it; the key
  // itself where no catalogue has it, so a missing text shows rather than a blank). A plural
  // text is chosen by params.count under the language's plural rules; numbers are written the
  // language's way.
  function t(key, params) {
    var value = lookup(key);
    if (value === undefined) return key;
    params = params || {};
    if (typeof value === 'object') {
      var n = Number(params.count);
      var category = isFinite(n) ? pluralRules(current).select(n) : 'other';
      value = value[category] !== undefined ? value[category] : value.other;
      if (value === undefined) return key;
    }
    // A value that ends in a full stop of its own (Intl's "Min.", "Std.", "a.m.") takes the place
    // of the sentence's full stop after it, which would double it.
    return String(value).replace(/\{([A-Za-z0-9_]+)\}(\.?)/g, function (whole, name, stop) {
      if (!Object.prototype.hasOwnProperty.call(params, name)) return whole;
      var v = params[name];
      var s = typeof v === 'number' ? number(v) : String(v);
      return stop && /[.\u2026]$/.test(s) ? s : s + stop;
    });
  }

  // Loads the catalogue of tag, one more classic script, into doc, and calls done(true) once it is
  // there, done(false) when it cannot be read (English, loaded with the page, then stands in).
  function load(doc, tag, done) {
    if (catalogs[tag] || tag === PSEUDO) {
      done(true);
      return;
    }
    var script = doc.createElement('script');
    script.src = 'i18n/' + tag + '.js';
    script.onload = function () {
      done(!!catalogs[tag]);
    };
    script.onerror = function () {
      done(false);
    };
    doc.head.appendChild(script);
  }

  T.i18n = {
    FALLBACK: FALLBACK,
    PSEUDO: PSEUDO,
    languages: LANGUAGES,
    catalogs: catalogs,
    add: add,
    negotiate: negotiate,
    use: use,
    locale: locale,
    dir: dir,
    t: t,
    number: number,
    numbersLocale: numbersLocale,
    pseudo: pseudo,
    load: load,
  };
})(globalThis.Tavrin || (globalThis.Tavrin = {}));

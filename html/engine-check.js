// The first script of the page, in the oldest script any engine runs (no trailing commas, no
// newer syntax, no newer functions): it checks that the engine has what the clock needs and,
// where it has not, shows in plain words what to install instead of a blank or broken clock.
// On Windows, without the Microsoft Edge WebView2 Runtime, the window takes the old Internet
// Explorer engine. The page's catalogues are not loaded yet, so the few words are here.
(function () {
  'use strict';

  var RUNTIME_URL = 'https://developer.microsoft.com/microsoft-edge/webview2/';

  // need: what is wrong; get: what a Windows user does about it.
  var WORDS = {
    en: {
      need: 'This clock needs a newer web engine than the one it found.',
      get: 'Install the Microsoft Edge WebView2 Runtime (free, from Microsoft), then start Tavrin again:'
    },
    de: {
      need: 'Diese Uhr braucht eine neuere Web-Engine als die gefundene.',
      get: 'Installieren Sie die Microsoft Edge WebView2 Runtime (kostenlos, von Microsoft) und starten Sie Tavrin dann neu:'
    },
    fr: {
      need: 'Cette horloge a besoin d\u2019un moteur web plus récent que celui qu\u2019elle a trouvé.',
      get: 'Installez Microsoft Edge WebView2 Runtime (gratuit, fourni par Microsoft), puis relancez Tavrin\u00a0:'
    },
    es: {
      need: 'Este reloj necesita un motor web más reciente que el que ha encontrado.',
      get: 'Instale Microsoft Edge WebView2 Runtime (gratuito, de Microsoft) y vuelva a iniciar Tavrin:'
    },
    it: {
      need: 'Questo orologio richiede un motore web più recente di quello trovato.',
      get: 'Installa Microsoft Edge WebView2 Runtime (gratuito, di Microsoft) e avvia di nuovo Tavrin:'
    },
    'pt-BR': {
      need: 'Este relógio precisa de um mecanismo web mais recente do que o encontrado.',
      get: 'Instale o Microsoft Edge WebView2 Runtime (gratuito, da Microsoft) e abra o Tavrin novamente:'
    },
    nl: {
      need: 'Deze klok heeft een nieuwere webengine nodig dan de gevonden engine.',
      get: 'Installeer de Microsoft Edge WebView2 Runtime (gratis, van Microsoft) en start Tavrin daarna opnieuw:'
    },
    pl: {
      need: 'Ten zegar wymaga nowszego silnika WWW niż znaleziony.',
      get: 'Zainstaluj Microsoft Edge WebView2 Runtime (bezpłatny, od firmy Microsoft), a potem uruchom Tavrin ponownie:'
    },
    ru: {
      need: 'Этим часам нужен более новый веб-движок, чем найденный.',
      get: 'Установите Microsoft Edge WebView2 Runtime (бесплатно, от Microsoft) и запустите Tavrin снова:'
    },
    uk: {
      need: 'Цьому годиннику потрібен новіший вебрушій, ніж знайдений.',
      get: 'Установіть Microsoft Edge WebView2 Runtime (безкоштовно, від Microsoft) і запустіть Tavrin знову:'
    },
    tr: {
      need: 'Bu saat, bulduğundan daha yeni bir web motoru gerektiriyor.',
      get: 'Microsoft Edge WebView2 Runtime\u2019ı (ücretsiz, Microsoft\u2019tan) yükleyin ve Tavrin\u2019i yeniden başlatın:'
    },
    ar: {
      need: 'تحتاج هذه الساعة إلى محرك ويب أحدث من المحرك الذي وجدته.',
      get: 'ثبّت Microsoft Edge WebView2 Runtime (مجانًا من Microsoft)، ثم شغّل Tavrin من جديد:'
    },
    he: {
      need: 'השעון הזה צריך מנוע אינטרנט חדש יותר מזה שנמצא.',
      get: 'התקינו את Microsoft Edge WebView2 Runtime (בחינם, מ-Microsoft), ואז הפעילו את Tavrin מחדש:'
    },
    hi: {
      need: 'इस घड़ी को मिले हुए वेब इंजन से नया वेब इंजन चाहिए।',
      get: 'Microsoft Edge WebView2 Runtime (मुफ़्त, Microsoft से) इंस्टॉल करें, फिर Tavrin को दोबारा शुरू करें:'
    },
    ja: {
      need: 'この時計には、見つかったものより新しいウェブエンジンが必要です。',
      get: 'Microsoft Edge WebView2 ランタイム（Microsoft が無料で提供）をインストールしてから、Tavrin をもう一度起動してください：'
    },
    ko: {
      need: '이 시계에는 지금 찾은 것보다 새로운 웹 엔진이 필요합니다.',
      get: 'Microsoft Edge WebView2 런타임(Microsoft 제공, 무료)을 설치한 뒤 Tavrin을 다시 시작하세요:'
    },
    'zh-CN': {
      need: '此时钟需要比当前找到的更新的网页引擎。',
      get: '请安装 Microsoft Edge WebView2 运行时（由 Microsoft 免费提供），然后重新启动 Tavrin：'
    }
  };
  var RIGHT_TO_LEFT = { ar: true, he: true };

  // What the page's own scripts use that older engines lack.
  function engineIsEnough() {
    try {
      if (typeof globalThis !== 'object' || typeof Map !== 'function' || typeof Set !== 'function') return false;
      if (typeof window.AudioContext !== 'function' && typeof window.webkitAudioContext !== 'function') return false;
      var Intl = window.Intl;
      if (typeof Intl !== 'object' || !Intl) return false;
      var kinds = ['DateTimeFormat', 'NumberFormat', 'PluralRules', 'ListFormat', 'RelativeTimeFormat', 'DisplayNames'];
      for (var i = 0; i < kinds.length; i++) {
        if (typeof Intl[kinds[i]] !== 'function') return false;
      }
      // Older engines have Intl but know no zones besides UTC, or cannot split a time into parts.
      var format = new Intl.DateTimeFormat('en', { timeZone: 'Asia/Tokyo', hour: 'numeric' });
      return typeof format.formatToParts === 'function';
    } catch (e) {
      return false;
    }
  }

  function has(object, key) {
    return Object.prototype.hasOwnProperty.call(object, key);
  }

  // The system's language, matched to a table entry by its full tag, then by its language alone.
  function language() {
    var nav = window.navigator || {};
    var tags = nav.languages && nav.languages.length ? nav.languages : [];
    tags = tags.concat ? tags.concat([nav.language, nav.userLanguage, nav.browserLanguage]) : [];
    for (var i = 0; i < tags.length; i++) {
      var tag = typeof tags[i] === 'string' ? tags[i] : '';
      var parts = tag.split('-');
      var full = parts[0].toLowerCase() + (parts.length > 1 ? '-' + parts[1].toUpperCase() : '');
      if (has(WORDS, full)) return full;
      if (has(WORDS, parts[0].toLowerCase())) return parts[0].toLowerCase();
      if (parts[0].toLowerCase() === 'pt') return 'pt-BR';
      if (parts[0].toLowerCase() === 'zh') return 'zh-CN';
    }
    return 'en';
  }

  function escape(text) {
    return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  }

  if (engineIsEnough()) return;

  var tag = language();
  var words = WORDS[tag];
  var onWindows = /Windows/.test((window.navigator && window.navigator.userAgent) || '');
  var message =
    '<div id="engine-too-old" role="alert" lang="' +
    tag +
    '" dir="' +
    (RIGHT_TO_LEFT[tag] ? 'rtl' : 'ltr') +
    '" style="max-width:40em;margin:3em auto;padding:0 1.5em;font:1.25em/1.5 sans-serif;color:#eee">' +
    '<h1 style="font-size:1.4em;font-weight:normal">' +
    escape(words.need) +
    '</h1>';
  if (onWindows) {
    message +=
      '<p>' +
      escape(words.get) +
      '</p><p dir="ltr"><a href="' +
      RUNTIME_URL +
      '" target="_blank" rel="noopener" style="color:#9cf">' +
      RUNTIME_URL +
      '</a></p>';
  }
  message += '</div>';
  // Written while the head is being read: the rest of the document becomes hidden plain text, so
  // none of the page's own scripts, which this engine cannot run, is loaded at all.
  document.write('</head><body style="margin:0;background:#000">' + message + '<plaintext style="display:none">');
})();

"""The clock page in the system's language: the real program started with LANG=de_DE.UTF-8 hands
German to the web engine, and the page shows and speaks German (its controls, the zone picker, the
alarms view, the date line), with no English text of its catalogue left anywhere in the document."""

import datetime
import json
import os
import re
import subprocess
import sys
from zoneinfo import ZoneInfo

from support.fixtures import E2ETestCase, main
from support.locations import REPO
from support.real_page import RealPageProgram

ZONE = "Europe/Berlin"
GERMAN = {
    "LANG": "de_DE.UTF-8",
    # Set but empty, these would not override LANG; set to another language, they would.
    "LC_ALL": "", "LC_MESSAGES": "", "LANGUAGE": "",
    "TZ": ZONE,
}
WEEKDAYS_DE = ["Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"]

# Every text of the document, and every attribute a person sees or hears (hidden parts included:
# they are shown later, as they are).
TEXTS_JS = r"""JSON.stringify((function () {
  var out = [];
  function name(e) {
    var c = typeof e.className === 'string' ? e.className : e.className && e.className.baseVal;
    return e.id || c || e.nodeName;
  }
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (var n = walker.nextNode(); n; n = walker.nextNode()) {
    var tag = n.parentNode.nodeName;
    if (tag === 'SCRIPT' || tag === 'STYLE') continue;
    var text = n.data.replace(/\s+/g, ' ').trim();
    if (text) out.push(['text', name(n.parentNode), text]);
  }
  document.querySelectorAll('[aria-label], [title], [placeholder], [aria-description]').forEach(function (e) {
    ['aria-label', 'title', 'placeholder', 'aria-description'].forEach(function (a) {
      var v = e.getAttribute(a);
      if (v && v.trim()) out.push([a, name(e), v.trim()]);
    });
  });
  out.push(['title', 'document', document.title]);
  return out;
})())"""


def log(text):
    print(text, file=sys.stderr)


def catalogues(*tags):
    """The page's catalogues as node reads them: {tag: {key: text or {category: text}}}."""
    html = os.path.join(REPO, "html")
    script = ("require(process.argv[1] + '/lib/i18n.js');"
              "for (const t of process.argv.slice(2)) require(process.argv[1] + '/i18n/' + t + '.js');"
              "process.stdout.write(JSON.stringify(globalThis.Tavrin.i18n.catalogs));")
    out = subprocess.run(["node", "-e", script, html, *tags], check=True, capture_output=True, timeout=60)
    return json.loads(out.stdout)


def forms(value):
    return list(value.values()) if isinstance(value, dict) else [value]


def pattern(text):
    """A whole-text pattern for a catalogue text, its {placeholders} standing for any value."""
    parts = re.split(r"\{[A-Za-z0-9_]+\}", text)
    return re.compile("^" + ".+?".join(re.escape(p) for p in parts) + "$", re.S)


def english_left(texts, en, de):
    """The texts that are an English catalogue text which German says differently."""
    german = {f for v in de.values() for f in forms(v)}
    english = [pattern(f) for v in en.values() for f in forms(v) if f not in german]
    return [t for t in texts if any(p.match(t[2]) for p in english)]


class LanguageTest(E2ETestCase):
    maxDiff = None

    def launch_german(self):
        program = RealPageProgram(self.session, env=GERMAN)
        self.addCleanup(program.stop)
        program.start()
        program.wait_page()
        return program

    def test_the_engine_is_handed_the_system_language(self):
        program = self.launch_german()
        languages = json.loads(program.js("JSON.stringify(navigator.languages || [navigator.language])"))
        log(f"\nnavigator.languages under LANG=de_DE.UTF-8: {languages}")
        self.assertTrue(languages and languages[0].lower().startswith("de"),
                        f"the engine reports {languages}: is the de_DE.UTF-8 locale generated (make setup)?")
        # Intl in the page follows the same locale: the default formatter writes German.
        self.assertEqual(program.js("new Intl.DateTimeFormat().resolvedOptions().locale.slice(0, 2)"), "de")

    def test_the_page_shows_and_speaks_german(self):
        cats = catalogues("en", "de")
        en, de = cats["en"], cats["de"]
        program = self.launch_german()

        program.wait_js("document.documentElement.lang.slice(0, 2)", "de", what="the page's lang to be German")
        self.assertEqual(program.js("document.documentElement.dir || 'ltr'"), "ltr")
        # Controls, by their ids: the visible label, the tooltip, the group's name.
        zone_button = "document.getElementById('btn-zone')"
        # The chosen catalogue may load after the page starts: wait for its first text.
        program.wait_js(f"{zone_button}.textContent.trim()", de["controls.zone"], what="the zone button in German")
        self.assertEqual(program.js(f"{zone_button}.getAttribute('title')"), de["controls.zoneTitle"])
        self.assertEqual(de["controls.zoneTitle"], "Zeitzone (Strg+T)")
        self.assertEqual(program.js("document.getElementById('controls').getAttribute('aria-label')"),
                         de["controls.label"])
        # The date line comes from Intl in German: today's weekday by its German name.
        today = datetime.datetime.now(ZoneInfo(ZONE))
        weekday = WEEKDAYS_DE[today.weekday()]
        program.wait_js(f"document.getElementById('date-line').textContent.indexOf('{weekday}') >= 0", "true",
                        what=f"the date line to name {weekday}")

        # The zone picker, open.
        program.keys("ctrl+t")
        program.wait_js("document.activeElement.id", "picker-search", what="the zone picker to open")
        self.assertEqual(program.js("document.getElementById('picker-search').placeholder"),
                         de["picker.placeholder"])
        found = json.loads(program.js(TEXTS_JS))
        program.keys("Escape")
        program.wait_js("document.getElementById('picker').hidden", "true", what="the picker to close")

        # The alarms view, open (and empty).
        program.keys("ctrl+a")
        program.wait_js("!!document.querySelector('.alarms-empty')", "true", what="the alarms view")
        self.assertEqual(program.js("document.querySelector('.alarms-empty').textContent"), de["alarms.empty"])
        found += json.loads(program.js(TEXTS_JS))

        left = sorted(set(map(tuple, english_left(found, en, de))))
        self.assertEqual(left, [], "English texts left on the German page ([kind, element, text])")
        shown = {t[2] for t in found}
        for key in ("controls.hour24", "controls.analog", "controls.dim", "controls.fullScreen",
                    "picker.title", "picker.clear", "alarms.title", "alarms.add"):
            self.assertIn(de[key], shown, key)


if __name__ == "__main__":
    main()

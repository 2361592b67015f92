"""The program's extension of the engine's web process: loaded from beside the program next to the
toolkit's own extension, which keeps working as the toolkit set it up; and giving the memory the
web process freed back to the system once the page is quiet, at most once a minute."""

import glob
import os
import shutil
import subprocess

from support.call_log import CallLog, build_shim
from support.engine import accepted_connections, kill_web_process, mapped_files, web_processes
from support.fixtures import E2ETestCase, main
from support.locations import EXE, EXTENSION_FILE, EXTENSION_FOLDER
from support.probe_steps import reload_then_marker
from support.waiting import wait_for

# Work that leaves freed memory behind: a long list drawn and dropped, strings made and let go.
CHURN = """(function () {
  var list = document.createElement('div');
  for (var i = 0; i < 20000; i++) {
    var row = document.createElement('p');
    row.textContent = 'row ' + i + ' of the list';
    list.appendChild(row);
  }
  document.body.appendChild(list);
  var height = list.offsetHeight;
  list.remove();
  var kept = [];
  for (var j = 0; j < 100000; j++) kept.push({text: 'item ' + j + ' '.repeat(j % 50)});
  kept = null;
  return String(height > 0);
})()"""


def toolkit_extension():
    """The toolkit's own web extension as it is installed: wx/VERSION/web-extensions beside the
    toolkit's web view library that the program links."""
    lines = subprocess.run(["ldd", EXE], stdout=subprocess.PIPE, check=True, timeout=60).stdout.decode()
    library = next(line.split("=>")[1].split()[0] for line in lines.splitlines() if "libwx_gtk3u_webview" in line)
    found = sorted(glob.glob(os.path.join(os.path.dirname(os.path.realpath(library)), "wx", "*", "web-extensions",
                                          "webkit2_ext*.so")))
    if not found:
        raise AssertionError(f"no web extension of the toolkit beside {library}")
    return found[0]


class WebExtensionTest(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.shim = build_shim(cls.session.tmp)
        # The toolkit looks for its extension in its prefix's lib/wx/VERSION/web-extensions, and
        # $WXPREFIX moves that prefix: one where it finds nothing, one where it finds its own.
        cls.bare_prefix = os.path.join(cls.session.tmp, "prefix-without")
        os.makedirs(cls.bare_prefix)
        cls.toolkit_file = toolkit_extension()
        version = os.path.basename(os.path.dirname(os.path.dirname(cls.toolkit_file)))
        cls.toolkit_prefix = os.path.join(cls.session.tmp, "prefix-with")
        folder = os.path.join(cls.toolkit_prefix, "lib", "wx", version, "web-extensions")
        os.makedirs(folder)
        os.symlink(cls.toolkit_file, os.path.join(folder, os.path.basename(cls.toolkit_file)))

    def start(self, prefix, extension=True, env=None):
        program = self.launch(env=dict(env or {}, WXPREFIX=prefix), start=False)
        if not extension:
            shutil.rmtree(os.path.join(program.folder, EXTENSION_FOLDER), ignore_errors=True)
        program.start()
        program.wait_window()
        program.wait_loaded()
        web = wait_for(lambda: web_processes(program), 20, "the engine's web process")
        return program, web[0]

    def test_both_extensions_load_and_the_toolkits_connects_as_it_did(self):
        toolkit = os.path.realpath(self.toolkit_file)
        cases = [
            # (case, prefix, the program's extension beside it, expected to load)
            ("the toolkit finds none", self.bare_prefix, True, {"ours"}),
            ("the toolkit finds its own", self.toolkit_prefix, True, {"ours", "toolkit"}),
            ("the program's is missing", self.toolkit_prefix, False, {"toolkit"}),
        ]
        for name, prefix, extension, expected in cases:
            with self.subTest(name):
                program, web = self.start(prefix, extension)
                ours = os.path.realpath(os.path.join(program.folder, EXTENSION_FOLDER, EXTENSION_FILE))
                mapped = mapped_files(web)
                loaded = {label for label, path in (("ours", ours), ("toolkit", toolkit)) if path in mapped}
                self.assertEqual(loaded, expected, f"the web process maps {sorted(mapped)}")
                if "toolkit" in expected:
                    # It got the address of the toolkit's D-Bus server in the program, as the toolkit
                    # gave it, and connected there.
                    wait_for(lambda: any(accepted_connections(program.pid).values()), 20,
                             "the toolkit's extension to connect to the program")
                # The page's messages reach the program, which answers by running the page's function.
                self.assertEqual(program.get_alarms(), "[]")
                program.assert_alive()
                program.stop()

    def test_the_web_process_that_replaces_a_crashed_one_loads_both_again(self):
        program, web = self.start(self.toolkit_prefix)
        ours = os.path.realpath(os.path.join(program.folder, EXTENSION_FOLDER, EXTENSION_FILE))
        toolkit = os.path.realpath(self.toolkit_file)
        self.assertLessEqual({ours, toolkit}, mapped_files(web))
        mark = program.report_count()
        kill_web_process(program)
        page = program.wait_loaded(after=mark)["page"]
        again = wait_for(lambda: [pid for pid in web_processes(program) if pid != web], 20, "a new web process")
        self.assertLessEqual({ours, toolkit}, mapped_files(again[0]))
        # Asked of the new document: the killed one's poll may still be open.
        mark = program.report_count()
        program.post("getalarms", page=page)
        self.assertEqual(program.wait_report("tavrinAlarms", after=mark)["data"]["list"], "[]")

    def test_freed_memory_goes_back_when_the_page_is_quiet_at_most_once_a_minute(self):
        calls = CallLog(self.session.tmp)
        program, _ = self.start(self.bare_prefix, env=calls.env(self.shim))
        self.assertEqual(program.eval(CHURN), "true")

        def trims(kind="malloc_trim"):
            return [(stamp, int(pid)) for name, stamp, pid in calls.records() if name == kind]
        first = wait_for(trims, 150, "a trim of the web process's heap")[0]
        self.assertNotEqual(first[1], program.pid, "the program's own process trimmed")
        # The page had grown since the start, and nothing was collected yet: the same pass first had
        # the script engine collect in full, so that what its dead wrappers held was free to trim.
        collections = trims("full_collection")
        self.assertTrue(collections, "no full collection before the trim")
        self.assertEqual(collections[0][1], first[1], "the collection and the trim in different processes")
        self.assertLessEqual(collections[0][0], first[0])
        self.assertLess(first[0] - collections[0][0], 5, "the collection and the trim in different passes")

        reload_then_marker(program, "F5")
        # Asked of the new document: the old one's poll may still be open.
        self.assertEqual(program.eval(CHURN, page=program.reports("loaded")[-1]["page"]), "true")
        later = wait_for(lambda: trims()[1:], 200, "a trim after the reload")
        self.assertGreaterEqual(later[0][0] - first[0], 59, "two trims within a minute")
        self.assertNotIn(program.pid, {pid for _, pid in trims()}, "the program's own process trimmed")
        stamps = [stamp for stamp, _ in trims("full_collection")]
        self.assertTrue(all(b - a >= 59 for a, b in zip(stamps, stamps[1:])), f"collections at {stamps}")
        program.assert_alive()


if __name__ == "__main__":
    main()

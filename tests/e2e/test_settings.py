"""The page address and tavrin.ini on the real executable: the query, bad files, failed saves."""

import os
import random
import tempfile

from support.fixtures import E2ETestCase, main
from support.locations import EXTENSION_FOLDER, shim

WARNING = "Tavrin Warning"


class PageAddressTest(E2ETestCase):
    """What the page sees as its own address, from the command line and tavrin.ini."""

    PAGES = ("html/index.html", "pages/clock.html")

    def run_case(self, args, ini, cwd=None):
        program = self.launch(*args, ini=ini, cwd=cwd, pages=self.PAGES)
        program.wait_window()
        href = program.wait_loaded()["data"]["href"]
        # The answer to getalarms comes through the event loop, after any start-up message box.
        program.get_alarms()
        return program, href

    def test_default_page_query(self):
        default = "html/index.html"
        cases = [
            ("nothing", [], None, ""),
            ("zone from file", [], "[clock]\ntimezone=America/Chicago\n", "?tz=America/Chicago"),
            ("zone with blanks around", [], "[clock]\ntimezone=  America/Chicago  \n", "?tz=America/Chicago"),
            ("empty zone", [], "[clock]\ntimezone=\n", ""),
            ("alarm button", [], "[clock]\nalarmbutton=1\n", "?ab=1"),
            ("alarm button off", [], "[clock]\nalarmbutton=0\n", ""),
            ("alarm button as a word", [], "[clock]\nalarmbutton=true\n", ""),
            ("plus sign and button", [], "[clock]\ntimezone=Etc/GMT+5\nalarmbutton=1\n", "?tz=Etc/GMT%2B5&ab=1"),
            ("-z over the file", ["-z", "Etc/GMT+5"], "[clock]\ntimezone=Europe/Paris\nalarmbutton=1\n",
             "?tz=Etc/GMT%2B5&ab=1"),
            ("--timezone=", ["--timezone=America/Chicago"], None, "?tz=America/Chicago"),
            ("empty parameter", [""], "[clock]\ntimezone=Asia/Tokyo\n", "?tz=Asia/Tokyo"),
        ]
        for name, args, ini, query in cases:
            with self.subTest(name):
                program, href = self.run_case(args, ini)
                self.assertEqual(href, program.file_url(default) + query)
                self.assertEqual(program.dialogs(), [], "no message box")
                program.stop()

    def test_named_address_gets_no_query(self):
        other_cwd = tempfile.mkdtemp(dir=self.session.tmp)
        zone_and_button = "[clock]\ntimezone=America/Chicago\nalarmbutton=1\n"
        cases = [
            ("relative path, other cwd", ["pages/clock.html"], zone_and_button, "pages/clock.html"),
            ("dots removed", ["./html/../pages/clock.html"], zone_and_button, "pages/clock.html"),
            ("the default page named", ["html/index.html"], zone_and_button, "html/index.html"),
            ("url in file", [], "[clock]\nurl=pages/clock.html\ntimezone=America/Chicago\nalarmbutton=1\n",
             "pages/clock.html"),
            ("url in file with blanks", [], "[clock]\nurl=   pages/clock.html  \nalarmbutton=1\n",
             "pages/clock.html"),
            ("command line over url", ["pages/clock.html"], "[clock]\nurl=html/index.html\n", "pages/clock.html"),
        ]
        for name, args, ini, page in cases:
            with self.subTest(name):
                program, href = self.run_case(args, ini, cwd=other_cwd)
                self.assertEqual(href, program.file_url(page))
                program.stop()

    def test_invalid_zone_warns_and_is_dropped(self):
        cases = [
            ("space on the command line", ["-z", "Not A Zone"], "[clock]\ntimezone=Europe/Paris\n"),
            ("full stop in the file", [], "[clock]\ntimezone=Europe.Paris\nalarmbutton=1\n"),
            ("65 characters in the file", [], "[clock]\ntimezone=" + "A" * 65 + "\n"),
        ]
        for name, args, ini in cases:
            with self.subTest(name):
                program, href = self.run_case(args, ini)
                program.wait_dialog(WARNING)
                self.assertNotIn("tz=", href)
                self.assertEqual(href.partition("?")[0], program.file_url("html/index.html"))
                program.stop()


class BadSettingsFileTest(E2ETestCase):
    """A tavrin.ini that is not what the program writes: it starts, runs, saves and ends cleanly."""

    @staticmethod
    def garbage():
        rnd = random.Random(20240229)
        return bytes(rnd.randrange(256) for _ in range(64 * 1024)) + b"\n[clock\n=\x00=\n[]\n\\"

    def cases(self):
        duplicates = ("[clock]\ntimezone=Europe/Paris\ntimezone=Asia/Tokyo\n[alarms]\nlist=[1]\n"
                      "[clock]\ntimezone=America/Chicago\nalarmbutton=1\n[alarms]\nlist=[2]\nlist=[3]\n")
        return [
            ("binary garbage", self.garbage()),
            ("UTF-16 with a byte-order mark",
             "\ufeff[clock]\ntimezone=America/Chicago\n[alarms]\nlist=[\"\u00e9\"]\n".encode("utf-16-le")),
            ("50 MB on one line", b"[" * (50 * 1024 * 1024)),
            ("duplicate groups and entries", duplicates.encode()),
            ("a folder", None),
        ]

    def test_program_survives_bad_settings_files(self):
        for name, content in self.cases():
            with self.subTest(name):
                program = self.launch(ini=content, start=False)
                if content is None:
                    os.makedirs(os.path.join(program.ini_path, "inside"))
                program.start()
                program.wait_window(timeout=60)
                program.wait_loaded(timeout=60)
                # Each save rewrites the whole file: 50 MB takes its time on a busy machine.
                program.get_alarms(timeout=120)
                program.post("timezone:Europe/Berlin", "alarms:[4]")
                program.get_alarms(timeout=120)
                program.assert_alive()
                program.dismiss_dialogs()
                self.assertEqual(program.close_and_wait(), 0, program.stderr()[-2000:])
                program.stop()

    def test_folder_in_place_of_the_file_is_left_alone(self):
        program = self.launch(start=False)
        os.makedirs(os.path.join(program.ini_path, "inside"))
        program.start()
        program.wait_window()
        program.wait_loaded()
        self.assertEqual(program.get_alarms(), "[]")
        program.post("timezone:Europe/Berlin")
        program.wait_dialog(WARNING)
        self.assertEqual(os.listdir(program.ini_path), ["inside"])
        program.assert_alive()


class FailedSaveTest(E2ETestCase):
    INI = ("# written by hand\n[clock]\nalarmbutton=1\nfullscreen=0\ntimezone=Europe/Paris\n"
           "[alarms]\nlist=[{\"at\":\"06:45\"}]\n")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.shim = shim("fail_replace", cls.session.tmp)

    def test_failed_replace_keeps_the_old_file_and_warns(self):
        program = self.launch(ini=self.INI, env={"LD_PRELOAD": self.shim, "TAVRIN_FAIL_REPLACE": "tavrin.ini"})
        program.wait_window()
        program.wait_loaded()
        for message in ("timezone:Asia/Tokyo", "alarms:[]"):
            with self.subTest(message):
                program.dismiss_dialogs()
                program.post(message)
                # The save runs within the message's handler: done once the next answer comes.
                self.assertEqual(program.get_alarms(), '[{"at":"06:45"}]')
                self.assertEqual(program.read_ini().decode(), self.INI)
                self.assertEqual(sorted(os.listdir(program.folder)),
                                 sorted(["tavrin", EXTENSION_FOLDER, "html", "tavrin.ini", "stdout.log", "stderr.log"]),
                                 "no temporary file left behind")
                program.wait_dialog(WARNING)
        program.assert_alive()


if __name__ == "__main__":
    main()

"""E2ETestCase: one session per test class, a fresh program for each test that asks for one."""

import os
import unittest

from .locations import EXE
from .program import Program
from .session import Session
from .waiting import HarnessError


class E2ETestCase(unittest.TestCase):
    session = None
    # (width, height) of the X screen, when a test class needs other than the usual one.
    screen = None

    @classmethod
    def setUpClass(cls):
        if not os.access(EXE, os.X_OK):
            raise HarnessError(f"no executable at {EXE}: build first or set TAVRIN_EXE")
        cls.session = Session(cls.screen).start()

    @classmethod
    def tearDownClass(cls):
        if cls.session:
            cls.session.stop()
            cls.session = None

    def launch(self, *args, ini=None, cwd=None, pages=("html/index.html",), env=None, start=True):
        program = Program(self.session, args, ini=ini, cwd=cwd, pages=pages, env=env)
        self.addCleanup(program.stop)
        if start:
            program.start()
        return program

    def launch_loaded(self, *args, **kw):
        """Starts the program and waits for its window and the probe page's first load."""
        program = self.launch(*args, **kw)
        program.wait_window()
        program.loaded = program.wait_loaded()
        return program


def main():
    unittest.main(verbosity=2)

"""Where things are: the source tree, the program under test, the tests' pages, C shims and the
stand-in programs they start.

The test runner passes the built program and shims through the environment; run by hand, the
program is taken from build/ and a shim is compiled from its source into a folder of the test's."""

import os
import shutil
import subprocess

E2E = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPO = os.environ.get("TAVRIN_SOURCE") or os.path.dirname(os.path.dirname(E2E))
EXE = os.environ.get("TAVRIN_EXE") or os.path.join(REPO, "build", "tavrin")
PAGES = os.path.join(E2E, "pages")
SHIMS = os.path.join(E2E, "shims")
# The program's extension of the engine's web process, in a folder of its own beside the program.
EXTENSION_FOLDER = "web-extension"
EXTENSION_FILE = "tavrin-web-extension.so"
# Small programs that play a part of the desktop: a service on the bus, another application's window.
STAND_INS = os.path.join(E2E, "stand_ins")


def stand_in(name):
    """The path of the stand-in program `name` (fake_screensaver, fake_desktop, drag_source)."""
    return os.path.join(STAND_INS, name + ".py")


def shim(name, folder):
    """The path of the preloadable shim `name` (call_log, fail_replace): as built with the program
    (TAVRIN_SHIM_<NAME>), else compiled from shims/<name>.c into `folder`."""
    built = os.environ.get("TAVRIN_SHIM_" + name.upper())
    if built:
        return built
    path = os.path.join(folder, name + ".so")
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-Wall", "-Wextra", "-o", path,
                    os.path.join(SHIMS, name + ".c"), "-ldl"], check=True)
    return path


def copy_program(exe, folder, extension=True):
    """Copies the program `exe` into `folder` as tavrin, with its extension beside it as it is built
    and installed (unless `extension` is false); returns the copy's path."""
    os.makedirs(folder, exist_ok=True)
    copy = os.path.join(folder, "tavrin")
    shutil.copy2(exe, copy)
    built = os.path.join(os.path.dirname(exe), EXTENSION_FOLDER)
    if extension and os.path.isdir(built):
        shutil.copytree(built, os.path.join(folder, EXTENSION_FOLDER), dirs_exist_ok=True)
    return copy

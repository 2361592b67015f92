"""Installing as a user would: the per-user install in a fresh home folder started from its desktop
entry, a reinstall and the uninstall around the stored alarms; a system-wide prefix; the portable
archive run from wherever it is unpacked."""

import json
import os
import shlex
import shutil
import subprocess
import tarfile
import tempfile
import unittest

from support.engine import mapped_files, web_processes
from support.fixtures import E2ETestCase, main
from support.locations import EXE, EXTENSION_FILE, EXTENSION_FOLDER, REPO
from support.real_page import OBSERVER_FILE, RealPageProgram, add_observer
from support.settings_file import alarm_item, stored_alarms
from support.waiting import wait_for

BUILD = os.path.dirname(EXE)
CMAKE = os.environ.get("TAVRIN_CMAKE") or shutil.which("cmake")
INSTALL_SCRIPT = os.path.join(REPO, "scripts", "install.sh")
ENTRY = "org.tavrin.Tavrin.desktop"
METAINFO = "org.tavrin.Tavrin.metainfo.xml"
ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 96, 128, 256)


def files_under(top):
    """Relative paths of the files and links below `top`."""
    found = set()
    for folder, dirs, files in os.walk(top):
        found.update(os.path.relpath(os.path.join(folder, name), top) for name in files)
        found.update(os.path.relpath(os.path.join(folder, name), top) for name in dirs
                     if os.path.islink(os.path.join(folder, name)))
    return found


def installed_names():
    """Every package name this system has installed, with the names those packages provide
    (Debian 13's t64 libraries answer to their old names)."""
    listing = subprocess.run(["dpkg-query", "-W", "-f", "${Status}\t${Package}\t${Provides}\n"],
                             stdout=subprocess.PIPE, check=True, timeout=120).stdout.decode()
    names = set()
    for line in listing.splitlines():
        status, package, provides = (line.split("\t") + ["", ""])[:3]
        if status.endswith(" installed"):
            names.add(package)
            names.update(p.split()[0] for p in provides.split(",") if p.strip())
    return names


def webkit_package_linked():
    """The package of the WebKitGTK library the program loads, as dpkg knows it."""
    lines = subprocess.run(["ldd", EXE], stdout=subprocess.PIPE, check=True, timeout=60).stdout.decode()
    path = next(line.split("=>")[1].split()[0] for line in lines.splitlines() if "libwebkit2gtk-" in line)
    for candidate in (path, os.path.realpath(path), "/usr" + path if path.startswith("/lib") else path):
        found = subprocess.run(["dpkg-query", "-S", candidate], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               timeout=60)
        if found.returncode == 0:
            return found.stdout.decode().split(":")[0]
    raise AssertionError(f"dpkg knows no package holding {path}")


def page_files(appdir):
    return {os.path.join(appdir, "html", name) for name in files_under(os.path.join(REPO, "html"))}


def layout(prefix=""):
    """What an install puts under its prefix."""
    appdir = os.path.join(prefix, "lib", "tavrin")
    icons = os.path.join(prefix, "share", "icons", "hicolor")
    return ({os.path.join(prefix, "bin", "tavrin"), os.path.join(appdir, "tavrin"),
             os.path.join(appdir, EXTENSION_FOLDER, EXTENSION_FILE),
             os.path.join(appdir, "installed-files"), os.path.join(prefix, "share", "applications", ENTRY),
             os.path.join(prefix, "share", "metainfo", METAINFO), os.path.join(icons, "scalable", "apps", "tavrin.svg")}
            | {os.path.join(icons, f"{n}x{n}", "apps", "tavrin.png") for n in ICON_SIZES} | page_files(appdir))


def read_entry(path):
    """The [Desktop Entry] keys of a desktop entry."""
    keys = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                key, _, value = line.rstrip("\n").partition("=")
                keys[key] = value
    return keys


def validate(prefix):
    """desktop-file-validate and appstreamcli on what an install put under `prefix`."""
    for argv in (["desktop-file-validate", os.path.join(prefix, "share", "applications", ENTRY)],
                 ["appstreamcli", "validate", "--no-net", os.path.join(prefix, "share", "metainfo", METAINFO)]):
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        if done.returncode != 0:
            raise AssertionError(f"{' '.join(argv)} failed:\n{done.stdout.decode(errors='replace')}")


def observe_installed(program, html):
    """Puts the test's observer into an installed page; remove_observer puts the page back."""
    shutil.rmtree(html + ".orig", ignore_errors=True)
    shutil.copytree(html, html + ".orig")
    add_observer(html, program.probe, program.run_id)


def remove_observer(html):
    os.remove(os.path.join(html, OBSERVER_FILE))
    shutil.copy2(os.path.join(html + ".orig", "index.html"), os.path.join(html, "index.html"))
    shutil.rmtree(html + ".orig")


class InstalledProgram(RealPageProgram):
    """The program as installed (started by the command line `argv`), with the observer in its page;
    the logs stay in a folder of the test's own."""

    def __init__(self, session, argv, env):
        super().__init__(session, env=env)
        self.exe, self.args = argv[0], list(argv[1:])
        folder = os.path.dirname(os.path.realpath(self.exe))
        self.ini_path = os.path.join(folder, "tavrin.ini")
        self.html = os.path.join(folder, "html")
        observe_installed(self, self.html)


ALARM = alarm_item("06:45", 0)


class InstallCase(E2ETestCase):
    def user_env(self, home):
        env = self.session.base_env()
        for key in ("PREFIX", "AUTOSTART", "PURGE"):
            env.pop(key, None)
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"), XDG_CACHE_HOME=os.path.join(home, ".cache"))
        return env

    def run_script(self, env, *args, **extra):
        done = subprocess.run([INSTALL_SCRIPT, *args], env=dict(env, **extra), stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))
        return done.stdout.decode(errors="replace")

    def save_alarm_and_close(self, program):
        """Starts the program, checks that its web process loaded the extension installed beside it
        and its window class against the entry's, saves an alarm from the page and closes the window."""
        program.start()
        program.wait_page()
        extension = os.path.join(os.path.dirname(os.path.realpath(program.exe)), EXTENSION_FOLDER, EXTENSION_FILE)
        web = wait_for(lambda: web_processes(program), 20, "the engine's web process")
        self.assertIn(os.path.realpath(extension), mapped_files(web[0]), "the web process loaded the extension")
        program.js("window.tavrin.postMessage('alarms:' + " + json.dumps(json.dumps([ALARM])) + "), 'sent'")
        wait_for(lambda: stored_alarms(program) == [ALARM], 20, "the alarm in tavrin.ini")
        wm_class = self.session.window_class(program.main_wid)
        self.assertEqual(program.close_and_wait(), 0, program.stderr()[-2000:])
        return wm_class

    def ours(self, home):
        """The files below the home folder, less the caches of others (shaders, the window manager)."""
        return {f for f in files_under(home) if not f.startswith(".cache/") or f.startswith(".cache/tavrin/")}

    def engine_data(self, home):
        """What the web engine keeps for the program: the page's storage, its cache."""
        return {f for f in files_under(home) if f.startswith((".cache/tavrin/", ".local/share/tavrin/"))}


class PerUserInstallTest(InstallCase):
    def test_install_start_from_entry_reinstall_and_uninstall_keep_the_alarms(self):
        home = tempfile.mkdtemp(prefix="home-", dir=self.session.tmp)
        env = self.user_env(home)
        appdir = os.path.join(".local", "lib", "tavrin")
        ini = os.path.join(home, appdir, "tavrin.ini")

        self.run_script(env, "install", BUILD)
        self.assertEqual(self.ours(home), layout(".local"))
        link = os.path.join(home, ".local", "bin", "tavrin")
        self.assertEqual(os.readlink(link), os.path.join("..", "lib", "tavrin", "tavrin"))
        validate(os.path.join(home, ".local"))

        entry = read_entry(os.path.join(home, ".local", "share", "applications", ENTRY))
        argv = shlex.split(entry["Exec"])
        self.assertEqual(argv, [os.path.join(home, appdir, "tavrin")], "Exec names the program by its full path")
        program = InstalledProgram(self.session, argv, env)
        self.addCleanup(program.stop)
        wm_class = self.save_alarm_and_close(program)
        self.assertEqual(wm_class[1], entry["StartupWMClass"], "docks group the window under the entry's icon")
        remove_observer(program.html)
        with open(ini, "rb") as f:
            saved = f.read()

        out = self.run_script(env, "install", BUILD, AUTOSTART="1")
        autostart = os.path.join(".config", "autostart", ENTRY)
        self.assertIn(autostart, self.ours(home), out)
        self.assertEqual(read_entry(os.path.join(home, autostart))["Exec"], entry["Exec"])
        with open(ini, "rb") as f:
            self.assertEqual(f.read(), saved, "a reinstall changed tavrin.ini")
        engine = self.engine_data(home)
        self.assertEqual(self.ours(home) - engine, layout(".local") | {os.path.join(appdir, "tavrin.ini"), autostart})

        out = self.run_script(env, "uninstall")
        self.assertEqual(self.ours(home) - engine, {os.path.join(appdir, "tavrin.ini")}, out)
        with open(ini, "rb") as f:
            self.assertEqual(f.read(), saved, "the uninstall changed tavrin.ini")
        self.assertTrue(engine, "the page kept nothing of its own")

        out = self.run_script(env, "uninstall", PURGE="1")
        self.assertEqual(self.ours(home), set(), out)


class SystemPrefixTest(unittest.TestCase):
    def test_prefix_layout_with_a_space_in_its_path(self):
        top = tempfile.mkdtemp(prefix="tavrin-prefix-")
        self.addCleanup(shutil.rmtree, top, ignore_errors=True)
        prefix = os.path.join(top, "opt dir", "usr")
        done = subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))
        self.assertEqual(files_under(prefix), layout())
        self.assertEqual(os.path.realpath(os.path.join(prefix, "bin", "tavrin")),
                         os.path.join(prefix, "lib", "tavrin", "tavrin"))
        validate(prefix)
        entry = read_entry(os.path.join(prefix, "share", "applications", ENTRY))
        self.assertEqual(shlex.split(entry["Exec"]), [os.path.join(prefix, "lib", "tavrin", "tavrin")])


class PortableArchiveTest(InstallCase):
    def test_archive_runs_where_it_is_unpacked(self):
        out = tempfile.mkdtemp(prefix="portable-", dir=self.session.tmp)
        done = subprocess.run([CMAKE, f"-DEXE={EXE}", f"-DSOURCE_DIR={REPO}", "-DVERSION=9.8.7",
                               "-DARCH=x86_64", f"-DOUTPUT_DIR={out}", "-P",
                               os.path.join(REPO, "resources", "portable.cmake")],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace"))
        where = os.path.join(self.session.tmp, "unpacked here")
        with tarfile.open(os.path.join(out, "tavrin-9.8.7-linux-x86_64.tar.gz")) as archive:
            archive.extractall(where)
        folder = os.path.join(where, "tavrin-9.8.7")
        self.assertEqual({f for f in files_under(folder) if not f.startswith("html/")},
                         {"tavrin", os.path.join(EXTENSION_FOLDER, EXTENSION_FILE), "README.txt", "tavrin.svg"})
        with open(os.path.join(folder, "README.txt"), encoding="utf-8") as f:
            readme = f.read()
        # The list a user installs from names packages this system knows, WebKit's among them.
        listed = readme.split("(apt-get install ...):")[1].split()
        self.assertIn(webkit_package_linked(), listed)
        self.assertEqual(set(listed) - installed_names(), set(), "packages the system does not know")

        program = InstalledProgram(self.session, [os.path.join(folder, "tavrin")], {})
        self.addCleanup(program.stop)
        self.save_alarm_and_close(program)
        self.assertTrue(os.path.exists(os.path.join(folder, "tavrin.ini")))


if __name__ == "__main__":
    main()

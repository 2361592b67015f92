"""A stand-in for the user's default web browser, which the clock opens links in."""

import os


class FakeBrowser:
    """The user's default web browser, as the desktop's settings name it: a script that writes each
    address it is asked to open to a file, and the engine settings it was started with to another."""

    # What the clock sets for its own engine only.
    ENGINE_VARIABLES = ("Malloc", "WEBKIT_DISABLE_COMPOSITING_MODE", "WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR",
                        "WEBKIT_DISABLE_DMABUF_RENDERER", "GDK_RENDERING", "GIO_USE_NETWORK_MONITOR",
                        "GIO_USE_PROXY_RESOLVER", "JSC_useConcurrentJIT",
                        "JSC_numberOfGCMarkers")

    def __init__(self, session):
        self.log = os.path.join(session.tmp, "browser.log")
        self.env_log = os.path.join(session.tmp, "browser-env.log")
        env = session.base_env()
        script = os.path.join(session.tmp, "fake-browser")
        shown = " ".join(f"{name}=${{{name}-unset}}" for name in self.ENGINE_VARIABLES)
        with open(script, "w", encoding="utf-8") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"{shown}\" >> '{self.env_log}'\n"
                    f"printf '%s\\n' \"$1\" >> '{self.log}'\n")
        os.chmod(script, 0o755)
        apps = os.path.join(env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "tavrin-test-browser.desktop"), "w", encoding="utf-8") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test browser\n"
                    f"Exec={script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;\n")
        os.makedirs(env["XDG_CONFIG_HOME"], exist_ok=True)
        with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w", encoding="utf-8") as f:
            f.write("[Default Applications]\nx-scheme-handler/http=tavrin-test-browser.desktop\n"
                    "x-scheme-handler/https=tavrin-test-browser.desktop\ntext/html=tavrin-test-browser.desktop\n")
        self.env = {"BROWSER": script}

    def opened(self):
        return self._lines(self.log)

    def environments(self):
        """Per start, the engine variables as the browser saw them ("Malloc=unset ...")."""
        return self._lines(self.env_log, whole=True)

    @staticmethod
    def _lines(path, whole=False):
        try:
            with open(path, encoding="utf-8") as f:
                return f.read().splitlines() if whole else f.read().split()
        except FileNotFoundError:
            return []

"""The loopback HTTP server that probe pages report to and take their commands from.

A page POSTs each report to /report/RUN and long-polls GET /poll/RUN?page=ID for the commands
queued for its run (a command may name the one document it is for); GET /page/RUN/... serves the
probe page itself, for addresses other than file:."""

import json
import threading
import time
import uuid
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from . import probe_files
from .waiting import HarnessError


class _QuietServer(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a page that goes away mid-request (reload, kill) is normal here


class ProbeServer:
    def __init__(self):
        self.cond = threading.Condition()
        self.reports = {}   # run -> [report, ...] in arrival order
        self.commands = {}  # run -> [command, ...] not yet taken
        self.closed = False
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def _reply(self, code, body=b"", ctype="text/plain"):
                self.send_response(code)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Headers", "*")
                self.send_header("Cache-Control", "no-store")
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_OPTIONS(self):
                self._reply(204)

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length)
                parts = self.path.split("/")
                if len(parts) == 3 and parts[1] == "report":
                    try:
                        report = json.loads(body.decode("utf-8"))
                    except ValueError:
                        report = {"kind": "garbled", "raw": body.decode("utf-8", "replace")}
                    report["received"] = time.time()
                    server._add_report(parts[2], report)
                self._reply(204)

            def do_GET(self):
                path, _, query = self.path.partition("?")
                parts = path.split("/")
                if len(parts) == 3 and parts[1] == "poll":
                    page = dict(p.partition("=")[::2] for p in query.split("&") if p).get("page")
                    cmds = server._take_commands(parts[2], page, timeout=1.0)
                    self._reply(200, json.dumps(cmds).encode(), "application/json")
                elif len(parts) >= 3 and parts[1] == "page":
                    self._reply(200, server.page_html(parts[2]).encode(), "text/html; charset=utf-8")
                else:
                    self._reply(404)

        self.httpd = _QuietServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        with self.cond:
            self.closed = True
            self.cond.notify_all()
        self.httpd.shutdown()
        self.httpd.server_close()

    def new_run(self):
        return uuid.uuid4().hex[:12]

    def page_html(self, run):
        return probe_files.probe_page(self.port, run)

    def page_url(self, run):
        """The probe page served over http, for pages that need no file: address."""
        return f"http://127.0.0.1:{self.port}/page/{run}/index.html"

    def _add_report(self, run, report):
        with self.cond:
            self.reports.setdefault(run, []).append(report)
            self.cond.notify_all()

    def _take_commands(self, run, page, timeout):
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                queue = self.commands.get(run, [])
                mine = [c for c in queue if c.get("page") in (None, page)]
                if mine or self.closed:
                    self.commands[run] = [c for c in queue if c not in mine]
                    return mine
                left = deadline - time.monotonic()
                if left <= 0:
                    return []
                self.cond.wait(left)

    def command(self, run, cmd):
        with self.cond:
            self.commands.setdefault(run, []).append(cmd)
            self.cond.notify_all()

    def get_reports(self, run, kind=None):
        with self.cond:
            found = list(self.reports.get(run, []))
        return [r for r in found if kind is None or r.get("kind") == kind]

    def wait_report(self, run, kind, match=None, timeout=30.0, after=0):
        """Waits for the first report of `kind` (from index `after` on) that `match` accepts."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                found = self.reports.get(run, [])
                for r in found[after:]:
                    if r.get("kind") == kind and (match is None or match(r)):
                        return r
                left = deadline - time.monotonic()
                if left <= 0:
                    seen = [r.get("kind") for r in found]
                    raise HarnessError(f"timed out after {timeout:g} s waiting for a {kind!r} report "
                                       f"from the probe page (reports so far: {seen})")
                self.cond.wait(min(left, 0.5))

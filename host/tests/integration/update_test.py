"""Updates through the real program: the check and the install against a
local HTTPS server on 127.0.0.1 with a certificate made for the test, and a
release cut with tools/release.sh and a minisign key pair made for the test.

The program under test is the test build ("ondaro-update-test", beside
ONDARO_APP): it takes its update endpoint, public key and an extra trusted
certificate from ONDARO_TEST_UPDATE_*; the shipped program reads none of them.
Copies that cannot replace themselves (one the package manager installed
under /usr, one in a read-only folder) are run in a mount namespace of their
own (unshare), so the test needs no change to the machine's own folders.
Run one with
    ONDARO_APP=build/host/ondaro python3 update_test.py UpdatesOnDesktop.test_name
Screenshots land in ONDARO_SCREENSHOT_DIR when it is set.
"""

import base64
import hashlib
import http.server
import json
import os
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from app_fixtures import APP  # noqa: E402
from desktop import WAIT_SECONDS, TestDesktop, poll  # noqa: E402
from webdriver import free_port  # noqa: E402

TEST_APP = os.path.join(os.path.dirname(os.path.abspath(APP)), "ondaro-update-test")
RELEASE_TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "release.sh")
MANIFEST_PATH = "/ondaro/updates/latest.json"
PLATFORM = "linux-x86_64"
MiB = 1024 * 1024
RELEASE_BOUND = 512 * MiB
# Runs the program ONDARO_TEST_PROGRAM names from another place, in a mount namespace of its
# own (root inside it; a user namespace when not root outside): ONDARO_TEST_PLACE
# "usr" shows it as /usr/local/ondaro, in the package manager's tree;
# "read-only" runs it from its folder mounted read-only. The process stays the one the driver started.
IN_PLACE = r"""#!/bin/sh
program="$ONDARO_TEST_PROGRAM"
case "$ONDARO_TEST_PLACE" in
  usr) setup='mount -t tmpfs ondaro-test /usr/local && touch /usr/local/ondaro &&
              mount --bind "$0" /usr/local/ondaro && exec /usr/local/ondaro "$@"' ;;
  read-only) setup='folder=$(dirname "$0") && mount --bind "$folder" "$folder" &&
                    mount -o remount,bind,ro "$folder" && exec "$0" "$@"' ;;
esac
if [ "$(id -u)" -ne 0 ]; then user=--map-root-user; fi
exec unshare --mount --propagation private $user sh -c "$setup" "$program" "$@"
"""
# The reply to an install that succeeds never comes: post it and return.
START_INSTALL = """
window.webkit.messageHandlers[window.__ondaroShell.handler]
  .postMessage(JSON.stringify({ command: "install_update", args: {} }));
return true;
"""


class Server:
    """HTTPS on 127.0.0.1 answering from a table: path -> (status, body, headers)."""

    def __init__(self, folder):
        self.cert = os.path.join(folder, "cert.pem")
        key = os.path.join(folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-keyout", key, "-out", self.cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)
        self.routes = {}
        self.requests = []
        self.endless = {}  # path -> the length announced, or None
        self.sent = {}  # path -> bytes of an endless body sent so far
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append((self.path, self.headers.get("Accept")))
                if self.path in server.endless:
                    return self.send_without_end(server.endless[self.path])
                status, body, headers = server.routes.get(self.path, (404, b"not here", {}))
                self.send_response(status)
                for name, value in headers.items():
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def send_without_end(self, announced):
                """A body that never ends, until the client hangs up."""
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                if announced is not None:
                    self.send_header("Content-Length", str(announced))
                self.end_headers()
                piece = b"\x7fELF" + b"x" * (MiB - 4)
                server.sent[self.path] = 0
                try:
                    while True:
                        self.wfile.write(piece)
                        server.sent[self.path] += len(piece)
                except (OSError, ssl.SSLError):
                    self.close_connection = True

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.cert, key)
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"https://127.0.0.1:{self.port}{path}"

    def serve(self, path, body, status=200, headers=None):
        self.routes[path] = (status, body if isinstance(body, bytes) else body.encode(), headers or {})

    def serve_without_end(self, path, announced=None):
        self.endless[path] = announced

    def serve_manifest(self, manifest, status=200):
        self.serve(MANIFEST_PATH, manifest if isinstance(manifest, (str, bytes)) else json.dumps(manifest), status)

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def app_processes(executable):
    """Pids of the processes started as `executable` (their first argument)."""
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")
        except OSError:
            continue
        if argv and argv[0].decode(errors="replace") == executable:
            pids.append(int(entry))
    return pids


def cmdline(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        return f.read().split(b"\0")


def process_state(pid):
    """"Z" for a zombie, "S" sleeping, …; None when there is no such process."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def parent_of(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except OSError:
        return None


def children_of(pid):
    """The processes `pid` started and has not collected, from all its threads."""
    children = set()
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/children") as f:
                children.update(int(child) for child in f.read().split())
        except OSError:
            pass
    return children


def memory_kib(pid, field):
    """A "VmRSS"-style line of /proc/pid/status, in KiB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError(f"no {field} for {pid}")


def files_open_in(pid, folder):
    """{fd: size} of the files `pid` has open in `folder`, named or not."""
    found = {}
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
            if os.path.dirname(target) == folder:
                found[fd] = os.stat(f"/proc/{pid}/fd/{fd}").st_size
        except OSError:
            pass
    return found


class UpdatesOnDesktop(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="ondaro-update-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.server = Server(self.folder)
        self.addCleanup(self.server.stop)
        self.secret_key, self.public_key = self.make_key("publisher")
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)

    # -- helpers --------------------------------------------------------------
    def make_key(self, name):
        secret, public = os.path.join(self.folder, name + ".key"), os.path.join(self.folder, name + ".pub")
        subprocess.run(["minisign", "-G", "-W", "-s", secret, "-p", public], check=True, capture_output=True,
                       stdin=subprocess.DEVNULL)
        return secret, public

    def point_app_at_server(self, endpoint=None, trust=True):
        with open(self.public_key, "rb") as f:
            key = base64.b64encode(f.read()).decode()
        self.desk.env["ONDARO_TEST_UPDATE_ENDPOINT"] = endpoint or self.server.url(MANIFEST_PATH)
        self.desk.env["ONDARO_TEST_UPDATE_PUBLIC_KEY"] = key
        if trust:
            self.desk.env["ONDARO_TEST_UPDATE_CA_FILE"] = self.server.cert
        else:
            self.desk.env.pop("ONDARO_TEST_UPDATE_CA_FILE", None)

    def session(self, app=TEST_APP, args=()):
        return app_fixtures.start_session(self, self.desk, app, args)

    def bridge(self, session, command):
        return app_fixtures.bridge_call(session, command)

    def check(self, session):
        reply = self.bridge(session, "check_for_update")
        self.assertIn("ok", reply, reply)
        return reply["ok"]

    def release(self, executable, version="9.9.9", notes="Calmer countdown", key=None, url_path="/downloads/ondaro"):
        """Cuts a release with the release tool; returns (artifact, manifest)."""
        out = os.path.join(self.folder, "release-" + version)
        subprocess.run([RELEASE_TOOL, "--version", version, "--notes", notes, "--url", self.server.url(url_path),
                        "--key", key or self.secret_key, "--executable", executable, "--out", out],
                       check=True, capture_output=True, stdin=subprocess.DEVNULL)
        with open(os.path.join(out, "latest.json"), encoding="utf-8") as f:
            manifest = json.load(f)
        return os.path.join(out, f"ondaro-{version}-{PLATFORM}"), manifest

    def signature_file(self, manifest):
        return base64.b64decode(manifest["platforms"][PLATFORM]["signature"]).decode()

    def with_signature_file(self, manifest, text):
        changed = json.loads(json.dumps(manifest))
        changed["platforms"][PLATFORM]["signature"] = base64.b64encode(text.encode()).decode()
        return changed

    # -- the settings screen's update card --------------------------------------
    def update_line(self, session):
        return session.execute("return document.querySelector('.settings-update-status')?.textContent ?? null")

    def update_button(self, session):
        return session.execute("const b = document.querySelector('.settings-updates-card button');"
                               "return b ? [b.textContent, !b.disabled] : null")

    def wait_update_card(self, session, status, label):
        """Opens the settings screen and waits until the check made at start
        shows `status`; then a press of "Check" answers the same."""
        app_fixtures.wait_frame(session)
        session.driver.find_element(By.CSS_SELECTOR, "button[data-tab=settings]").click()
        poll(lambda: self.update_line(session) == status and self.update_button(session) == [label, True],
             what=lambda: f"{status!r} with {label!r}, now {self.update_line(session)!r} "
                          f"with {self.update_button(session)!r}")
        if label == "Check":
            session.driver.find_element(By.CSS_SELECTOR, ".settings-updates-card button").click()
            poll(lambda: self.update_line(session) == status and self.update_button(session) == [label, True],
                 what=lambda: f"{status!r} again after Check, now {self.update_line(session)!r}")

    def card_screenshot(self, session, name):
        session.execute("const column = document.querySelector('.settings-cards');"
                        "column.scrollTop = column.scrollHeight")
        app_fixtures.web_screenshot(session, f"update-card-{name}.png", painted=True)

    def end_session(self, session):
        session.close()
        poll(lambda: not self.desk.tray_icons(), what="the app to end")

    def run_in_place(self, program, place):
        """A script that starts `program` from `place` (see IN_PLACE)."""
        script = os.path.join(self.folder, "in-place.sh")
        with open(script, "w") as f:
            f.write(IN_PLACE)
        os.chmod(script, 0o755)
        self.desk.env["ONDARO_TEST_PROGRAM"] = program
        self.desk.env["ONDARO_TEST_PLACE"] = place
        return script

    # -- the check ------------------------------------------------------------
    def test_check_reports_each_kind_of_manifest(self):
        self.point_app_at_server()
        session = self.session()
        entry = {PLATFORM: {"url": self.server.url("/downloads/ondaro"), "signature": "c2ln"}}
        self.server.serve_manifest({"version": "0.1.0", "platforms": entry})
        self.assertEqual(self.check(session), {"available": False, "currentVersion": "0.1.0"})

        self.server.serve_manifest({"version": "0.2.0", "notes": "Calmer countdown", "platforms": entry})
        self.assertEqual(self.check(session), {"available": True, "currentVersion": "0.1.0", "version": "0.2.0",
                                               "notes": "Calmer countdown"})
        # The manifest was asked for as JSON; nothing else was fetched.
        self.assertEqual(set(self.server.requests), {(MANIFEST_PATH, "application/json")})

        self.server.serve_manifest({"version": "1.0.0-rc.1", "platforms": entry})
        self.assertEqual(self.check(session), {"available": True, "currentVersion": "0.1.0", "version": "1.0.0-rc.1"})
        self.server.serve_manifest({"version": "0.1.0-rc.1", "platforms": entry})
        self.assertEqual(self.check(session), {"available": False, "currentVersion": "0.1.0"})

        # Every failure: available false, the running version and a clear text.
        https_elsewhere = self.server.url("/moved/latest.json")
        failures = [
            ({"version": "0.2.0", "platforms": {"windows-x86_64": entry[PLATFORM]}},
             "the update manifest has no release for linux-x86_64"),
            ((404, "not here"), "could not fetch the update manifest: the server answered with HTTP status 404"),
            ((500, "oops"), "could not fetch the update manifest: the server answered with HTTP status 500"),
            ("{not json", "the update manifest is not valid JSON"),
            ({"platforms": entry}, 'the update manifest lacks "version"'),
            ({"version": "0.2.0"}, 'the update manifest lacks "platforms"'),
            ({"version": "0.2.0", "platforms": {PLATFORM: {"url": entry[PLATFORM]["url"]}}},
             'the update manifest\'s release for linux-x86_64 lacks "signature"'),
            ({"version": "2", "platforms": entry}, 'the update manifest\'s version "2" is not a semantic version'),
            ({"version": "v0.2.0", "platforms": entry},
             'the update manifest\'s version "v0.2.0" is not a semantic version'),
            (b" " * (1024 * 1024 + 1), "could not fetch the update manifest: the answer is larger than 1 MiB"),
            ((302, "", {"Location": "http://127.0.0.1:9/latest.json"}),
             "could not fetch the update manifest: only https addresses are followed"),
        ]
        for served, error in failures:
            with self.subTest(error=error):
                if isinstance(served, tuple):
                    self.server.serve(MANIFEST_PATH, served[1], status=served[0],
                                      headers=served[2] if len(served) > 2 else None)
                else:
                    self.server.serve_manifest(served)
                self.assertEqual(self.check(session), {"available": False, "currentVersion": "0.1.0", "error": error,
                                                       "reason": "failed"})

        # A redirect to another https address is followed.
        self.server.serve(MANIFEST_PATH, "", status=301, headers={"Location": https_elsewhere})
        self.server.serve("/moved/latest.json", json.dumps({"version": "0.3.0", "platforms": entry}))
        self.assertEqual(self.check(session)["version"], "0.3.0")

    def test_unreachable_untrusted_and_unconfigured_endpoints_still_answer(self):
        cases = [
            ("unreachable", TEST_APP, dict(endpoint=f"https://127.0.0.1:{free_port()}{MANIFEST_PATH}"),
             "could not fetch the update manifest: Couldn't connect to server", "offline"),
            ("untrusted certificate", TEST_APP, dict(trust=False),
             "could not fetch the update manifest: SSL peer certificate or SSH remote key was not OK", "failed"),
            # The shipped program ignores the test settings: no endpoint is built in.
            ("not configured", APP, {}, "updates are not configured in this build", "notConfigured"),
        ]
        self.server.serve_manifest({"version": "0.2.0", "platforms": {}})
        for name, app, settings, error, reason in cases:
            with self.subTest(name):
                self.point_app_at_server(**settings)
                session = self.session(app)
                result = self.check(session)
                self.assertEqual(set(result), {"available", "currentVersion", "error", "reason"})
                self.assertEqual((result["available"], result["currentVersion"], result["reason"]),
                                 (False, "0.1.0", reason))
                self.assertTrue(result["error"].startswith(error), result["error"])
                install = self.bridge(session, "install_update")
                self.assertTrue(install.get("error", "").startswith(error), install)
                session.close()
                poll(lambda: not self.desk.tray_icons(), what="the app to end")
        # Neither an untrusted server nor the unconfigured program got as far as asking.
        self.assertEqual(self.server.requests, [])

    # -- what the settings screen says ------------------------------------------
    def test_update_card_says_what_each_check_found(self):
        entry = {PLATFORM: {"url": self.server.url("/downloads/ondaro"), "signature": "c2ln"}}
        unreachable = f"https://127.0.0.1:{free_port()}{MANIFEST_PATH}"
        cases = [
            # The shipped program: no endpoint is built in.
            ("not-configured", APP, {}, {"version": "9.9.9", "platforms": entry},
             "notConfigured", "Updates are not set up in this build", "Check"),
            ("offline", TEST_APP, dict(endpoint=unreachable), None,
             "offline", "Can't reach the update server", "Check"),
            ("server-error", TEST_APP, {}, (500, "oops"),
             "failed", "Couldn't check for updates", "Check"),
            ("untrusted-server", TEST_APP, dict(trust=False), {"version": "9.9.9", "platforms": entry},
             "failed", "Couldn't check for updates", "Check"),
            ("latest", TEST_APP, {}, {"version": "0.1.0", "platforms": entry},
             None, "You are on the latest version", "Check"),
            ("available", TEST_APP, {}, {"version": "9.9.9", "platforms": entry},
             None, "Version 9.9.9 is ready to install", "Install & restart"),
        ]
        for name, app, settings, served, reason, status, label in cases:
            with self.subTest(name):
                if isinstance(served, tuple):
                    self.server.serve(MANIFEST_PATH, served[1], status=served[0])
                elif served is not None:
                    self.server.serve_manifest(served)
                self.point_app_at_server(**settings)
                session = self.session(app)
                try:
                    self.wait_update_card(session, status, label)
                    self.assertEqual(self.check(session).get("reason"), reason)
                    self.card_screenshot(session, name)
                finally:
                    self.end_session(session)

    def test_copies_that_cannot_replace_themselves_say_so_and_ask_no_server(self):
        read_only = os.path.join(self.folder, "read-only")
        os.makedirs(read_only)
        copy = os.path.join(read_only, "ondaro")
        shutil.copy2(TEST_APP, copy)
        entry = {PLATFORM: {"url": self.server.url("/downloads/ondaro"), "signature": "c2ln"}}
        self.server.serve_manifest({"version": "9.9.9", "platforms": entry})
        self.point_app_at_server()
        cases = [
            ("package-manager", TEST_APP, "usr", "packageManaged", "Updates come through your package manager",
             "Ondaro was installed by the system's package manager; update it through the package manager"),
            ("read-only-folder", copy, "read-only", "readOnly", "Can't update: Ondaro's folder is read-only",
             f"cannot replace {copy}: its folder {read_only} cannot be written (Read-only file system)"),
        ]
        for name, program, place, reason, status, error in cases:
            with self.subTest(name):
                session = self.session(self.run_in_place(program, place))
                try:
                    self.wait_update_card(session, status, "Check")
                    self.assertEqual(self.check(session), {"available": False, "currentVersion": "0.1.0",
                                                           "error": error, "reason": reason})
                    self.assertEqual(self.bridge(session, "install_update"), {"error": error})
                    self.card_screenshot(session, name)
                finally:
                    self.end_session(session)
        # A copy that cannot install a release is not offered one.
        self.assertEqual(self.server.requests, [])
        self.assertEqual(os.listdir(read_only), ["ondaro"])

    # -- the install ----------------------------------------------------------
    def test_release_tool_output_installs_over_a_copy_and_restarts_hidden(self):
        folder = os.path.join(self.folder, "bin")
        os.makedirs(folder)
        program = os.path.join(folder, "ondaro")
        shutil.copy2(TEST_APP, program)
        # The "new version": the same program with bytes of its own appended.
        new_build = os.path.join(self.folder, "ondaro-new")
        shutil.copy2(TEST_APP, new_build)
        with open(new_build, "ab") as f:
            f.write(b"\nondaro 9.9.9 release\n")
        artifact, manifest = self.release(new_build)
        with open(artifact, "rb") as f:
            release_bytes = f.read()
        self.server.serve("/downloads/ondaro", release_bytes)
        self.server.serve_manifest(manifest)
        self.point_app_at_server()
        session = self.session(program, ["--hidden"])
        self.assertEqual(self.check(session), {"available": True, "currentVersion": "0.1.0", "version": "9.9.9",
                                               "notes": "Calmer countdown"})

        original = sha256(program)
        (pid,) = app_processes(program)
        args = cmdline(pid)
        # The web page's own processes (web content, network).
        old_children = children_of(pid)
        self.assertGreaterEqual(len(old_children), 2, old_children)

        # Nothing is installed unless the signature holds.
        _, other_manifest = self.release(new_build, key=self.make_key("someone-else")[0])
        signature = self.signature_file(manifest)
        lines = signature.splitlines()
        refused = [
            ("tampered release", manifest, release_bytes + b"!",
             "the update was not installed: the signature does not match the file"),
            ("another key", other_manifest, release_bytes,
             "the update was not installed: the signature was made with another key"),
            ("truncated signature", self.with_signature_file(manifest, "\n".join(lines[:2]) + "\n"), release_bytes,
             "the update was not installed: the signature cannot be decoded: "
             "it does not have the four lines of a signature file"),
            ("changed trusted comment",
             self.with_signature_file(manifest, signature.replace("trusted comment: ondaro 9.9.9",
                                                                  "trusted comment: ondaro 9.9.10")),
             release_bytes, "the update was not installed: the signature of the trusted comment does not match"),
            ("download fails", manifest, None,
             "could not download the update: the server answered with HTTP status 404"),
        ]
        for name, served_manifest, served_bytes, error in refused:
            with self.subTest(name):
                self.server.serve_manifest(served_manifest)
                if served_bytes is None:
                    self.server.routes.pop("/downloads/ondaro")
                else:
                    self.server.serve("/downloads/ondaro", served_bytes)
                self.assertEqual(self.bridge(session, "install_update"), {"error": error})
                self.assertEqual(sha256(program), original)
                self.assertEqual(os.listdir(folder), ["ondaro"])
        self.assertEqual(app_processes(program), [pid])

        # No newer release: null, nothing changes.
        self.server.serve_manifest({"version": "0.1.0", "platforms": {}})
        self.assertEqual(self.bridge(session, "install_update"), {"ok": None})
        self.assertEqual(sha256(program), original)

        # The real release: downloaded as octet-stream, put in place, restarted.
        self.server.serve_manifest(manifest)
        self.server.serve("/downloads/ondaro", release_bytes)
        self.server.requests.clear()
        session.execute(START_INSTALL)
        poll(lambda: sha256(program) == sha256(artifact), what="the program file to be replaced")
        self.assertIn(("/downloads/ondaro", "application/octet-stream"), self.server.requests)
        self.assertEqual(os.listdir(folder), ["ondaro"])
        self.assertTrue(os.access(program, os.X_OK))
        # The same process, now running the new file with the same arguments.
        poll(lambda: os.stat(f"/proc/{pid}/exe").st_ino == os.stat(program).st_ino, 
             what="the program to restart from the new file")
        self.assertEqual(cmdline(pid), args)
        self.assertIn(b"--hidden", args)
        poll(lambda: len(self.desk.tray_icons()) == 1, what="one tray icon")
        time.sleep(1)  # a window would be mapped before the icon settles
        self.assertEqual(self.desk.main_windows(only_visible=False), [])
        self.assertEqual(app_processes(program), [pid])
        owner = self.desk.run_ok(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                  "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                                  "string:io.ondaro.Ondaro"])
        self.assertIn(f"uint32 {pid}", owner)
        # It took over the single-instance name: a second launch hands over to it.
        second = subprocess.run([program], env=self.desk.env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=WAIT_SECONDS)
        self.assertEqual(second.returncode, 0, second.stderr.decode())
        poll(self.desk.main_windows, what="the restarted program's window")
        self.assertEqual(app_processes(program), [pid])
        # The old program's helpers ended and were collected before the new
        # program took over: none is left behind, as a zombie or otherwise.
        self.assertEqual({child: process_state(child) for child in old_children
                          if process_state(child) is not None}, {})
        self.assertEqual([child for child in children_of(pid) if process_state(child) == "Z"], [])
        # They ended by themselves once the page was gone, saving what they
        # held, rather than being made to.
        with open(os.path.join(self.desk.root, "webdriver.log"), errors="replace") as f:
            self.assertNotIn("had to be ended before the restart", f.read())
        app_fixtures.desktop_screenshot(self.desk, "ondaro-after-update.png", settle=1)
        os.kill(pid, signal.SIGTERM)

    def test_a_download_without_end_is_cut_at_the_bound_on_disk_not_in_memory(self):
        folder = os.path.join(self.folder, "bin")
        os.makedirs(folder)
        program = os.path.join(folder, "ondaro")
        shutil.copy2(TEST_APP, program)
        original = sha256(program)
        _, manifest = self.release(program)
        self.point_app_at_server()
        session = self.session(program)
        (pid,) = app_processes(program)
        cases = [
            # Refused on the announced length, before any of it is written.
            ("announced too long", "/downloads/announced", RELEASE_BOUND + MiB),
            ("without end", "/downloads/endless", None),
        ]
        for name, path, announced in cases:
            with self.subTest(name):
                self.server.serve_without_end(path, announced)
                manifest["platforms"][PLATFORM]["url"] = self.server.url(path)
                self.server.serve_manifest(manifest)
                resident = memory_kib(pid, "VmRSS")
                with open(f"/proc/{pid}/clear_refs", "w") as f:
                    f.write("5")  # the peak starts again from here
                # The sizes of the download's file, sampled while it is written.
                sizes = []
                done = threading.Event()

                def watch():
                    while not done.is_set():
                        sizes.extend(files_open_in(pid, folder).values())
                        done.wait(0.02)
                watcher = threading.Thread(target=watch)
                watcher.start()
                try:
                    reply = self.bridge(session, "install_update")
                finally:
                    done.set()
                    watcher.join()
                peak = memory_kib(pid, "VmHWM")
                sent = self.server.sent.get(path, 0)
                figures = (f"{name}: {sent // MiB} MiB sent; the program's memory {resident // 1024} MiB before, "
                           f"{peak // 1024} MiB at its peak; the download's file at most "
                           f"{max(sizes, default=0) // MiB} MiB")
                print(figures, file=sys.stderr)
                self.assertEqual(reply, {"error": "could not download the update: the answer is larger than 512 MiB"})
                self.assertLess(peak - resident, 64 * 1024, figures)
                if announced is None:
                    self.assertGreaterEqual(sent, RELEASE_BOUND, figures)
                    # On disk as it arrived, and never past the bound.
                    self.assertGreater(len(set(sizes)), 1, figures)
                    self.assertLessEqual(max(sizes), RELEASE_BOUND, figures)
                # Nothing is left behind, and the program is as it was.
                self.assertEqual(files_open_in(pid, folder), {})
                self.assertEqual(os.listdir(folder), ["ondaro"])
                self.assertEqual(sha256(program), original)
                self.assertEqual(app_processes(program), [pid])


if __name__ == "__main__":
    unittest.main()

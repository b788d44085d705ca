"""A minimal WebDriver client (standard library only) for WebKitWebDriver,
which starts the app itself with "--automation"."""

import json
import socket
import urllib.error
import urllib.request

from desktop import poll


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverSession:
    def __init__(self, desktop, app, app_args=()):
        self.desktop = desktop
        self.port = free_port()
        self.driver = desktop._spawn("webdriver", ["WebKitWebDriver", f"--port={self.port}", "--host=127.0.0.1"])
        self.base = f"http://127.0.0.1:{self.port}"
        poll(self._driver_ready, timeout=20, what="WebKitWebDriver")
        capabilities = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": app, "args": ["--automation", *app_args]}}}}
        self.session = self._request("POST", "/session", capabilities, timeout=60)["sessionId"]

    def _driver_ready(self):
        try:
            return self._request("GET", "/status", timeout=2).get("ready", False)
        except OSError:
            return False

    def _request(self, method, path, body=None, timeout=30):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            raise AssertionError(f"WebDriver {method} {path}: {error.read().decode()}") from None

    def execute_async(self, script, *args, timeout=30):
        """Runs `script` in the page; it finishes by calling its last argument."""
        return self._request("POST", f"/session/{self.session}/execute/async",
                             {"script": script, "args": list(args)}, timeout=timeout)

    def execute(self, script, *args):
        return self._request("POST", f"/session/{self.session}/execute/sync", {"script": script, "args": list(args)})

    def url(self):
        return self._request("GET", f"/session/{self.session}/url")

    def close(self):
        try:
            self._request("DELETE", f"/session/{self.session}", timeout=15)
        except (AssertionError, OSError):
            pass

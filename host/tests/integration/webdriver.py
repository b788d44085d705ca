"""WebDriver sessions on the real app, through Selenium's client (Debian's
python3-selenium). WebKitWebDriver starts the app itself with "--automation";
`session.driver` is the Selenium WebDriver for finding elements, clicking and
typing, and the small helpers below cover the scripts the tests run."""

import os
import socket

from selenium import webdriver
from selenium.webdriver.webkitgtk.options import Options

from desktop import WAIT_SECONDS, poll


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriverSession:
    def __init__(self, desktop, app, app_args=()):
        self.desktop = desktop
        self.port = free_port()
        self.process = desktop._spawn("webdriver", ["WebKitWebDriver", f"--port={self.port}", "--host=127.0.0.1"])
        self.base = f"http://127.0.0.1:{self.port}"
        poll(self._driver_ready, what="WebKitWebDriver")
        options = Options()
        options.binary_location = app
        for argument in ("--automation", *app_args):
            options.add_argument(argument)
        # The driver checks the browser's name against the one it launches.
        options.set_capability("browserName", None)
        self.driver = webdriver.Remote(command_executor=self.base, options=options)
        self.driver.set_script_timeout(WAIT_SECONDS)
        # The program the driver started: it must end with the session.
        self.app_pids = self._driver_children()

    def _driver_ready(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        except OSError:
            return False

    def execute_async(self, script, *args, timeout=WAIT_SECONDS):
        """Runs `script` in the page; it finishes by calling its last argument."""
        self.driver.set_script_timeout(timeout)
        return self.driver.execute_async_script(script, *args)

    def execute(self, script, *args):
        return self.driver.execute_script(script, *args)

    def url(self):
        return self.driver.current_url

    def _driver_children(self):
        try:
            with open(f"/proc/{self.process.pid}/task/{self.process.pid}/children") as f:
                return [int(pid) for pid in f.read().split()]
        except OSError:
            return []

    def app_running(self):
        """Whether the program the driver started still runs (a zombie has ended)."""
        for pid in self.app_pids:
            try:
                with open(f"/proc/{pid}/stat") as f:
                    if f.read().rsplit(")", 1)[1].split()[0] != "Z":
                        return True
            except OSError:
                pass
        return False

    def close(self):
        """Ends the session; the program ends with it (the session's end is
        answered once its page is gone), and so does the driver."""
        if self.process.poll() is not None:
            return
        try:
            self.driver.quit()
        except Exception:  # the app may already have gone, with its page
            pass
        poll(lambda: not self.app_running(), what="the program to end with its WebDriver session")
        self.process.terminate()
        self.process.wait(WAIT_SECONDS)

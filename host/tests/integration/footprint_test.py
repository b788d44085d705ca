"""What the real program's processes load and inherit, on a private test
desktop without a GPU: the app process carries no GL driver (its memory goes
to the page instead), the web process keeps EGL and the page runs, and the
script engine's optimising compilers are off. Run with
    ONDARO_APP=build/host/ondaro python3 footprint_test.py
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from desktop import TestDesktop, poll  # noqa: E402


def name_of(pid):
    with open(f"/proc/{pid}/comm") as f:
        return f.read().strip()


def web_process(app):
    """The web process the app started."""
    return poll(lambda: [p for p in app_fixtures.child_processes(app.pid) if name_of(p) == "WebKitWebProces"],
                what="the web process")[0]


def mapped(pid, part):
    with open(f"/proc/{pid}/maps") as f:
        return any(part in line for line in f)


def environment(pid):
    with open(f"/proc/{pid}/environ", "rb") as f:
        pairs = [item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item]
    return {k.decode(): v.decode() for k, v in pairs}


class Footprint(unittest.TestCase):
    def setUp(self):
        if app_fixtures.paints_through_a_gpu():
            self.skipTest("this machine has a GPU: the app composites through it")
        self.desk = TestDesktop().start()
        self.addCleanup(self.desk.stop)

    def test_without_a_gpu_only_the_web_process_loads_gl_and_the_page_runs(self):
        app_fixtures.write_document(self.desk, app_fixtures.document_of([app_fixtures.counting_down("Tea")], "task-1"))
        app = app_fixtures.spawn_app(self, self.desk)
        window = app_fixtures.wait_main_window(self.desk)
        web = web_process(app)
        # The page has drawn its countdown: something besides the dark window background.
        shot = os.path.join(self.desk.root, "window.png")

        def painted():
            self.desk.run(["import", "-window", window, shot])
            result = self.desk.run(["convert", shot, "-format", "%k", "info:"])
            return result.returncode == 0 and int(result.stdout.decode() or 0) > 500
        poll(painted, what="the page to paint its screen")

        self.assertFalse(mapped(app.pid, "libLLVM"), "the app process loaded the GL compiler")
        self.assertFalse(mapped(app.pid, "libEGL_mesa"), "the app process opened an EGL display")
        self.assertTrue(mapped(web, "libEGL_mesa"), "the web process has its EGL display")
        env = environment(web)
        self.assertNotIn("__EGL_VENDOR_LIBRARY_FILENAMES", env)
        self.assertEqual(env.get("GDK_GL"), "disable")
        self.assertEqual((env.get("JSC_useDFGJIT"), env.get("JSC_useFTLJIT")), ("0", "0"))

    def test_values_the_user_set_are_kept(self):
        self.desk.env.update({"GDK_GL": "always", "JSC_useDFGJIT": "1"})
        app = app_fixtures.spawn_app(self, self.desk)
        app_fixtures.wait_main_window(self.desk)
        env = environment(web_process(app))
        self.assertEqual((env.get("GDK_GL"), env.get("JSC_useDFGJIT"), env.get("JSC_useFTLJIT")), ("always", "1", "0"))


if __name__ == "__main__":
    unittest.main()

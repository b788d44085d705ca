"""The Debian package, as a user gets it: its control data, its files, the
desktop's own validators, and the program started from the package's files
unpacked into a throwaway root (never installed into this machine). The
package.build test makes the package first. Run one with
    ONDARO_PACKAGE_DIR=build/packages python3 package_test.py Package.test_name
"""

import configparser
import glob
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_fixtures  # noqa: E402
from desktop import TestDesktop, poll  # noqa: E402

PACKAGE_DIR = os.environ.get("ONDARO_PACKAGE_DIR", os.path.join(os.getcwd(), "packages"))
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
APP_ID = "io.ondaro.Ondaro"


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=180, **kwargs)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


class Package(unittest.TestCase):
    def setUp(self):
        architecture = run(["dpkg", "--print-architecture"]).stdout.strip()
        self.deb = os.path.join(PACKAGE_DIR, f"ondaro_0.1.0_{architecture}.deb")
        found = glob.glob(os.path.join(PACKAGE_DIR, "*.deb"))
        self.assertEqual(found, [self.deb], "the package is named ondaro_<version>_<architecture>.deb")

    def unpack(self):
        root = tempfile.mkdtemp(prefix="ondaro-root-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        result = run(["dpkg", "-x", self.deb, root])
        self.assertEqual(result.returncode, 0, result.stderr)
        return root

    def field(self, name):
        result = run(["dpkg-deb", "--field", self.deb, name])
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def test_control_data_names_the_package_and_its_computed_dependencies(self):
        info = run(["dpkg-deb", "--info", self.deb])
        self.assertEqual(info.returncode, 0, info.stderr)
        for name in ("Package", "Version", "Architecture", "Maintainer", "Depends", "Section", "Priority",
                     "Installed-Size", "Homepage", "Description"):
            self.assertRegex(info.stdout, rf"(?m)^ {name}: \S", name)
        self.assertEqual(self.field("Package"), "ondaro")
        self.assertEqual(self.field("Version"), "0.1.0")
        self.assertEqual(self.field("Description").splitlines()[0], "ease into one thing, without pressure")
        # dpkg-shlibdeps turned the linked libraries into versioned dependencies.
        depends = [d.strip() for d in self.field("Depends").split(",")]
        names = {re.split(r"[ (]", d)[0] for d in depends}
        for library in ("libc6", "libstdc++6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libjavascriptcoregtk-4.1-0",
                        "libnotify4", "libglib2.0-0", "libsoup-3.0-0"):
            self.assertIn(library, names)
        self.assertTrue(all("(>= " in d for d in depends if d.startswith(("libc6", "libgtk-3-0"))), depends)
        # The package's own control members are there, with safe modes.
        self.assertIn("md5sums", info.stdout)

    def test_files_land_where_the_desktop_looks_for_them(self):
        contents = run(["dpkg-deb", "--contents", self.deb])
        self.assertEqual(contents.returncode, 0, contents.stderr)
        entries = {}
        for line in contents.stdout.splitlines():
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            entries[path] = (mode, owner)
        expected = {
            "./usr/bin/ondaro": "-rwxr-xr-x",
            f"./usr/share/applications/{APP_ID}.desktop": "-rw-r--r--",
            f"./usr/share/metainfo/{APP_ID}.metainfo.xml": "-rw-r--r--",
            f"./usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg": "-rw-r--r--",
            "./usr/share/man/man1/ondaro.1.gz": "-rw-r--r--",
            "./usr/share/doc/ondaro/copyright": "-rw-r--r--",
            "./usr/share/doc/ondaro/changelog.gz": "-rw-r--r--",
        }
        for size in ICON_SIZES:
            expected[f"./usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png"] = "-rw-r--r--"
        for path, mode in expected.items():
            self.assertIn(path, entries)
            self.assertEqual(entries[path], (mode, "root/root"), path)
        for path, (mode, owner) in entries.items():
            self.assertEqual(owner, "root/root", path)
            if mode.startswith("d"):
                self.assertEqual(mode, "drwxr-xr-x", path)
            self.assertTrue(path.startswith("./usr/") or path == "./", f"nothing outside /usr: {path}")

        root = self.unpack()
        icons = os.path.join(root, "usr/share/icons/hicolor")
        for size in ICON_SIZES:
            self.assertEqual(png_size(os.path.join(icons, f"{size}x{size}/apps/{APP_ID}.png")), (size, size))
        man = run(["man", "--warnings", "-l", "-Tutf8", "-Z", os.path.join(root, "usr/share/man/man1/ondaro.1.gz")],
                  env={**os.environ, "MANWIDTH": "80", "LC_ALL": "C.UTF-8"})
        self.assertEqual((man.returncode, man.stderr), (0, ""))
        text = run(["man", "-l", os.path.join(root, "usr/share/man/man1/ondaro.1.gz")],
                   env={**os.environ, "MANWIDTH": "80", "LC_ALL": "C.UTF-8", "MANPAGER": "cat"}).stdout
        for option in ("--hidden", "--help", "--version"):
            self.assertIn(option, text)

    def test_validators_and_lintian_find_nothing_to_fix(self):
        root = self.unpack()
        desktop = run(["desktop-file-validate", os.path.join(root, f"usr/share/applications/{APP_ID}.desktop")])
        self.assertEqual((desktop.returncode, desktop.stdout + desktop.stderr), (0, ""))
        # The whole tree: the metainfo, and that its launchable desktop entry is there.
        metainfo = run(["appstreamcli", "validate-tree", "--no-net", "--no-color", root])
        self.assertEqual(metainfo.returncode, 0, metainfo.stdout + metainfo.stderr)
        self.assertNotRegex(metainfo.stdout, r"(?m)^[EWI]: ", metainfo.stdout)
        lintian = run(["lintian", "--no-tag-display-limit", self.deb])
        tags = [line for line in lintian.stdout.splitlines() if re.match(r"[EW]: ", line)]
        self.assertEqual(tags, [], lintian.stdout)

    def test_the_unpacked_program_starts_from_its_desktop_entry_and_shows_the_window(self):
        root = self.unpack()
        program = os.path.join(root, "usr/bin/ondaro")
        version = run([program, "--version"])
        self.assertEqual((version.returncode, version.stdout), (0, "ondaro 0.1.0\n"))

        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(os.path.join(root, f"usr/share/applications/{APP_ID}.desktop"))
        section = entry["Desktop Entry"]
        self.assertEqual(section["Icon"], APP_ID)
        argv = shlex.split(section["Exec"])
        self.assertEqual(argv[0], "ondaro")

        desk = TestDesktop().start()
        self.addCleanup(desk.stop)
        env = dict(desk.env)
        env["PATH"] = os.path.join(root, "usr/bin") + os.pathsep + env["PATH"]
        env["XDG_DATA_DIRS"] = os.path.join(root, "usr/share") + os.pathsep + "/usr/share"
        resolved = shutil.which(argv[0], path=env["PATH"])
        self.assertEqual(resolved, program)
        app = desk._spawn("packaged-app", [resolved, *argv[1:]], env=env)
        self.addCleanup(app_fixtures.end_app, app)
        window = poll(desk.main_windows, what="the main window")[0]
        self.assertEqual(desk.run_ok(["xdotool", "getwindowname", window]).strip(), "Ondaro")
        poll(desk.tray_icons, what="the tray icon")
        # The view built into the executable paints: the window is no longer
        # one flat background colour.
        shot = os.path.join(desk.root, "window.png")

        def painted():
            desk.run(["import", "-window", window, shot])
            spread = desk.run(["convert", shot, "-format", "%[fx:standard_deviation]", "info:"]).stdout
            return float(spread or 0) > 0.01

        poll(painted, interval=1, what="the window to show the page")
        self.assertIsNone(app.poll())
        shots = os.environ.get("ONDARO_SCREENSHOT_DIR")
        if shots:
            os.makedirs(shots, exist_ok=True)
            desk.screenshot(os.path.join(shots, "ondaro-from-package.png"))


if __name__ == "__main__":
    unittest.main()

"""A private test desktop: Xvfb on a display it picks itself, a session bus,
openbox, an XEmbed tray (trayer) and a notification daemon (dunst). Every
process is started here and stopped here; nothing touches the real session.

Other desktops people use: `tray` picks the tray: "xembed" (trayer),
"status-notifier" (a StatusNotifierItem watcher and host, as KDE, GNOME's
AppIndicator extension or a wlroots bar offer), "xfce" (XFCE's own panel
with its notification area, the real one) or "none" (plain GNOME);
`wayland=True` runs a headless Wayland compositor (weston) instead of the X
server (`wayland="kwin"`: KDE Plasma's own compositor, kwin_wayland, whose
session also runs Plasma's global shortcut service; `wayland="gnome"`: GNOME
Shell 43 itself, headless, with `gnome_extension=True` its AppIndicator
extension switched on; `wayland="sway"`: sway 1.7, headless, with waybar and
its tray), with no window manager, tray or notification daemon of X11;
`portal=True` adds a GlobalShortcuts portal ("refuses-session" or
"binds-nothing" one that binds nothing, as some desktops' portals do). The
stand-ins for the watcher and the portal are desktop_services.py."""

import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

TRAY_ICON_POINT = (12, 12)  # the first icon in the tray strip at the top left

# Every wait on the real program shares this deadline. It is generous on
# purpose: a busy machine makes a test slower, never red; a state that never
# comes still fails, with the state named.
WAIT_SECONDS = float(os.environ.get("ONDARO_TEST_WAIT_SECONDS", "90"))
GNOME_SCREEN = (1280, 800)  # the headless shell's one virtual monitor


def _variant(signature, values):
    from gi.repository import GLib
    return GLib.Variant(signature, values)


XFCE_PANEL_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="24"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""


def item_name(item):
    """The bus name of a registered item: watchers list the name alone or
    followed by the item's object path, after "/" (KDE's, XFCE's panel) or
    "@" (GNOME's AppIndicator extension)."""
    return re.split(r"[/@]", item, maxsplit=1)[0]


# A private system bus for GNOME Shell, open to anyone on it.
SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
"""


class DesktopUnavailable(Exception):
    """A real desktop that cannot start on this machine; says why."""


def poll(check, interval=0.1, what="condition"):
    """Calls `check` until it returns something truthy and returns that;
    fails after WAIT_SECONDS. `what` may be a function, called for the
    message, so it can name the state found at the end."""
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            text = what() if callable(what) else what
            raise AssertionError(f"timed out after {WAIT_SECONDS:.0f} s waiting for {text}")
        time.sleep(interval)


STANDIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notification_standin.py")
STANDIN_CALL = ["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                "--object-path", "/org/freedesktop/Notifications", "--method"]
SNI_WATCHER = ("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher")
SNI_ITEM_PATH, SNI_ITEM = "/StatusNotifierItem", "org.kde.StatusNotifierItem"
SNI_MENU_PATH, SNI_MENU = "/MenuBar", "com.canonical.dbusmenu"
SERVICES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "desktop_services.py")


def count_pixels(png, test):
    """How many pixels of a picture pass `test(r, g, b)`, and how many it has."""
    raw = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    count = 0
    for i in range(0, len(raw) - 2, 3):
        if test(raw[i], raw[i + 1], raw[i + 2]):
            count += 1
    return count, len(raw) // 3


def warm_pixels(png):
    """How many pixels of a screenshot are warm orange: the app's first screen
    has thousands, the test desktops none."""
    return count_pixels(png, lambda r, g, b: r > 180 and 90 < g < 200 and b < 90)[0]


class TestDesktop:
    def __init__(self, tray="xembed", wayland=False, portal=False, notifications="dunst", gnome_extension=False):
        """`notifications`: "dunst" (X11 only), or "standin" (notification_standin.py,
        whose buttons a test can choose), or "standin-no-buttons" (the same,
        saying it shows no buttons)."""
        self.notification_service = notifications
        self.tray = tray
        self.wayland = wayland
        self.portal = portal
        self.gnome_extension = gnome_extension
        self.shell_bus = None  # GNOME Shell: the connection that takes screenshots and clicks
        self.tray_host = None
        self.root = tempfile.mkdtemp(prefix="ondaro-desktop-")
        self.processes = []
        self.logs = []
        self.env = {}
        self.appdata = os.path.join(self.root, "appdata")

    def _log(self, name):
        log = open(os.path.join(self.root, name + ".log"), "wb")
        self.logs.append(log)
        return log

    def _spawn(self, name, argv, **kwargs):
        kwargs.setdefault("stdout", self._log(name))
        kwargs.setdefault("stderr", subprocess.STDOUT)
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, env=kwargs.pop("env", self.env),
                                   start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def start(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise
        return self

    def _start(self):
        if self.wayland in ("kwin", "gnome", "sway"):
            self.socket = "ondaro-test-" + os.path.basename(self.root)  # started once the bus runs
        elif self.wayland:
            self._start_weston()
        else:
            self._start_xvfb()
        self._start_session()

    def _start_weston(self):
        runtime = os.path.join(self.root, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.socket = "ondaro-test-" + os.path.basename(self.root)
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        # --debug lets weston-screenshooter take pictures of the output.
        self._spawn("weston", ["weston", "--backend=headless-backend.so", "--use-pixman", "--width=1280",
                               "--height=800", f"--socket={self.socket}", "--debug", "--idle-time=0"],
                    env=env, cwd=self.root)
        poll(lambda: os.path.exists(os.path.join(runtime, self.socket)), what="the Wayland compositor")

    def _start_kwin(self):
        found = shutil.which("kwin_wayland")
        if not found:
            raise DesktopUnavailable("kwin_wayland is not installed (Debian package kwin-wayland)")
        # A copy: the installed one carries a file capability, which a
        # container refuses to run.
        kwin = os.path.join(self.root, "kwin_wayland")
        shutil.copy(found, kwin)
        env = dict(self.env, KWIN_SCREENSHOT_NO_PERMISSION_CHECKS="1")
        env.pop("WAYLAND_DISPLAY", None)
        process = self._spawn("kwin", [kwin, "--virtual", "--socket", self.socket, "--width", "1280",
                                       "--height", "800", "--no-lockscreen"], env=env, cwd=self.root)
        runtime = self.env["XDG_RUNTIME_DIR"]

        def up():
            if process.poll() is not None:
                with open(os.path.join(self.root, "kwin.log"), errors="replace") as log:
                    raise DesktopUnavailable("kwin_wayland --virtual ended at start: " + log.read()[-600:])
            return os.path.exists(os.path.join(runtime, self.socket)) and self.name_has_owner("org.kde.kglobalaccel")
        poll(up, what="kwin_wayland and its global shortcut service")

    def _start_sway(self):
        for program, package in (("sway", "sway"), ("waybar", "waybar"), ("grim", "grim"), ("setpriv", "util-linux")):
            if not shutil.which(program):
                raise DesktopUnavailable(f"{program} is not installed (Debian package {package})")
        # sway refuses to run as root: it runs as nobody, in folders of its own.
        os.chmod(self.root, 0o711)
        run, home = os.path.join(self.root, "sway-run"), os.path.join(self.root, "sway-home")
        for folder in (run, home):
            os.makedirs(folder, mode=0o700, exist_ok=True)
            os.chown(folder, 65534, 65534)
        config = os.path.join(self.root, "sway.config")
        with open(config, "w") as f:
            f.write("output HEADLESS-1 resolution 1280x800\nxwayland disable\n")
        os.chmod(config, 0o644)
        sway = self._spawn("sway", ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sway", "-c", config],
                           env={"PATH": self.env["PATH"], "HOME": home, "XDG_RUNTIME_DIR": run,
                                "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"})

        def sockets():
            if sway.poll() is not None:
                with open(os.path.join(self.root, "sway.log"), errors="replace") as log:
                    raise DesktopUnavailable("sway ended at start: " + log.read()[-600:])
            names = os.listdir(run)
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            return "wayland-1" in names and ipc and os.path.join(run, ipc[0])
        self.swaysock = poll(sockets, what="sway")
        # A path: the app and the bar, as root, reach sway's socket in its folder.
        self.socket = os.path.join(run, "wayland-1")
        bar_config = os.path.join(self.root, "waybar.json")
        with open(bar_config, "w") as f:
            f.write('{"layer": "top", "position": "top", "height": 24, "modules-left": ["tray"],'
                    ' "tray": {"icon-size": 16, "spacing": 4}}')
        style = os.path.join(self.root, "waybar.css")
        with open(style, "w") as f:
            f.write("* { min-height: 0; padding: 0; margin: 0; } window#waybar { background: #202020; }")
        bar_env = dict(self.env, WAYLAND_DISPLAY=self.socket, SWAYSOCK=self.swaysock)
        bar = self._spawn("waybar", ["waybar", "-c", bar_config, "-s", style], env=bar_env)

        def tray():
            if bar.poll() is not None:
                with open(os.path.join(self.root, "waybar.log"), errors="replace") as log:
                    raise DesktopUnavailable("waybar ended at start: " + log.read()[-600:])
            return self.name_has_owner("org.kde.StatusNotifierWatcher")
        poll(tray, what="waybar's tray")

    def swaymsg(self, *args):
        """sway's answer to one IPC message, as JSON."""
        import json
        result = subprocess.run(["swaymsg", "-s", self.swaysock, "-r", *args], capture_output=True, timeout=WAIT_SECONDS)
        return json.loads(result.stdout or b"null")

    def _start_gnome_shell(self):
        if not shutil.which("gnome-shell"):
            raise DesktopUnavailable("gnome-shell is not installed (Debian package gnome-shell)")
        # The shell asks logind on the system bus: a private one, where
        # nobody answers, is enough for it to start.
        config = os.path.join(self.root, "system-bus.conf")
        with open(config, "w") as f:
            f.write(SYSTEM_BUS_CONFIG.format(socket=os.path.join(self.root, "system_bus_socket")))
        system_bus = self._spawn("system-bus", ["dbus-daemon", "--config-file", config, "--nofork", "--nopidfile",
                                                "--print-address=1"], stdout=subprocess.PIPE)
        system_address = system_bus.stdout.readline().decode().strip()
        if not system_address:
            raise DesktopUnavailable("a private system bus for GNOME Shell did not start")
        # Its settings from a key file: which extensions run, and no hot
        # corner (the test's pointer passes the top left corner, which would
        # open the overview over the top bar's items).
        settings = os.path.join(self.env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
        os.makedirs(settings, exist_ok=True)
        extensions = "['ubuntu-appindicators@ubuntu.com']" if self.gnome_extension else "@as []"
        with open(os.path.join(settings, "keyfile"), "w") as f:
            f.write(f"[org/gnome/shell]\nenabled-extensions={extensions}\n"
                    "[org/gnome/desktop/interface]\nenable-hot-corners=false\n")
        env = dict(self.env, DBUS_SYSTEM_BUS_ADDRESS=system_address, GSETTINGS_BACKEND="keyfile")
        env.pop("WAYLAND_DISPLAY", None)
        shell = self._spawn("gnome-shell", ["gnome-shell", "--headless", "--wayland", "--no-x11", "--virtual-monitor",
                                            f"{GNOME_SCREEN[0]}x{GNOME_SCREEN[1]}", "--wayland-display", self.socket,
                                            "--sm-disable"],
                            env=env, cwd=self.root)
        runtime = self.env["XDG_RUNTIME_DIR"]

        def up():
            if shell.poll() is not None:
                with open(os.path.join(self.root, "gnome-shell.log"), errors="replace") as log:
                    raise DesktopUnavailable("gnome-shell --headless ended at start: " + log.read()[-600:])
            return (os.path.exists(os.path.join(runtime, self.socket)) and self.name_has_owner("org.gnome.Shell")
                    and self.name_has_owner("org.gnome.Mutter.RemoteDesktop")
                    and (not self.gnome_extension or self.name_has_owner("org.kde.StatusNotifierWatcher")))
        poll(up, what="GNOME Shell" + (" and its AppIndicator extension" if self.gnome_extension else ""))
        self._connect_to_shell()

    def _connect_to_shell(self):
        """A bus connection of the test's own that GNOME Shell lets take
        screenshots (it answers only a few bus names) and that clicks through
        the compositor's remote desktop service (headless, it has no mouse)."""
        from gi.repository import Gio, GLib
        self.shell_bus = Gio.DBusConnection.new_for_address_sync(
            self.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        # Names the shell answers its screenshot and window list calls for.
        for name in ("org.gnome.Screenshot", "org.freedesktop.impl.portal.desktop.gtk"):
            self._shell_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                             GLib.Variant("(su)", (name, 4)))
        # GNOME starts in its overview; the test desktop starts on the desktop.
        self.leave_overview()
        # The pointer: a remote desktop session, whose indicator then joins
        # the top bar (before anything is clicked, so nothing moves under a click).
        remote = "org.gnome.Mutter.RemoteDesktop"
        self.pointer = self._shell_call(remote, "/org/gnome/Mutter/RemoteDesktop", remote, "CreateSession")[0]
        self._shell_call(remote, self.pointer, remote + ".Session", "Start")
        poll(self._remote_indicator_shown, what="the remote desktop indicator in GNOME's top bar")

    def leave_overview(self):
        """Brings GNOME Shell out of its overview (it starts in it, and on a
        busy machine its start-up animation can open it again late)."""
        from gi.repository import GLib
        shell = ("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties")

        def left_overview():
            # Asked again until it holds.
            self._shell_call(*shell, "Set", GLib.Variant("(ssv)", ("org.gnome.Shell", "OverviewActive",
                                                                   GLib.Variant("b", False))))
            return not self._shell_call(*shell, "Get", GLib.Variant("(ss)", ("org.gnome.Shell", "OverviewActive")))[0]
        poll(left_overview, interval=0.5, what="GNOME Shell to leave its overview")

    def _remote_indicator_shown(self):
        """Whether the top bar shows the amber remote desktop indicator."""
        path = os.path.join(self.root, "top-bar.png")
        self.screenshot(path)
        raw = subprocess.run(["convert", path, "-crop", "200x30+1080+0", "-depth", "8", "rgb:-"],
                             capture_output=True, check=True).stdout
        amber = sum(1 for i in range(0, len(raw) - 2, 3) if raw[i] > 150 and 90 < raw[i + 1] < 180 and raw[i + 2] < 60)
        return amber > 100

    def _shell_call(self, name, path, interface, method, parameters=None):
        answer = self.shell_bus.call_sync(name, path, interface, method, parameters, None, 0,
                                          int(WAIT_SECONDS * 1000), None)
        return answer.unpack() if answer else None

    def shell_windows(self, title):
        """GNOME Shell's own record of each window titled `title` (is-hidden:
        minimised), as its window list reads it."""
        windows = self._shell_call("org.gnome.Shell.Introspect", "/org/gnome/Shell/Introspect",
                                   "org.gnome.Shell.Introspect", "GetWindows")[0]
        return [w for w in windows.values() if w.get("title") == title]

    def shell_click(self, x, y):
        """A left click at (x, y) on GNOME Shell's screen."""
        from gi.repository import GLib
        remote = "org.gnome.Mutter.RemoteDesktop"
        session = remote + ".Session"
        call = lambda method, *args: self._shell_call(remote, self.pointer, session,
                                                      method, GLib.Variant(*args) if args else None)
        # The session moves the pointer only by steps, and a busy shell now
        # and then drops one: each click starts again from the bottom left
        # corner, where nothing is drawn, so one lost step cannot leave every
        # later click on the wrong spot. (One step each way: the pointer
        # jumps, passing over nothing an open menu would follow.)
        call("NotifyPointerMotionRelative", "(dd)", (-5000.0, 5000.0))
        call("NotifyPointerMotionRelative", "(dd)", (float(x), float(y - (GNOME_SCREEN[1] - 1))))
        button_left = 0x110
        call("NotifyPointerButton", "(ib)", (button_left, True))
        call("NotifyPointerButton", "(ib)", (button_left, False))

    def name_has_owner(self, name):
        return self.bus_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "NameHasOwner", "(s)", name)[0]

    def _kwin_screenshot(self, path):
        """The whole screen, from KWin's own screenshot service."""
        from gi.repository import Gio, GLib
        read_end, write_end = os.pipe()
        bus = Gio.DBusConnection.new_for_address_sync(
            self.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        try:
            fds = Gio.UnixFDList.new()
            fds.append(write_end)
            os.close(write_end)
            answer, _ = bus.call_with_unix_fd_list_sync(
                "org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                "CaptureActiveScreen", GLib.Variant("(a{sv}h)", ({}, 0)), None, Gio.DBusCallFlags.NONE,
                int(WAIT_SECONDS * 1000), fds, None)
            fds = None  # its copy of the pipe's end, so the read below ends
        finally:
            bus.close_sync(None)
        info = answer.unpack()[0]
        with os.fdopen(read_end, "rb") as pipe:
            raw = pipe.read()
        width, height, stride = info["width"], info["height"], info["stride"]
        rows = b"".join(raw[y * stride:y * stride + width * 4] for y in range(height))
        # 32-bit premultiplied ARGB in the machine's order: BGRA bytes.
        subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "bgra:-", path],
                       input=rows, check=True)

    def _start_xvfb(self):
        # Xvfb picks a free display itself and writes its number to the pipe.
        read_end, write_end = os.pipe()
        self._spawn("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                             "-nolisten", "tcp", "-noreset"], env=dict(os.environ), pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + WAIT_SECONDS
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise AssertionError("Xvfb did not start")
            if select.select([read_end], [], [], 0.2)[0]:
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise AssertionError("Xvfb ended before choosing a display")
                number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()

    def _start_session(self):
        home = os.path.join(self.root, "home")
        runtime = os.path.join(self.root, "runtime")
        for folder in (home, runtime, self.appdata):
            os.makedirs(folder, mode=0o700, exist_ok=True)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_CONFIG_DIRS": os.path.join(self.root, "xdg-config-dirs"),
            "XDG_RUNTIME_DIR": runtime,
            "APPDATA": self.appdata,
            "GDK_BACKEND": "wayland" if self.wayland else "x11",
            "NO_AT_BRIDGE": "1",
            "LANG": "C.UTF-8",
        }

        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._start_bus("dbus", "the session bus")
        if self.wayland == "kwin":
            self.env["XDG_CURRENT_DESKTOP"] = "KDE"
            self._start_kwin()
        elif self.wayland == "gnome":
            self.env["XDG_CURRENT_DESKTOP"] = "GNOME"
            self._start_gnome_shell()
        elif self.wayland == "sway":
            self.env["XDG_CURRENT_DESKTOP"] = "sway"
            self._start_sway()
        if self.wayland:
            self.env["WAYLAND_DISPLAY"] = self.socket
        else:
            self.env["DISPLAY"] = self.display
            self._spawn("openbox", ["openbox", "--sm-disable"])
            if self.tray == "xembed":
                self.start_xembed_tray()
            elif self.tray == "xfce":
                self._start_xfce_panel()
        # GNOME Shell is its own notification service.
        if (not self.wayland or self.notification_service != "dunst") and self.wayland != "gnome":
            self._start_notifications()
        if self.tray == "status-notifier":
            self.start_tray_host()
        if self.portal:
            self._start_service("portal", "--portal" if self.portal is True else f"--portal={self.portal}")

    def _start_bus(self, name, what):
        """A message bus of the desktop's own; its address."""
        bus = self._spawn(name, ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                          stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise AssertionError(f"{what} did not start")
        return address

    def start_xembed_tray(self):
        self._spawn("trayer", ["trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "96",
                               "--heighttype", "pixel", "--height", "24", "--SetDockType", "true",
                               "--transparent", "false", "--tint", "0x202020"])
        poll(lambda: self.search_windows("--class", "trayer"), what="the tray")

    def _start_xfce_panel(self):
        if not shutil.which("xfce4-panel"):
            raise DesktopUnavailable("xfce4-panel is not installed (Debian package xfce4-panel)")
        # One panel along the top holding only the notification area, so that
        # the first icon sits where TRAY_ICON_POINT says.
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "xfce4-panel.xml"), "w") as config:
            config.write(XFCE_PANEL_CONFIG)
        panel = self._spawn("xfce4-panel", ["xfce4-panel", "--disable-wm-check"])

        def up():
            if panel.poll() is not None:
                with open(os.path.join(self.root, "xfce4-panel.log"), errors="replace") as log:
                    raise DesktopUnavailable("xfce4-panel ended at start: " + log.read()[-600:])
            return self.name_has_owner("org.kde.StatusNotifierWatcher") and self.search_windows("--class", "xfce4-panel")
        poll(up, what="XFCE's panel with its notification area")

    def _start_notifications(self):
        if self.notification_service == "dunst":
            self._spawn("dunst", ["dunst"])
            poll(lambda: self.run_ok(["dunstctl", "is-paused"]), what="the notification daemon")
        else:
            flags = ["--no-actions"] if self.notification_service == "standin-no-buttons" else []
            self._spawn("notifications", ["/usr/bin/python3", STANDIN, *flags])
            # Asked of the bus, not the name: a call to the name before the
            # stand-in owns it would have the bus start dunst in its place.
            poll(lambda: "true" in self.run_ok(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                                                "--object-path", "/org/freedesktop/DBus", "--method",
                                                "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.Notifications"]),
                 what="the stand-in notification service")

    def _start_service(self, name, *args):
        service = self._spawn(name, ["/usr/bin/python3", SERVICES, *args], stdout=subprocess.PIPE)
        if service.stdout.readline().strip() != b"ready":
            raise AssertionError(f"the stand-in {name} did not start")
        return service

    def start_tray_host(self):
        """A StatusNotifierItem watcher with a tray host, as a desktop whose
        tray extension is switched on."""
        self.tray_host = self._start_service("tray-host", "--watcher")

    def stop_tray_host(self):
        self.tray_host.terminate()
        self.tray_host.wait(WAIT_SECONDS)
        self.tray_host = None

    # -- logind on a system bus of the desktop's own -------------------------
    def start_logind(self):
        """A bus standing in for the system bus, on which this test owns
        logind's name, so that it can say the machine slept and woke. Call
        before starting the app."""
        from gi.repository import Gio
        address = self._start_bus("system-bus", "the system bus stand-in")
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = address
        self.logind = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)
        owned = self.logind.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "RequestName", _variant("(su)", ("org.freedesktop.login1", 4)), None,
                                      Gio.DBusCallFlags.NONE, int(WAIT_SECONDS * 1000), None).unpack()[0]
        if owned != 1:
            raise AssertionError(f"could not own logind's name on the stand-in bus ({owned})")

    def sleep_signal(self, going_to_sleep):
        """logind's PrepareForSleep, as sent before a suspend (True) and after the wake (False)."""
        self.logind.emit_signal(None, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                "PrepareForSleep", _variant("(b)", (going_to_sleep,)))
        self.logind.flush_sync(None)

    # -- the session bus ---------------------------------------------------
    def bus_call(self, name, path, interface, method, signature=None, *args):
        """The answer of one D-Bus method call on the desktop's bus, unpacked;
        raises when the call fails."""
        from gi.repository import Gio, GLib
        bus = Gio.DBusConnection.new_for_address_sync(
            self.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        try:
            parameters = GLib.Variant(signature, args) if signature else None
            answer = bus.call_sync(name, path, interface, method, parameters, None, Gio.DBusCallFlags.NONE,
                                   int(WAIT_SECONDS * 1000), None)
            return answer.unpack() if answer else None
        finally:
            bus.close_sync(None)

    def bus_property(self, name, path, interface, prop):
        return self.bus_call(name, path, "org.freedesktop.DBus.Properties", "Get", "(ss)", interface, prop)[0]

    # -- the tray item, as a StatusNotifierItem host sees it -----------------
    def tray_items(self):
        """The items registered with the StatusNotifierItem watcher; none while there is no watcher."""
        try:
            return self.bus_property(*SNI_WATCHER, "RegisteredStatusNotifierItems")
        except Exception:  # the watcher is not there (yet)
            return []

    def item_property(self, item, name):
        return self.bus_property(item_name(item), SNI_ITEM_PATH, SNI_ITEM, name)

    def activate_item(self, item):
        """A left click on the item."""
        self.bus_call(item_name(item), SNI_ITEM_PATH, SNI_ITEM, "Activate", "(ii)", 0, 0)

    def menu_rows(self, item):
        """(id, label, enabled, type) of the item's menu rows, as a tray host reads them."""
        _revision, (_id, _props, children) = self.bus_call(item_name(item), SNI_MENU_PATH, SNI_MENU, "GetLayout", "(iias)",
                                                           0, -1, [])
        return [(child[0], child[1].get("label", ""), child[1].get("enabled", True), child[1].get("type", "standard"))
                for child in children]

    def click_menu_row(self, item, row_id):
        from gi.repository import GLib
        self.bus_call(item_name(item), SNI_MENU_PATH, SNI_MENU, "Event", "(isvu)", row_id, "clicked", GLib.Variant("s", ""), 0)

    def run(self, argv, timeout=WAIT_SECONDS):
        return subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)

    def run_ok(self, argv):
        result = self.run(argv)
        return result.stdout.decode() if result.returncode == 0 else ""

    # -- the app's window and tray icon ---------------------------------
    def search_windows(self, *criteria):
        """`xdotool search` ids. A window destroyed while xdotool walks the tree
        makes it die of an X error, which would read as "no window": ask again."""
        for _ in range(10):
            result = self.run(["xdotool", "search", *criteria])
            if b"X Error" not in result.stderr:
                return result.stdout.decode().split() if result.returncode == 0 else []
        raise AssertionError(f"xdotool search {' '.join(criteria)} kept failing: {result.stderr.decode()}")

    def _ondaro_windows(self, only_visible=True):
        """Windows titled "Ondaro" with their sizes: the visible ones, or every
        one the X server knows, mapped or not."""
        found = []
        visible = ["--onlyvisible"] if only_visible else []
        for window in self.search_windows(*visible, "--name", "^Ondaro$"):
            geometry = self.run_ok(["xdotool", "getwindowgeometry", window])
            size = geometry.split("Geometry:")[-1].strip() if "Geometry:" in geometry else ""
            found.append((window, size))
        return found

    def main_windows(self, only_visible=True):
        """The app's main window(s), 520 x 640: the visible ones, or all."""
        return [w for w, size in self._ondaro_windows(only_visible) if size == "520x640"]

    def tray_icons(self):
        """The app's icons embedded in the tray: small square windows titled
        "Ondaro" (a tooltip of the page has the same title)."""
        return [w for w, size in self._ondaro_windows() if size != "520x640" and len(set(size.split("x"))) == 1]

    def window_position(self, window):
        geometry = self.run_ok(["xdotool", "getwindowgeometry", window])
        position = geometry.split("Position:")[1].split("(")[0].strip()
        return tuple(int(v) for v in position.split(","))

    def active_window(self):
        return self.run_ok(["xdotool", "getactivewindow"]).strip()

    def pointer_grabbed(self):
        """Whether a client holds the pointer: a pressed button's implicit
        grab, or the window manager moving a window."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint, ctypes.c_int,
                                     ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        x11.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise AssertionError(f"cannot open {self.display}")
        try:
            grab_mode_async, current_time, already_grabbed = 1, 0, 1
            status = x11.XGrabPointer(display, x11.XDefaultRootWindow(display), 0, 0, grab_mode_async,
                                      grab_mode_async, 0, 0, current_time)
            if status == 0:
                x11.XUngrabPointer(display, current_time)
            return status == already_grabbed
        finally:
            x11.XCloseDisplay(display)

    def drag_window_to(self, window, pointer, position):
        """With the button held on a move under way (or about to start), moves
        the pointer to `pointer` until `window` stands at `position`, then
        lets go. The window manager takes over the pointer some time after
        the press and moves the window on the next motion, so the pointer
        nudges until it has. Fails if the window never gets there."""
        x, y = pointer
        def arrived():
            self.run(["xdotool", "mousemove", str(x + 1), str(y), "mousemove", str(x), str(y)])
            return self.window_position(window) == position
        try:
            poll(arrived, interval=0.2, what=lambda: f"the window at {position}, now at {self.window_position(window)}")
        finally:
            self.run(["xdotool", "mouseup", "1"])
        poll(lambda: not self.pointer_grabbed(), what="the pointer to be let go")

    def click(self, x, y, button=1):
        self.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)])

    def key(self, *keys):
        self.run(["xdotool", "key", *keys])

    def screenshot(self, path):
        if not self.wayland:
            self.run(["import", "-window", "root", path])
            return
        if self.wayland == "kwin":
            self._kwin_screenshot(path)
            return
        if self.wayland == "sway":
            subprocess.run(["grim", path], env=dict(self.env), capture_output=True, timeout=WAIT_SECONDS, check=True)
            return
        if self.wayland == "gnome":
            from gi.repository import GLib
            done, _ = self._shell_call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                       "org.gnome.Shell.Screenshot", "Screenshot",
                                       GLib.Variant("(bbs)", (False, False, os.path.abspath(path))))
            if not done:
                raise AssertionError("GNOME Shell took no screenshot")
            return
        # weston-screenshooter names its file itself, in its working folder.
        folder = tempfile.mkdtemp(dir=self.root)
        subprocess.run(["weston-screenshooter"], env=self.env, cwd=folder, capture_output=True,
                       timeout=WAIT_SECONDS, check=True)
        shutil.move(os.path.join(folder, os.listdir(folder)[0]), path)

    def warm_pixels(self):
        """warm_pixels of a screenshot of the whole desktop now."""
        path = os.path.join(self.root, "warm.png")
        self.screenshot(path)
        return warm_pixels(path)

    def window_state(self, window):
        """"Normal", "Iconic" (minimised) or "Withdrawn"/"" (hidden), as the
        X window manager records it."""
        text = self.run_ok(["xprop", "-id", window, "WM_STATE"])
        return text.split("window state:")[1].split()[0] if "window state:" in text else ""

    # -- notifications ------------------------------------------------------
    def notifications(self):
        """(summary, body) of every notification shown so far."""
        import json
        self.run(["dunstctl", "close-all"])
        raw = self.run_ok(["dunstctl", "history"])
        if not raw:
            return []
        entries = json.loads(raw)["data"][0]
        return [(e["summary"]["data"], e["body"]["data"]) for e in entries]

    def shown_by_standin(self):
        """Every notification the stand-in service was asked to show, oldest
        first: dicts with id, app, summary, body, actions ([key, label]) and
        hints."""
        import ast
        import json
        reply = self.run_ok(STANDIN_CALL + ["org.ondaro.test.Notifications.Shown"])
        # gdbus prints a one-element tuple holding the JSON text: ('[...]',)
        return json.loads(ast.literal_eval(reply.strip())[0]) if reply else []

    def choose_in_standin(self, number, key):
        """The user chooses action `key` ("default": a click) on notification `number`."""
        result = self.run(STANDIN_CALL + ["org.ondaro.test.Notifications.Choose", str(number), key])
        if result.returncode != 0:
            raise AssertionError(f"the stand-in could not choose {key}: {result.stderr.decode()}")

    def watch_notification_calls(self):
        """Starts recording every Notify call on the session bus, hints included
        (the daemon's history keeps no hints)."""
        self._notify_log = os.path.join(self.root, "notify-calls.log")
        self._spawn("notify-calls", ["dbus-monitor", "--session",
                                     "interface='org.freedesktop.Notifications',member='Notify'"])
        poll(lambda: os.path.getsize(self._notify_log) > 0, what="the bus monitor")

    def notification_calls(self):
        """(app name, summary, body, {hint: value text}) of every Notify call so far."""
        with open(self._notify_log, encoding="utf-8") as f:
            blocks = f.read().split("method call ")[1:]
        calls = []
        for block in blocks:
            lines = [line.strip() for line in block.splitlines()[1:]]
            strings = [line[len('string "'):-1] for line in lines if line.startswith('string "')]
            hints = {}
            for i, line in enumerate(lines):
                if line == "dict entry(" and i + 2 < len(lines):
                    hints[lines[i + 1][len('string "'):-1]] = lines[i + 2].split(None, 1)[1].strip()
            calls.append((strings[0], strings[2], strings[3], hints))
        return calls

    def stop(self):
        if getattr(self, "logind", None):
            self.logind.close_sync(None)
            self.logind = None
        if self.shell_bus:
            self.shell_bus.close_sync(None)
            self.shell_bus = None
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        for process in self.processes:
            if process.stdout:
                process.stdout.close()
        self.processes.clear()
        for log in self.logs:
            log.close()
        self.logs.clear()
        if os.environ.get("ONDARO_KEEP_DESKTOP_LOGS"):
            print("desktop logs kept in", self.root)
        else:
            shutil.rmtree(self.root, ignore_errors=True)


def main():
    """unittest.main for tests on a real desktop: a run whose every test was
    skipped (the desktop cannot start here) exits 77, which CTest reports as
    skipped, so that it is never counted as a pass; the reasons are printed."""
    import sys
    import unittest
    program = unittest.main(exit=False)
    result = program.result
    if result.skipped and not result.failures and not result.errors and result.testsRun == len(result.skipped):
        for _test, why in result.skipped:
            print("SKIPPED:", why, file=sys.stderr)
        sys.exit(77)
    sys.exit(0 if result.wasSuccessful() else 1)

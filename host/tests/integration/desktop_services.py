#!/usr/bin/python3
"""Stand-ins for two desktop services Debian 12 does not ship in a form a
test can drive, each on the test desktop's own session bus:

  --watcher   a StatusNotifierWatcher with one tray host registered (what
              KDE Plasma, GNOME's AppIndicator extension or a wlroots bar
              provide). It records the items that register, and
              io.ondaro.TestDesktop.Registrations tells every service an item
              registered with, in order.
  --portal    the GlobalShortcuts interface of org.freedesktop.portal.Desktop.
              It binds whatever trigger the app proposes, remembers it for the
              app's later sessions (ListShortcuts answers with it, as a desktop
              that keeps an app's shortcuts does) and can press it:
              io.ondaro.TestDesktop.Press(shortcut id) emits Activated.
              io.ondaro.TestDesktop.BindCount tells how often it was asked to bind.
  --portal=refuses-session   the same portal, answering every CreateSession
              with a failure (as KDE's portal does beside another desktop).
  --portal=binds-nothing     the same portal, binding nothing and answering
              with an empty list (as KDE's portal does for an app it knows by
              no app id).

The test reads what was registered over the bus (the watcher's
RegisteredStatusNotifierItems, the portal's io.ondaro.TestDesktop.Bound)."""

import sys

from gi.repository import Gio, GLib

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
  <interface name="io.ondaro.TestDesktop">
    <method name="Registrations"><arg name="services" type="as" direction="out"/></method>
  </interface>
</node>"""

PORTAL_XML = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg name="options" type="a{sv}" direction="in"/><arg name="handle" type="o" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg name="session_handle" type="o" direction="in"/><arg name="shortcuts" type="a(sa{sv})" direction="in"/>
      <arg name="parent_window" type="s" direction="in"/><arg name="options" type="a{sv}" direction="in"/>
      <arg name="request_handle" type="o" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg name="session_handle" type="o" direction="in"/><arg name="options" type="a{sv}" direction="in"/>
      <arg name="request_handle" type="o" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
    <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="ShortcutsChanged"><arg type="o"/><arg type="a(sa{sv})"/></signal>
  </interface>
  <interface name="io.ondaro.TestDesktop">
    <method name="Press"><arg name="id" type="s" direction="in"/></method>
    <method name="Bound"><arg name="bound" type="s" direction="out"/></method>
    <method name="BindCount"><arg name="count" type="u" direction="out"/></method>
  </interface>
</node>"""

SESSION_XML = """
<node>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
  </interface>
</node>"""

PORTAL_PATH = "/org/freedesktop/portal/desktop"


def sender_path_part(sender):
    return sender[1:].replace(".", "_")


class Watcher:
    def __init__(self, bus):
        self.bus = bus
        self.items = []
        self.registrations = []  # every service an item registered with, in order
        node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
        for interface in node.interfaces:
            bus.register_object("/StatusNotifierWatcher", interface, self.call, self.get, None)
        bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                             "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE, self.owner_changed)

    def call(self, bus, sender, path, interface, method, args, invocation):
        if method == "Registrations":
            invocation.return_value(GLib.Variant("(as)", (self.registrations,)))
            return
        if method == "RegisterStatusNotifierItem":
            service = args.unpack()[0]
            self.registrations.append(service)
            name = service if not service.startswith("/") else sender
            if name not in self.items:
                self.items.append(name)
                bus.emit_signal(None, path, interface, "StatusNotifierItemRegistered", GLib.Variant("(s)", (name,)))
        invocation.return_value(None)

    def get(self, bus, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", self.items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None

    def owner_changed(self, bus, sender, path, interface, signal, args):
        name, _old, new = args.unpack()
        if not new and name in self.items:
            self.items.remove(name)
            bus.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                            "StatusNotifierItemUnregistered", GLib.Variant("(s)", (name,)))


class Portal:
    def __init__(self, bus, mode):
        self.bus = bus
        self.mode = mode
        self.sessions = {}  # session path -> {id: trigger}
        self.held = {}  # id -> trigger, kept for the app's later sessions
        self.binds = 0
        self.last_session = None
        node = Gio.DBusNodeInfo.new_for_xml(PORTAL_XML)
        for interface in node.interfaces:
            bus.register_object(PORTAL_PATH, interface, self.call, self.get, None)
        self.session_info = Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces[0]

    def respond(self, sender, token, results, response=0):
        path = f"{PORTAL_PATH}/request/{sender_path_part(sender)}/{token}"
        # Answered from the main loop, after the method's own reply.
        GLib.idle_add(lambda: self.bus.emit_signal(sender, path, "org.freedesktop.portal.Request", "Response",
                                                   GLib.Variant("(ua{sv})", (response, results))) and False)
        return path

    @staticmethod
    def listed(shortcuts):
        return GLib.Variant("a(sa{sv})", [(shortcut_id, {"trigger_description": GLib.Variant("s", trigger)})
                                          for shortcut_id, trigger in shortcuts.items()])

    def call(self, bus, sender, path, interface, method, args, invocation):
        values = args.unpack()
        if method == "CreateSession" and self.mode == "refuses-session":
            request = self.respond(sender, values[0]["handle_token"], {}, response=2)
            invocation.return_value(GLib.Variant("(o)", (request,)))
        elif method == "CreateSession":
            options = values[0]
            session = f"{PORTAL_PATH}/session/{sender_path_part(sender)}/{options['session_handle_token']}"
            self.sessions[session] = {}
            self.last_session = session
            bus.register_object(session, self.session_info, self.close_session(session), None, None)
            request = self.respond(sender, options["handle_token"],
                                   {"session_handle": GLib.Variant("s", session)})
            invocation.return_value(GLib.Variant("(o)", (request,)))
        elif method == "ListShortcuts":
            session, options = values
            self.sessions[session] = dict(self.held)
            request = self.respond(sender, options["handle_token"], {"shortcuts": self.listed(self.held)})
            invocation.return_value(GLib.Variant("(o)", (request,)))
        elif method == "BindShortcuts":
            session, shortcuts, _parent, options = values
            self.binds += 1
            bound = self.sessions.setdefault(session, {})
            answer = []
            for shortcut_id, properties in shortcuts:
                if self.mode == "binds-nothing":
                    continue
                bound[shortcut_id] = properties.get("preferred_trigger", "")
                answer.append((shortcut_id, {"description": GLib.Variant("s", properties.get("description", "")),
                                             "trigger_description": GLib.Variant("s", bound[shortcut_id])}))
            self.held.update(bound)
            self.last_session = session
            request = self.respond(sender, options["handle_token"],
                                   {"shortcuts": GLib.Variant("a(sa{sv})", answer)})
            invocation.return_value(GLib.Variant("(o)", (request,)))
        elif method == "Press":
            session = self.last_session
            if session:
                bus.emit_signal(None, PORTAL_PATH, "org.freedesktop.portal.GlobalShortcuts", "Activated",
                                GLib.Variant("(osta{sv})", (session, values[0], 0, {})))
            invocation.return_value(None)
        elif method == "BindCount":
            invocation.return_value(GLib.Variant("(u)", (self.binds,)))
        elif method == "Bound":
            bound = self.sessions.get(self.last_session, {}) if self.last_session else {}
            invocation.return_value(GLib.Variant("(s)", (";".join(f"{k}={v}" for k, v in bound.items()),)))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.NotSupported", method)

    def close_session(self, session):
        def call(bus, sender, path, interface, method, args, invocation):
            self.sessions.pop(session, None)
            if self.last_session == session:
                self.last_session = None
            invocation.return_value(None)
        return call

    def get(self, bus, sender, path, interface, name):
        return GLib.Variant("u", 1) if name == "version" else None


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    keep = []
    names = []
    if "--watcher" in sys.argv:
        keep.append(Watcher(bus))
        names.append("org.kde.StatusNotifierWatcher")
    portal = [arg for arg in sys.argv if arg == "--portal" or arg.startswith("--portal=")]
    if portal:
        keep.append(Portal(bus, portal[0].partition("=")[2] or "binds"))
        names.append("org.freedesktop.portal.Desktop")
    for name in names:
        bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                      GLib.Variant("(su)", (name, 4)), None, Gio.DBusCallFlags.NONE, -1, None)
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()

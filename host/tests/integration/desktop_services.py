#!/usr/bin/python3
"""Stand-ins for two desktop services Debian 12 does not ship in a form a
test can drive, each on the test desktop's own session bus:

  --watcher   a StatusNotifierWatcher with one tray host registered (what
              KDE Plasma, GNOME's AppIndicator extension or a wlroots bar
              provide). It records the items that register.
  --portal    the GlobalShortcuts interface of org.freedesktop.portal.Desktop.
              It binds whatever trigger the app proposes and can press it:
              io.ondaro.TestDesktop.Press(shortcut id) emits Activated.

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
        node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
        bus.register_object("/StatusNotifierWatcher", node.interfaces[0], self.call, self.get, None)
        bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                             "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE, self.owner_changed)

    def call(self, bus, sender, path, interface, method, args, invocation):
        if method == "RegisterStatusNotifierItem":
            service = args.unpack()[0]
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
    def __init__(self, bus):
        self.bus = bus
        self.sessions = {}  # session path -> {id: trigger}
        self.last_session = None
        node = Gio.DBusNodeInfo.new_for_xml(PORTAL_XML)
        for interface in node.interfaces:
            bus.register_object(PORTAL_PATH, interface, self.call, self.get, None)
        self.session_info = Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces[0]

    def respond(self, sender, token, results):
        path = f"{PORTAL_PATH}/request/{sender_path_part(sender)}/{token}"
        # Answered from the main loop, after the method's own reply.
        GLib.idle_add(lambda: self.bus.emit_signal(sender, path, "org.freedesktop.portal.Request", "Response",
                                                   GLib.Variant("(ua{sv})", (0, results))) and False)
        return path

    def call(self, bus, sender, path, interface, method, args, invocation):
        values = args.unpack()
        if method == "CreateSession":
            options = values[0]
            session = f"{PORTAL_PATH}/session/{sender_path_part(sender)}/{options['session_handle_token']}"
            self.sessions[session] = {}
            self.last_session = session
            bus.register_object(session, self.session_info, self.close_session(session), None, None)
            request = self.respond(sender, options["handle_token"],
                                   {"session_handle": GLib.Variant("s", session)})
            invocation.return_value(GLib.Variant("(o)", (request,)))
        elif method == "BindShortcuts":
            session, shortcuts, _parent, options = values
            bound = self.sessions.setdefault(session, {})
            answer = []
            for shortcut_id, properties in shortcuts:
                bound[shortcut_id] = properties.get("preferred_trigger", "")
                answer.append((shortcut_id, {"description": GLib.Variant("s", properties.get("description", "")),
                                             "trigger_description": GLib.Variant("s", bound[shortcut_id])}))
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
    if "--portal" in sys.argv:
        keep.append(Portal(bus))
        names.append("org.freedesktop.portal.Desktop")
    for name in names:
        bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                      GLib.Variant("(su)", (name, 4)), None, Gio.DBusCallFlags.NONE, -1, None)
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()

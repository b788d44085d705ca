"""A stand-in notification service for a test session bus: it owns
org.freedesktop.Notifications, records every notification it is asked to
show, and lets a test play the user: choose an action (ActionInvoked) or
close a notification (NotificationClosed). dunst can only invoke a
notification's default action without a person at a menu; this can invoke
any of its buttons.

    notification_standin.py [--no-actions]

--no-actions: the service says it shows no buttons (no "actions" capability),
as some desktops do.

The test's side is the interface org.ondaro.test.Notifications on the same
object:
    Shown() -> s          JSON list of {"id", "app", "summary", "body",
                          "actions": [[key, label], ...], "hints": {name: text},
                          "at": seconds since the epoch when it arrived}
    Choose(u id, s key)   emits ActionInvoked(id, key), then closes the
                          notification as a desktop does after a click
    Close(u id)           emits NotificationClosed(id, 2: dismissed by the user)
"""

import json
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
TEST = "org.ondaro.test.Notifications"
DISMISSED, CLOSED_BY_CALL = 2, 3


class StandIn(dbus.service.Object):
    def __init__(self, bus, shows_buttons):
        super().__init__(bus, PATH)
        self.shows_buttons = shows_buttons
        self.shown = []
        self.open = set()

    # -- the notification service -----------------------------------------
    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"] + (["actions"] if self.shows_buttons else [])

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ["ondaro-test-notifications", "ondaro", "1", "1.2"]

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces_id, icon, summary, body, actions, hints, timeout):
        number = int(replaces_id) or len(self.shown) + 1
        pairs = [[str(actions[i]), str(actions[i + 1])] for i in range(0, len(actions) - 1, 2)]
        self.shown.append({"id": number, "app": str(app), "summary": str(summary), "body": str(body),
                           "actions": pairs, "hints": {str(k): str(v) for k, v in hints.items()},
                           "at": time.time()})
        self.open.add(number)
        return dbus.UInt32(number)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, number):
        self._close(int(number), CLOSED_BY_CALL)

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, number, key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, number, reason):
        pass

    def _close(self, number, reason):
        if number in self.open:
            self.open.discard(number)
            self.NotificationClosed(dbus.UInt32(number), dbus.UInt32(reason))

    # -- the test's side -----------------------------------------------------
    @dbus.service.method(TEST, in_signature="", out_signature="s")
    def Shown(self):
        return json.dumps(self.shown)

    @dbus.service.method(TEST, in_signature="us", out_signature="")
    def Choose(self, number, key):
        self.ActionInvoked(dbus.UInt32(number), key)
        self._close(int(number), DISMISSED)

    @dbus.service.method(TEST, in_signature="u", out_signature="")
    def Close(self, number):
        self._close(int(number), DISMISSED)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = StandIn(bus, shows_buttons="--no-actions" not in sys.argv[1:])
    # Owned after the object exists: a caller that sees the name finds it.
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    GLib.MainLoop().run()
    del name, service


if __name__ == "__main__":
    main()

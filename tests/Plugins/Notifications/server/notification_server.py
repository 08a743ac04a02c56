#!/usr/bin/python3
"""A desktop notification server for the tests, on the session bus the
environment names: it records every notification it is given, one JSON
line each, and with "click" presses each one's default action a moment
after it shows. Prints "ready" once it owns the server's name.

    notification_server.py RECORD_FILE [click]
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Server(dbus.service.Object):
    def __init__(self, bus, record, click):
        super().__init__(bus, PATH)
        self.record = record
        self.click = click
        self.next_id = 0

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body", "sound"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("recorder", "zolvin tests", "1", "1.2")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.next_id += 1
        nid = self.next_id
        entry = {"app": str(app), "summary": str(summary), "body": str(body),
                 "actions": [str(a) for a in actions],
                 "hints": {str(k): str(v) for k, v in hints.items() if isinstance(v, str)}}
        with open(self.record, "a") as f:
            f.write(json.dumps(entry) + "\n")
        if self.click and "default" in entry["actions"]:
            GLib.timeout_add(200, self.press, nid)
        return nid

    def press(self, nid):
        self.ActionInvoked(nid, "default")
        self.NotificationClosed(nid, 2)
        return False

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        self.NotificationClosed(nid, 3)

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, nid, action):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    server = Server(bus, sys.argv[1], len(sys.argv) > 2 and sys.argv[2] == "click")
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()

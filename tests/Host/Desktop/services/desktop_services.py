#!/usr/bin/python3
"""Stand-ins for the desktop's own services, on the session bus the
environment names, for the player's tests. Prints "ready" once it owns the
names it serves.

    desktop_services.py RECORD_FILE [--screensaver] [--portal]
        [--old-portal] [--color-scheme N] [--animations true|false]
        [--kde-animation-factor TEXT]

--screensaver serves org.freedesktop.ScreenSaver and records, one JSON line
each in RECORD_FILE, every Inhibit and UnInhibit, and the end of a client's
connection that still held an inhibition ("gone").

--portal serves the settings of org.freedesktop.portal.Desktop with the
values given (a setting not given is not there); --old-portal serves them
without ReadOne, as portals before it did. Its interface org.zolvin.Test
has Set(namespace, key, value), which changes a setting as the desktop
would and signals SettingChanged. Every read is recorded.
"""
import argparse
import json

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SAVER = "org.freedesktop.ScreenSaver"
PORTAL = "org.freedesktop.portal.Desktop"
SETTINGS = "org.freedesktop.portal.Settings"
TEST = "org.zolvin.Test"


class Recorder:
    def __init__(self, path):
        self.path = path

    def __call__(self, **entry):
        with open(self.path, "a") as f:
            f.write(json.dumps(entry) + "\n")


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, "/org/freedesktop/ScreenSaver")
        self.bus = bus
        self.record = record
        self.next_cookie = 41
        self.held = {}  # cookie -> sender
        bus.add_signal_receiver(self.owner_changed, "NameOwnerChanged", "org.freedesktop.DBus")

    @dbus.service.method(SAVER, in_signature="ss", out_signature="u", sender_keyword="sender")
    def Inhibit(self, app, reason, sender=None):
        self.next_cookie += 1
        self.held[self.next_cookie] = str(sender)
        self.record(call="Inhibit", app=str(app), reason=str(reason), cookie=self.next_cookie)
        return self.next_cookie

    @dbus.service.method(SAVER, in_signature="u", out_signature="", sender_keyword="sender")
    def UnInhibit(self, cookie, sender=None):
        known = self.held.get(int(cookie)) == str(sender)
        if known:
            del self.held[int(cookie)]
        self.record(call="UnInhibit", cookie=int(cookie), known=known)

    def owner_changed(self, name, old, new):
        if new == "" and old in self.held.values():
            for cookie in [c for c, s in self.held.items() if s == old]:
                del self.held[cookie]
                self.record(call="gone", cookie=cookie)


class OldPortal(dbus.service.Object):
    def __init__(self, bus, record, settings):
        super().__init__(bus, "/org/freedesktop/portal/desktop")
        self.record = record
        self.settings = settings  # (namespace, key) -> D-Bus value

    def lookup(self, method, namespace, key):
        self.record(call=method, namespace=str(namespace), key=str(key))
        value = self.settings.get((str(namespace), str(key)))
        if value is None:
            raise dbus.exceptions.DBusException("Requested setting not found",
                                                name="org.freedesktop.portal.Error.NotFound")
        return value

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        # Read answers the value wrapped in one more variant.
        value = self.lookup("Read", namespace, key)
        return _wrap(value)

    @dbus.service.method(SETTINGS, in_signature="as", out_signature="a{sa{sv}}")
    def ReadAll(self, namespaces):
        result = {}
        for (namespace, key), value in self.settings.items():
            result.setdefault(namespace, dbus.Dictionary({}, signature="sv"))[key] = value
        return dbus.Dictionary(result, signature="sa{sv}")

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass

    @dbus.service.method(TEST, in_signature="ssv", out_signature="")
    def Set(self, namespace, key, value):
        self.settings[(str(namespace), str(key))] = value
        self.record(call="Set", namespace=str(namespace), key=str(key))
        self.SettingChanged(namespace, key, value)


class Portal(OldPortal):
    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def ReadOne(self, namespace, key):
        return self.lookup("ReadOne", namespace, key)


def _wrap(value):
    """The value as it goes in a variant that holds a variant (dbus-python
    counts the variants around a value, the outer one included)."""
    return type(value)(value, variant_level=2)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("record")
    parser.add_argument("--screensaver", action="store_true")
    parser.add_argument("--portal", action="store_true")
    parser.add_argument("--old-portal", action="store_true")
    parser.add_argument("--color-scheme", type=int)
    parser.add_argument("--animations", choices=["true", "false"])
    parser.add_argument("--kde-animation-factor")
    args = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    record = Recorder(args.record)
    keep = []
    if args.screensaver:
        keep.append(dbus.service.BusName(SAVER, bus))
        keep.append(ScreenSaver(bus, record))
    if args.portal or args.old_portal:
        settings = {}
        if args.color_scheme is not None:
            settings[("org.freedesktop.appearance", "color-scheme")] = dbus.UInt32(args.color_scheme)
        if args.animations is not None:
            settings[("org.gnome.desktop.interface", "enable-animations")] = dbus.Boolean(args.animations == "true")
        if args.kde_animation_factor is not None:
            settings[("org.kde.kdeglobals.KDE", "AnimationDurationFactor")] = dbus.String(args.kde_animation_factor)
        keep.append(dbus.service.BusName(PORTAL, bus))
        keep.append((OldPortal if args.old_portal else Portal)(bus, record, settings))
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()

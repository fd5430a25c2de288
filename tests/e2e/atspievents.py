#!/usr/bin/env python3
"""Writes the accessibility events of one process as a screen reader gets them from the
AT-SPI registry: one line an event, "TYPE<TAB>ROLE<TAB>WORDS", where WORDS is what the event
itself carries (the new name, the inserted text, the announcement), and where it carries none,
the name the object gives when asked. "ready" comes first, once the listener is registered,
so that a program started after it is told of the events to send."""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

EVENTS = (
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:text-changed",
    "object:announcement",
)


def words(event):
    data = event.any_data
    if isinstance(data, str):
        return data
    try:
        return event.source.get_name()
    except GLib.Error:
        return ""


def role(event):
    try:
        return event.source.get_role_name()
    except GLib.Error:
        return "?"


def heard(event):
    line = "\t".join((event.type, role(event), words(event).replace("\n", " ")))
    print(line, flush=True)


def main():
    Atspi.init()
    listener = Atspi.EventListener.new(heard)
    for kind in EVENTS:
        listener.register(kind)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    sys.exit(main())

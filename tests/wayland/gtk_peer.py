#!/usr/bin/python3
"""A GTK application for the tests: one entry holding the first argument, all of it selected
(zenity's entry is selected only where the compositor's first focus reaches it as a keyboard
focus change)."""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main():
    window = Gtk.Window(title="gtk peer")
    entry = Gtk.Entry()
    entry.set_text(sys.argv[1] if len(sys.argv) > 1 else "")
    window.add(entry)
    window.connect("destroy", Gtk.main_quit)
    # Each activation selects the whole text again, after GTK's own focus handling.
    window.connect("focus-in-event", lambda *_: entry.select_region(0, -1) and False)
    window.show_all()
    entry.grab_focus()
    entry.select_region(0, -1)
    Gtk.main()


main()

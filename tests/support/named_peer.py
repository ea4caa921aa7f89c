#!/usr/bin/env python3
"""A GTK window filled by one drawing area, which has no text of its own, and whose accessible
name is CHARS characters long: the name starts with PREFIX and goes on with ASCII letters.
    named_peer.py TITLE PREFIX CHARS"""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main():
    title, prefix, chars = sys.argv[1], sys.argv[2], int(sys.argv[3])
    filler = "abcdefghij" * ((chars - len(prefix)) // 10 + 1)
    window = Gtk.Window(title=title)
    window.set_default_size(400, 200)
    window.move(600, 300)
    area = Gtk.DrawingArea()
    area.get_accessible().set_name((prefix + filler)[:chars])
    window.add(area)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


main()

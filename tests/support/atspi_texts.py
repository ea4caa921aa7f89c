#!/usr/bin/python3
"""Prints, for one process, the name of each of its top-levels ("frame<TAB>name", and again as
"active<TAB>name" for the active one) and the text of each showing text object in them
("text<TAB>text"), as the accessibility bus gives them.

Used by the Wayland tests, where no X tool can read another client's window."""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def texts(obj, depth):
    if depth > 30:
        return
    if obj.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY):
        try:
            text = Atspi.Text.get_text(obj, 0, Atspi.Text.get_character_count(obj))
            print("text\t" + text.replace("\n", " "))
        except Exception:  # noqa: BLE001 - an object that went away while it was read
            pass
    for index in range(min(obj.get_child_count(), 256)):
        child = obj.get_child_at_index(index)
        if child is not None:
            texts(child, depth + 1)


def main():
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_process_id() != pid:
            continue
        for frame_index in range(application.get_child_count()):
            frame = application.get_child_at_index(frame_index)
            print("frame\t" + (frame.get_name() or ""))
            if frame.get_state_set().contains(Atspi.StateType.ACTIVE):
                print("active\t" + (frame.get_name() or ""))
            texts(frame, 0)


main()

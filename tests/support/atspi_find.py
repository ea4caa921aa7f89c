#!/usr/bin/python3
"""Prints the screen centre of a showing accessible object of one process: its role (an
Atspi.Role name such as HEADING or PUSH_BUTTON) and the start of its name or text.

Used by the tests to find where another application shows a widget, independently of the
program's own reading of the accessibility bus."""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def text_of(obj):
    try:
        return Atspi.Text.get_text(obj, 0, Atspi.Text.get_character_count(obj))
    except Exception:  # noqa: BLE001 - a widget may go away while it is read
        return ""


def main():
    pid, role, start = int(sys.argv[1]), getattr(Atspi.Role, sys.argv[2]), sys.argv[3]
    desktop = Atspi.get_desktop(0)
    roles = [role]
    rule = Atspi.MatchRule.new(Atspi.StateSet.new([]), Atspi.CollectionMatchType.ALL, {},
                               Atspi.CollectionMatchType.ALL, roles,
                               Atspi.CollectionMatchType.ANY, [],
                               Atspi.CollectionMatchType.ALL, False)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        if app is None or app.get_process_id() != pid:
            continue
        for top_index in range(app.get_child_count()):
            top = app.get_child_at_index(top_index)
            for obj in top.get_matches(rule, Atspi.CollectionSortOrder.CANONICAL, 0, True):
                if not obj.get_state_set().contains(Atspi.StateType.SHOWING):
                    continue
                if (obj.get_name() or "").startswith(start) or text_of(obj).startswith(start):
                    box = obj.get_extents(Atspi.CoordType.SCREEN)
                    if box.width > 0 and box.height > 0:
                        print(box.x + box.width // 2, box.y + box.height // 2)
                        return 0
    return 1


sys.exit(main())

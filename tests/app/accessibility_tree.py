#!/usr/bin/env python3
"""Reads the program's windows over the accessibility bus, as a screen reader
does, and writes into a file (argument 3) one line per control that can take
the focus and shows: role, name and description, separated by tabs (the
bus's services print onto standard output).

Run inside a session bus of its own (dbus-run-session): it starts the program
(argument 1) on the X display (argument 2) with Qt's accessibility bridge on,
waits until the first window's controls are on the bus, and ends the program
again. Exit status 2: the program's window never appeared on the bus.
"""
import os
import subprocess
import sys
import time

import pyatspi


def focusable_controls(root):
    found = []
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        try:
            states = node.getState()
            if states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_SHOWING):
                found.append((node.getRoleName(), node.name or "", node.description or ""))
            stack.extend(node[i] for i in reversed(range(node.childCount)))
        except Exception:  # a control that went away while being read
            continue
    return found


def application_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop[index]
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def main():
    program, display, result = sys.argv[1], sys.argv[2], sys.argv[3]
    environment = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    child = subprocess.Popen([program], env=environment, cwd="/",
                             stdin=subprocess.DEVNULL, stdout=sys.stderr, stderr=sys.stderr)
    try:
        deadline = time.monotonic() + 30
        controls = []
        while time.monotonic() < deadline and child.poll() is None:
            app = application_of(child.pid)
            if app is not None:
                controls = focusable_controls(app)
                # The window is on the bus before its controls are.
                if len(controls) > 1:
                    time.sleep(0.5)
                    controls = focusable_controls(app)
                    break
            time.sleep(0.2)
        if not controls:
            print("the program's window did not appear on the accessibility bus", file=sys.stderr)
            return 2
        with open(result, "w", encoding="utf-8") as out:
            for role, name, description in controls:
                out.write("\t".join(text.replace("\t", " ").replace("\n", "\\n")
                                    for text in (role, name, description)) + "\n")
        return 0
    finally:
        child.terminate()
        try:
            child.wait(5)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()


if __name__ == "__main__":
    sys.exit(main())

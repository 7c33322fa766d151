#!/usr/bin/env python3
"""Checks the accessibility tree that screen readers see.

Starts `korvane_screenshots --show` (every view over a made-up store) on a virtual X display
with Qt's AT-SPI bridge on, then walks the tree over AT-SPI: every control must carry a name,
and the incident rows must read as one sentence. Run it under dbus-run-session.
Usage: atspi_tree.py PATH_TO_KORVANE_SCREENSHOTS
"""
import os
import re
import subprocess
import sys
import time

try:
    import pyatspi
    from gi.repository import GLib
except ImportError:
    print("skipped: pyatspi is not installed (Debian package python3-pyatspi)")
    sys.exit(77)

# Roles a user operates; each needs a name a screen reader can say.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_SLIDER, pyatspi.ROLE_LINK, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_LIST_ITEM,
}

ROW = re.compile(r"^(Low|Medium|High|Critical), (confirmed|reported|claimed|unconfirmed): .+, "
                 r"(.+ ago|\d+ \w+)(, from .+)?$")
BANK_ROW = ("Critical, confirmed: Acme Bank confirms customer data stolen in ransomware attack, "
            "40 minutes ago, from ABC News and 2 more")


def find_app(name, process, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and process.poll() is None:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name and app.childCount >= 6:
                return app
        time.sleep(0.5)
    return None


def walk(node, path):
    try:
        children = [child for child in node if child is not None]
    except GLib.GError:  # the object went away while the tree was read
        return
    for child in children:
        yield child, path
        yield from walk(child, path + [child.getRoleName()])


def snapshot(app):
    """(role, name, path) of every control on screen."""
    controls = []
    for node, path in walk(app, []):
        try:
            if node.getRole() in CONTROL_ROLES and node.getState().contains(pyatspi.STATE_SHOWING):
                controls.append((node.getRoleName(), node.name or "", path))
        except GLib.GError:
            continue
    return controls


def tab_lists(app):
    return [node for node, _ in walk(app, []) if node.getRole() == pyatspi.ROLE_PAGE_TAB_LIST]


def showing_controls(app):
    """The controls on screen, with each page of every tab list chosen in turn, as a
    screen-reader user would go through the settings window."""
    controls = snapshot(app)
    for tab_list in tab_lists(app):
        for tab in [child for child in tab_list if child.getRole() == pyatspi.ROLE_PAGE_TAB]:
            tab.queryAction().doAction(0)
            time.sleep(0.3)
            controls += snapshot(app)
    return controls


def start_display():
    """An Xvfb on a display number it finds free itself: a fixed number (xvfb-run -a) collides
    with other sessions' servers on a shared machine."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "1280x1024x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def main():
    program = sys.argv[1]
    display_server, display = start_display()
    try:
        return check(program, display)
    finally:
        display_server.terminate()
        display_server.wait(10)


def check(program, display):
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    app_process = subprocess.Popen([program, "--show"], env=env)
    try:
        app = find_app(os.path.basename(program), app_process, 60)
        if app is None:
            print("the views never appeared on the accessibility bus")
            return 1
        time.sleep(1)
        unnamed, rows, controls = set(), set(), 0
        for role, name, path in showing_controls(app):
            controls += 1
            if not name.strip():
                unnamed.add(f"{role} in {' > '.join(path[-3:])}")
            if ROW.match(name):
                rows.add(name)
        problems = [f"unnamed {where}" for where in sorted(unnamed)]
        if not rows:
            problems.append("no incident row reads as a sentence")
        if BANK_ROW not in rows:
            problems.append(f"the sample bank row is not read as {BANK_ROW!r}; rows: {rows}")
        print(f"{controls} controls checked, {len(rows)} incident rows")
        for problem in problems:
            print(problem)
        return 1 if problems else 0
    finally:
        app_process.terminate()
        app_process.wait(10)


if __name__ == "__main__":
    sys.exit(main())

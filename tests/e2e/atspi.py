#!/usr/bin/python3
# The end-to-end scenarios' hands on the application through the accessibility bus (AT-SPI), the
# interface a screen reader uses: controls are found by their role and name, pressed through their
# accessible action, focused, typed into, and waited for. It runs on Debian's own Python, the one that
# sees Debian's AT-SPI bindings (gir1.2-atspi-2.0, under python3-pyatspi); a Python from a version
# manager first on PATH does not.
#
#   atspi.py [--timeout S] [--in ROLE:NAME]... COMMAND ARGS
#
#   find ROLE NAME              waits until the control shows (with that name: "~REGEX" waits for a
#                               name that matches); prints it
#   press ROLE NAME             its Press (or Toggle) action
#   focus ROLE NAME             the keyboard on it, and its window active
#   key ROLE NAME KEY...        focus, then the keys (xdotool's names)
#   type ROLE NAME TEXT         focus, then the text typed on the keyboard
#   wait-state ROLE NAME STATE  waits until one such control has the state, or all of several
#                               ("focused,multi-line"); "!multi-line" is one it must not have
#   wait-gone ROLE NAME         waits until no such control shows
#   set-value ROLE NAME VALUE   sets its value (a number, "min" or "max"), as on a scroll bar
#   tab-to ROLE NAME [KEY]      presses Tab (or KEY: shift+Tab, Down) until the keyboard is on such a
#                               control; it also finds controls the tree does not list (a list's
#                               row widgets), from the focus events
#   point ROLE NAME             the pointer onto its middle, as a screen reader routes the pointer to
#                               the control it reads (for a wheel or a click where no key does it)
#   click ROLE NAME             point, then a click of the left button
#   box ROLE NAME               prints its place on the screen as WIDTHxHEIGHT+X+Y (for a picture of
#                               the control alone)
#   dump                        the tree of what shows, with roles, names and states
#
# ROLE is AT-SPI's role name ("push button", "check box", "text", "list item", "page tab") or "*".
# NAME is the accessible name as it stands, "~REGEX" for a pattern searched in it, or "*". --in looks
# only under the first control that matches ROLE:NAME (given twice, under the second inside the first).
# The application is the one whose process is $QL_E2E_APP_PID, else the first named Quorlith.
# Only what shows is searched: hidden pages and windows are left out. Exit status 1 when the control
# does not show within the timeout (20 s unless told), with a line saying what was looked for.
import argparse
import os
import re
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

POLL = 0.2
# The bindings flag calls that other bindings renamed; the calls still stand in this version.
warnings.filterwarnings("ignore", category=DeprecationWarning)


def states_of(node):
    try:
        return {s.value_nick for s in node.get_state_set().get_states()}
    except GLib.Error:
        return set()


def role_of(node):
    try:
        return node.get_role_name()
    except GLib.Error:
        return ""


def name_of(node):
    try:
        return node.get_name() or ""
    except GLib.Error:
        return ""


def children_of(node):
    try:
        count = node.get_child_count()
    except GLib.Error:
        return []
    found = []
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except GLib.Error:
            continue
        if child is not None:
            found.append(child)
    return found


def application():
    """The application's root, or None while it is not on the bus."""
    desktop = Atspi.get_desktop(0)
    desktop.clear_cache()
    wanted = os.environ.get("QL_E2E_APP_PID", "")
    fallback = None
    for app in children_of(desktop):
        # Every value is asked afresh: the library keeps its cache up to date from the application's
        # events, which this tool does not wait for between two looks, so a cached state may be gone.
        app.set_cache_mask(Atspi.Cache.NONE)
        app.clear_cache()
        try:
            pid = str(app.get_process_id())
        except GLib.Error:
            continue
        if wanted and pid == wanted:
            return app
        if fallback is None and name_of(app).lower() == "quorlith":
            fallback = app
    return None if wanted else fallback


class Pattern:
    def __init__(self, role, name):
        self.role = role
        self.name = name
        self.regex = re.compile(name[1:]) if name.startswith("~") else None

    def matches(self, node):
        if self.role != "*" and role_of(node) != self.role:
            return False
        if self.name == "*":
            return True
        name = name_of(node)
        return bool(self.regex.search(name)) if self.regex else name == self.name

    def __str__(self):
        return f'{self.role} "{self.name}"'


def showing(node):
    return "showing" in states_of(node)


def walk(node, depth=0):
    """Every node under `node` that shows (itself excluded), depth first, with its depth."""
    for child in children_of(node):
        if not showing(child):
            continue
        yield child, depth
        yield from walk(child, depth + 1)


def scoped_root(scopes):
    """The application, or the control the scopes lead to; None while it does not show."""
    root = application()
    for scope in scopes:
        if root is None:
            return None
        # A window (a child of the application) is found without a look through the windows before it.
        top = [n for n in children_of(root) if showing(n) and scope.matches(n)] if role_of(root) == "application" else []
        root = top[0] if top else next((n for n, _ in walk(root) if scope.matches(n)), None)
    return root


def find_once(scopes, pattern):
    root = scoped_root(scopes)
    if root is None:
        return None
    return next((n for n, _ in walk(root) if pattern.matches(n)), None)


def find(args, pattern):
    deadline = time.monotonic() + args.timeout
    while True:
        node = find_once(args.scopes, pattern)
        if node is not None:
            return node
        if time.monotonic() >= deadline:
            where = "".join(f" in {s}" for s in args.scopes)
            sys.exit(f"atspi: no {pattern}{where} showed within {args.timeout:g} s")
        time.sleep(POLL)


def describe(node):
    return f'{role_of(node)} "{name_of(node)}" [{" ".join(sorted(states_of(node)))}]'


def top_window(node):
    """The window a control sits in: the ancestor right under the application."""
    window = node
    while True:
        parent = window.get_parent()
        if parent is None or role_of(parent) == "application":
            return window
        window = parent


def activate_window(node):
    # Keys go to the window the display has focused; the window is found on the display by its title.
    title = name_of(top_window(node))
    if not title:
        return
    # xdotool matches titles with extended regular expressions.
    literal = re.sub(r"([.^$*+?()\[\]{}|\\])", r"\\\1", title)
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + literal + "$"],
                           capture_output=True, text=True, check=False).stdout.split()
    if found:
        # A modal sheet may keep the focus from its window: the wait for the focus is bounded.
        try:
            subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], capture_output=True, check=False, timeout=5)
        except subprocess.TimeoutExpired:
            pass


def action_names(node):
    try:
        return [node.get_action_name(i) for i in range(node.get_n_actions())]
    except GLib.Error:
        return []


def press(args, pattern):
    node = find(args, pattern)
    names = action_names(node)
    for wanted in ("press", "toggle", "activate", "click"):
        for i, name in enumerate(names):
            if name.lower() == wanted:
                node.do_action(i)
                print(describe(node))
                return
    sys.exit(f"atspi: {describe(node)} has no press action (its actions: {', '.join(names) or 'none'})")


def focus(args, pattern):
    node = find(args, pattern)
    activate_window(node)
    deadline = time.monotonic() + args.timeout
    while True:
        try:
            node.grab_focus()
        except GLib.Error:
            pass
        if "focused" in states_of(node):
            return node
        if time.monotonic() >= deadline:
            sys.exit(f"atspi: {describe(node)} did not take the keyboard")
        time.sleep(POLL)
        # The control may have been made afresh meanwhile.
        node = find(args, pattern)


def wait_state(args, pattern, state):
    # Any control that matches will do: "text * focused" waits for whichever field takes the keyboard.
    # Several states are all needed; "!focused" is a state the control must not have.
    items = state.split(",")
    wanted = {i for i in items if not i.startswith("!")}
    unwanted = {i[1:] for i in items if i.startswith("!")}
    deadline = time.monotonic() + args.timeout
    while True:
        last = None
        root = scoped_root(args.scopes)
        for node, _ in (walk(root) if root is not None else []):
            if not pattern.matches(node):
                continue
            last = node
            states = states_of(node)
            if wanted <= states and not unwanted & states:
                print(describe(node))
                return
        if time.monotonic() >= deadline:
            now = describe(last) if last is not None else "not shown"
            sys.exit(f"atspi: {pattern} never was {state} ({now})")
        time.sleep(POLL)


def wait_gone(args, pattern):
    deadline = time.monotonic() + args.timeout
    while find_once(args.scopes, pattern) is not None:
        if time.monotonic() >= deadline:
            sys.exit(f"atspi: {pattern} still shows after {args.timeout:g} s")
        time.sleep(POLL)


def set_value(args, pattern, value):
    node = find(args, pattern)
    iface = node.get_value_iface()
    if iface is None:
        sys.exit(f"atspi: {describe(node)} has no value")
    target = {"min": iface.get_minimum_value, "max": iface.get_maximum_value}.get(value)
    iface.set_current_value(target() if target else float(value))
    print(f"{describe(node)} = {iface.get_current_value():g}")


def pump(seconds):
    # Events arrive through the library's main loop; it runs only while it is asked to.
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not context.iteration(False):
            time.sleep(0.01)


def settle(app):
    try:
        app.get_child_count()
    except GLib.Error:
        pass


def tab_to(args, pattern, key):
    focused = []

    def on_focus(event):
        if event.detail1 == 1:
            focused.append(event.source)

    listener = Atspi.EventListener.new(on_focus)
    listener.register("object:state-changed:focused")
    app = application()
    if app is None:
        sys.exit("atspi: the application is not on the accessibility bus")
    # The application sends focus events only to listeners it knows of, and learns of a new one from
    # a signal that can reach it after the first key: a control reached at once by that key (the only
    # item of a menu) would then never be told. A round trip after the registration puts it behind
    # the signal.
    settle(app)
    deadline = time.monotonic() + args.timeout
    seen = []
    while time.monotonic() < deadline:
        subprocess.run(["xdotool", "key", key], check=True)
        before = len(focused)
        wait_until = time.monotonic() + 2
        while len(focused) == before and time.monotonic() < wait_until:
            pump(0.02)
        if len(focused) == before:
            # No focus moved yet: the key may still wait behind a long pause of the application. It is
            # asked something and answers only once its loop runs again; a key pressed before that
            # would stack up and carry the focus past the control looked for.
            settle(app)
            pump(0.1)
        pump(0.05)
        if len(focused) == before:
            continue
        now = focused[-1]
        seen.append(describe(now))
        if pattern.matches(now):
            print(describe(now))
            return
    sys.exit(f"atspi: {key} never reached {pattern}; it went through: " + "; ".join(seen[-40:]))


def extents(node):
    box = node.get_extents(Atspi.CoordType.SCREEN)
    if box.width <= 0 or box.height <= 0:
        sys.exit(f"atspi: {describe(node)} has no place on the screen")
    return box.x + box.width // 2, box.y + box.height // 2


def point(args, pattern):
    node = find(args, pattern)
    x, y = extents(node)
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], check=True)
    return node


def dump(args):
    app = application()
    if app is None:
        sys.exit("atspi: the application is not on the accessibility bus")
    root = app
    for scope in args.scopes:
        root = next((n for n, _ in walk(root) if scope.matches(n)), None)
        if root is None:
            sys.exit(f"atspi: no {scope} shows")
    print(describe(root))
    for node, depth in walk(root):
        extra = ""
        actions = action_names(node)
        if actions:
            extra = " {" + ",".join(actions) + "}"
        print("  " * (depth + 1) + describe(node) + extra)


def main():
    parser = argparse.ArgumentParser(description="Drives the application through the accessibility bus.")
    parser.add_argument("--timeout", type=float, default=20.0)
    parser.add_argument("--in", dest="scopes", action="append", default=[], metavar="ROLE:NAME")
    parser.add_argument("command")
    parser.add_argument("rest", nargs="*")
    args = parser.parse_intermixed_args()
    args.scopes = [Pattern(*scope.split(":", 1)) for scope in args.scopes]
    needs = {"find": 2, "press": 2, "focus": 2, "key": 3, "type": 3, "wait-state": 3, "wait-gone": 2,
             "set-value": 3, "tab-to": 2, "point": 2, "click": 2, "box": 2, "dump": 0}
    if args.command not in needs or len(args.rest) < needs[args.command]:
        parser.error(f"unknown command or missing arguments: {args.command} {' '.join(args.rest)}")
    pattern = Pattern(args.rest[0], args.rest[1]) if needs[args.command] else None
    command = args.command
    if command == "find":
        print(describe(find(args, pattern)))
    elif command == "press":
        press(args, pattern)
    elif command == "focus":
        print(describe(focus(args, pattern)))
    elif command == "key":
        focus(args, pattern)
        subprocess.run(["xdotool", "key", *args.rest[2:]], check=True)
    elif command == "type":
        focus(args, pattern)
        subprocess.run(["xdotool", "type", "--delay", "15", args.rest[2]], check=True)
    elif command == "wait-state":
        wait_state(args, pattern, args.rest[2])
    elif command == "wait-gone":
        wait_gone(args, pattern)
    elif command == "set-value":
        set_value(args, pattern, args.rest[2])
    elif command == "tab-to":
        tab_to(args, pattern, args.rest[2] if len(args.rest) > 2 else "Tab")
    elif command == "point":
        print(describe(point(args, pattern)))
    elif command == "click":
        point(args, pattern)
        subprocess.run(["xdotool", "click", "1"], check=True)
    elif command == "box":
        box = find(args, pattern).get_extents(Atspi.CoordType.SCREEN)
        if box.width <= 0 or box.height <= 0:
            sys.exit(f"atspi: {pattern} has no place on the screen")
        print(f"{box.width}x{box.height}+{box.x}+{box.y}")
    elif command == "dump":
        dump(args)


if __name__ == "__main__":
    main()

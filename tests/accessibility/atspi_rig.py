"""What the accessibility suites share: reading the recorder from outside
through AT-SPI (pyatspi) as a screen reader does, and waiting for it."""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

WAIT_SECONDS = 30


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def pump():
    """Lets the bus deliver what has come (events to the listeners)."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def fresh(accessible):
    # Read over the bus each time, not from what an event left in a cache.
    try:
        accessible.clear_cache()
    except AttributeError:
        pass
    return accessible


def children(accessible):
    try:
        return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except Exception:  # a child that went away while we looked
        return []


def find(accessible, wanted, depth=0):
    """The first accessible under this one (itself included) that is wanted."""
    if accessible is None or depth > 30:
        return None
    if wanted(accessible):
        return accessible
    for child in children(accessible):
        found = find(child, wanted, depth + 1)
        if found is not None:
            return found
    return None


def find_all(accessible, wanted, depth=0):
    """Every accessible under this one (itself included) that is wanted."""
    if accessible is None or depth > 30:
        return []
    found = [accessible] if wanted(accessible) else []
    for child in children(accessible):
        found += find_all(child, wanted, depth + 1)
    return found


def wait_for(what, condition):
    """Asks again until the condition holds; returns its last value."""
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        pump()
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            fail("no " + what + " within %d s" % WAIT_SECONDS)
        time.sleep(0.05)


def recorder_application(pid):
    def look():
        for application in children(pyatspi.Registry.getDesktop(0)):
            try:
                if application.get_process_id() == pid:
                    return application
            except Exception:
                continue
        return None
    return wait_for("recorder on the accessibility bus", look)


def run(command):
    subprocess.run(command, check=True, timeout=60)

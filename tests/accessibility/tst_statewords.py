#!/usr/bin/env python3
"""The recorder says its state in words through the accessibility bus.

Runs a copy of the real recorder on the test desktop with Qt's accessibility
on, reads it from outside through AT-SPI (pyatspi) as a screen reader does,
and drives it as other programs and the keyboard do: message 1024 records
and says, Ctrl+Enter pauses. The coloured panel's accessible name and
description must follow each state.

Usage: tst_statewords.py BIN_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from gi.repository import Atspi  # noqa: F401 (the AT-SPI bindings, loaded before the rig)

from atspi_rig import WAIT_SECONDS, fail, find, fresh, recorder_application, run, wait_for

STATES = {
    "Idle": "Idle: nothing is recorded or played",
    "Recording": "Recording: Enter stops and plays it back",
    "Saying": "Saying: the recording is played back",
    "Paused": "Paused: press the pause button or Ctrl+Enter to go on",
}


def state_panel(application):
    return wait_for("panel that names the state", lambda: find(
        application, lambda a: fresh(a).name in STATES and a.getRoleName() != "push button"))


def expect_state(panel, name, longer_by=0.0):
    def shows():
        fresh(panel)
        return panel.name == name and panel.description == STATES[name]
    deadline = time.monotonic() + WAIT_SECONDS + longer_by
    while not shows():
        if time.monotonic() > deadline:
            fail("state %r expected, the panel says %r / %r" % (name, panel.name, panel.description))
        time.sleep(0.05)
    print("PASS: %s" % name, flush=True)


def main():
    bin_dir = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        # A portable copy keeps its data beside itself, in the temporary folder.
        program = os.path.join(folder, "corvantis")
        shutil.copy2(os.path.join(bin_dir, "corvantis"), program)
        runtime = os.path.join(folder, "runtime")
        os.mkdir(runtime, 0o700)
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_RUNTIME_DIR=runtime)
        recorder = subprocess.Popen([program], env=environment)
        try:
            application = recorder_application(recorder.pid)
            panel = state_panel(application)
            expect_state(panel, "Idle")

            message = [os.path.join(bin_dir, "corvantis-message"), "TFormCorvantis", "1024", "0", "0"]
            run(message)
            recording_began = time.monotonic()
            expect_state(panel, "Recording")

            # Ctrl+Enter pauses the recording and continues it.
            window = subprocess.run(["xdotool", "search", "--class", "TFormCorvantis"], check=True,
                                    capture_output=True, text=True, timeout=60).stdout.split()[0]
            run(["xdotool", "windowactivate", "--sync", window])
            run(["xdotool", "key", "ctrl+Return"])
            expect_state(panel, "Paused")
            run(["xdotool", "key", "ctrl+Return"])
            expect_state(panel, "Recording")

            run(message)
            recorded_for = time.monotonic() - recording_began
            expect_state(panel, "Saying")
            # The playback ends by itself, after as long as the take lasts.
            expect_state(panel, "Idle", longer_by=recorded_for)

            run(["xdotool", "windowactivate", "--sync", window])
            run(["xdotool", "key", "Escape"])
            if recorder.wait(timeout=60) != 0:
                fail("the recorder ended with %d" % recorder.returncode)
        finally:
            if recorder.poll() is None:
                recorder.kill()
                recorder.wait()


if __name__ == "__main__":
    main()

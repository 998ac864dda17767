#!/usr/bin/env python3
"""What a screen reader learns of the recorder's window, read through the
accessibility bus (AT-SPI, pyatspi) from a copy of the real program on the
test desktop, as tst_statewords does:

- the window is a frame, as other programs' main windows are;
- the speed buttons "P" and "S" are named by what they do, "Pause" and
  "Save", and in the language of the translation in force;
- the menu, opened with Shift+F10 from the keyboard, names its entries by
  their captions alone: the shortcut is no part of an entry's name;
- the coloured panel's description changes before its name, so that a
  reader that speaks the new name with the description it knows never
  speaks the new state with the old description.

Usage: tst_screenreader.py BIN_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from gi.repository import Atspi

from atspi_rig import children, fail, find_all, fresh, pump, recorder_application, run, wait_for



def check(condition, message):
    if not condition:
        fail(message)
    print("PASS: " + message, flush=True)


def role(accessible):
    try:
        return fresh(accessible).getRoleName()
    except Exception:
        return ""


def name(accessible):
    try:
        return fresh(accessible).name
    except Exception:
        return ""


def recorder_window_id():
    return subprocess.run(["xdotool", "search", "--class", "TFormCorvantis"], check=True,
                          capture_output=True, text=True, timeout=60).stdout.split()[0]


class Recorder:
    """A portable copy of the recorder in a folder of its own, started with
    accessibility on; a translation given is the one in force."""

    def __init__(self, bin_dir, folder, translation=None, language=None):
        self.bin_dir = bin_dir
        program = os.path.join(folder, "corvantis")
        shutil.copy2(os.path.join(bin_dir, "corvantis"), program)
        data = os.path.join(folder, "corvantis_Files")
        translations = os.path.join(data, "Translations")
        os.makedirs(translations)
        if translation:
            shutil.copyfile(translation, os.path.join(translations, "Current.txt"))
        if language:
            with open(os.path.join(data, "options.ini"), "w") as options:
                options.write("[General]\nTranslationLanguage=%s\n" % language)
        runtime = os.path.join(folder, "runtime")
        os.mkdir(runtime, 0o700)
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_RUNTIME_DIR=runtime)
        self.process = subprocess.Popen([program], env=environment)
        self.application = recorder_application(self.process.pid)

    def key(self, keys):
        window = recorder_window_id()
        run(["xdotool", "windowactivate", "--sync", window])
        run(["xdotool", "key"] + keys)

    def message(self):
        run([os.path.join(self.bin_dir, "corvantis-message"), "TFormCorvantis", "1024", "0", "0"])

    def close(self):
        if self.process.poll() is None:
            self.key(["Escape"])
            try:
                self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
                fail("the recorder did not end with Esc")


def window_and_buttons(recorder, pause_name, save_name):
    application = recorder.application
    frame = wait_for("recorder window", lambda: next(
        (child for child in children(application) if name(child) == "Corvantis"), None))
    check(role(frame) == "frame", "the window is a frame (role %r)" % role(frame))
    buttons = wait_for("speed buttons", lambda: [
        name(b) for b in find_all(application, lambda a: role(a) == "push button")
        if name(b) in (pause_name, save_name, "P", "S", "З", "С", "П")] or None)
    check(sorted(buttons) == sorted([pause_name, save_name]),
          "the speed buttons are named %r and %r (%r)" % (pause_name, save_name, buttons))


def menu_entries_are_named_by_captions(recorder):
    # A popup menu is no child of the application: a reader meets its
    # entries as they take the focus. Shift+F10 opens the menu without a
    # Menu key, Down goes to its first entry.
    focused = []
    listener = Atspi.EventListener.new(lambda event: focused.append(event.source)
                                       if event.detail1 == 1 else None)
    listener.register("object:state-changed:focused")
    recorder.key(["shift+F10"])
    time.sleep(0.5)
    recorder_key_in_menu(["Down"])
    entry = wait_for("menu entry focused after Shift+F10 and Down", lambda: next(
        (source for source in focused if role(source).endswith("menu item")), None))
    menu = fresh(entry).parent
    items = [child for child in children(menu) if role(child).endswith("menu item")]
    names = [name(item) for item in items]
    check(all("\t" not in entry_name for entry_name in names), "no menu entry name holds a tab (%r)" % names)
    check("Stop" in names and "Exit" in names and "Save..." in names,
          "entries are named by their captions alone (%r)" % names)
    stop = next(item for item in items if name(item) == "Stop")
    try:
        binding = stop.queryAction().getKeyBinding(0)
    except Exception:
        binding = ""
    check("End" in binding, "the entry \"Stop\" gives its key End apart from its name (%r)" % binding)
    listener.deregister("object:state-changed:focused")
    recorder_key_in_menu(["Escape"])
    time.sleep(0.5)
    check(recorder.process.poll() is None, "Esc closes the menu and leaves the recorder running")


def recorder_key_in_menu(keys):
    """Keys to whatever has the keyboard now (the open menu grabs it)."""
    run(["xdotool", "key"] + keys)


class PanelEvents:
    """The changes of name and description that the bus reports, in order."""

    def __init__(self):
        self.heard = []
        self.listener = Atspi.EventListener.new(self.on_event)
        for kind in ("accessible-name", "accessible-description"):
            self.listener.register("object:property-change:" + kind)

    def on_event(self, event):
        kind = event.type.split(":")[-1]
        self.heard.append((kind, event.source))


def description_goes_before_name(recorder, events):
    states = {
        "Idle": "Idle: nothing is recorded or played",
        "Recording": "Recording: Enter stops and plays it back",
        "Saying": "Saying: the recording is played back",
        "Paused": "Paused: press the pause button or Ctrl+Enter to go on",
    }
    panel = wait_for("state panel", lambda: next(iter(find_all(
        recorder.application, lambda a: name(a) in states and role(a) != "push button")), None))

    def shows(state):
        return wait_for("state " + state, lambda: name(panel) == state)

    shows("Idle")
    pump()
    del events.heard[:]
    recorder.message()
    shows("Recording")
    recorder.key(["ctrl+Return"])
    shows("Paused")
    recorder.key(["ctrl+Return"])
    shows("Recording")
    recorder.message()
    shows("Saying")
    pump()
    kinds = [kind for kind, source in events.heard if source == panel]
    names_heard = kinds.count("accessible-name")
    check(names_heard >= 4, "each state change is heard (%d names)" % names_heard)
    # Before each new name, its new description.
    previous = None
    for kind in kinds:
        if kind == "accessible-name":
            check(previous == "accessible-description",
                  "the description changed before the name (heard %r)" % kinds)
        previous = kind


def main():
    bin_dir = sys.argv[1]
    events = PanelEvents()
    with tempfile.TemporaryDirectory() as folder:
        recorder = Recorder(bin_dir, folder)
        try:
            window_and_buttons(recorder, "Pause", "Save")
            menu_entries_are_named_by_captions(recorder)
            description_goes_before_name(recorder, events)
            wait_for("end of the playback", lambda: find_all(
                recorder.application, lambda a: name(a) == "Idle" and role(a) != "push button"))
            recorder.close()
        finally:
            if recorder.process.poll() is None:
                recorder.process.kill()
                recorder.process.wait()

    # In German: the names come from the translation in force.
    german = os.path.join(bin_dir, "translations", "German.txt")
    with tempfile.TemporaryDirectory() as folder:
        recorder = Recorder(bin_dir, folder, translation=german, language="de")
        try:
            window_and_buttons(recorder, "Anhalten", "Speichern")
            recorder.close()
        finally:
            if recorder.process.poll() is None:
                recorder.process.kill()
                recorder.process.wait()


if __name__ == "__main__":
    main()

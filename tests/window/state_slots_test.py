#!/usr/bin/env python3
"""The window's save-state slots across a restart: three slots saved by the debug server and the number
keys, the program quit and started again, and each slot loaded back to the RAM it was saved with and to a
machine whose hash lines are those of the state saved beside it. An empty slot is refused with its toast;
a slot saved over says so. Every wait is bounded.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import tcp_debug_server_test as server_test

ARGS = None
SLOTS = (2, 5, 10)
EMPTY_SLOT = 3
HASHED_FRAMES = 10


class Window(server_test.WindowRun):
    """The program in a window with the debug server on a free port."""

    def __init__(self, image, workdir):
        super().__init__(image, workdir)
        self.c = self.client

    def toast(self):
        return self.c.ok("state")["toast"]

    def wait_for_toast(self, title, body):
        """Waits for the toast with that title whose body begins with `body`."""
        self.c.wait_for(lambda: self.toast()["title"] == title and self.toast()["body"].startswith(body),
                        "the toast %s: %s" % (title, body))

    def run_frames(self, count):
        """Lets `count` frames run, then pauses in the menu: nothing runs between the commands after it."""
        self.c.ok("menu", open=False)
        start = self.c.ok("ping")["frame"]
        self.c.wait_for(lambda: self.c.ok("ping")["frame"] > start + count, "frames to run")
        self.c.ok("menu", open=True)


def hash_lines(image, state, frames):
    """The hash lines of a headless run that loads the state and runs on to `frames`."""
    with tempfile.NamedTemporaryFile(suffix=".hash") as out:
        subprocess.run([ARGS.binary, image, "--load-state", state, "--frames", str(frames), "--hash-out", out.name],
                       check=True, capture_output=True, timeout=60)
        with open(out.name) as lines:
            return lines.read()


class StateSlots(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workdir = tempfile.mkdtemp(prefix="tarnowick-slots-")
        cls.image = os.path.join(cls.workdir, "slots-demo-%d.nes" % os.getpid())
        shutil.copy(os.path.join(ARGS.roms, "tarnowick_demo.nes"), cls.image)
        game = os.path.splitext(os.path.basename(cls.image))[0]
        cls.saves = os.path.join(os.path.dirname(os.path.abspath(ARGS.binary)), "saves")
        cls.slot_files = [os.path.join(cls.saves, game + middle + kind) for middle in [""] + [
            ".%d" % n for n in range(2, 11)] for kind in (".cycstate", ".cycslot")]
        cls.saved = {}  # slot: (frame, RAM, the state saved beside it)

    @classmethod
    def tearDownClass(cls):
        for path in cls.slot_files:
            if os.path.exists(path):
                os.remove(path)
        shutil.rmtree(cls.workdir, ignore_errors=True)

    def state_file(self, slot):
        return os.path.join(self.saves, os.path.splitext(os.path.basename(self.image))[0] + ".%d.cycstate" % slot)

    def test_1_save_three_slots_then_quit(self):
        window = Window(self.image, self.workdir)
        try:
            c = window.c
            window.run_frames(20)
            c.ok("save_state", slot=2)  # saved over below
            for slot in SLOTS:
                window.run_frames(30)
                if slot == 5:  # picked by its key, then saved in the current slot
                    c.ok("key", name="5", frames=2)
                    window.wait_for_toast("SLOT 5", "Empty")
                    reply = c.ok("save_state")
                else:
                    reply = c.ok("save_state", slot=slot)
                self.assertEqual(reply["slot"], slot)
                window.wait_for_toast("STATE SAVED", "Slot 2, over the state of frame " if slot == 2 else "Slot %d" % slot)
                beside = os.path.join(self.workdir, "beside-%d.cycstate" % slot)
                c.ok("save_state", path=beside)
                with open(beside, "rb") as a, open(self.state_file(slot), "rb") as b:
                    self.assertEqual(a.read(), b.read(), "slot %d holds the state of its moment" % slot)
                self.saved[slot] = (reply["frame"], c.ram(0, 2048), beside)
            for args, err in [({"slot": 0}, "save_state: slot is 1..10"), ({"slot": 11}, "save_state: slot is 1..10"),
                              ({"slot": "two"}, "save_state: slot is 1..10"),
                              ({"slot": 2, "path": "x.cycstate"}, "save_state: path or slot, not both")]:
                reply = c.ask("save_state", **args)
                self.assertEqual((reply["ok"], reply["err"]), (False, err), args)
            code, out, err = window.finish()
        finally:
            window.kill()
        self.assertEqual(code, 0, err)
        self.assertIn("STATE SAVED: Slot 10\n", out)

    def test_2_start_again_and_load_each(self):
        self.assertEqual(len(self.saved), len(SLOTS), "the slots were saved")
        window = Window(self.image, self.workdir)
        try:
            c = window.c
            window.run_frames(5)
            for slot in reversed(SLOTS):
                frame, ram, beside = self.saved[slot]
                with self.subTest(slot=slot):
                    reply = c.ok("load_state", slot=slot)
                    self.assertEqual((reply["frame"], reply["slot"]), (frame, slot))
                    self.assertEqual(c.ram(0, 2048), ram)
                    again = os.path.join(self.workdir, "again-%d.cycstate" % slot)
                    c.ok("save_state", path=again)
                    loaded = hash_lines(self.image, again, frame + HASHED_FRAMES)
                    self.assertEqual(len(loaded.splitlines()), HASHED_FRAMES, loaded)
                    self.assertEqual(loaded, hash_lines(self.image, beside, frame + HASHED_FRAMES))
            reply = c.ask("load_state", slot=EMPTY_SLOT)
            self.assertEqual((reply["ok"], reply["err"]), (False, "load_state: slot 3 is empty"))
            window.wait_for_toast("STATE NOT LOADED", "Slot 3 is empty")
            self.assertEqual(c.ram(0, 2048), self.saved[SLOTS[0]][1], "the refused load changed nothing")
            # The keys: 3 picks the empty slot, F9 is refused with its toast.
            window.run_frames(2)
            c.ok("menu", open=False)
            c.ok("key", name="3", frames=2)
            window.wait_for_toast("SLOT 3", "Empty")
            c.ok("key", name="F9", frames=2)
            window.wait_for_toast("STATE NOT LOADED", "Slot 3 is empty")
            code, out, err = window.finish()
        finally:
            window.kill()
        self.assertEqual(code, 0, err)
        self.assertIn("STATE NOT LOADED: Slot 3 is empty\n", out)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--roms", required=True)
    ARGS, rest = parser.parse_known_args()
    server_test.ARGS = ARGS
    unittest.main(argv=[sys.argv[0], "-v"] + rest)

#!/usr/bin/env python3
"""Bindings changed in the window's menu, driven over the debug server: Enter on player 1's A in the
Controls tab waits for a key; Escape cancels without closing the menu; the pause shortcut's P then
becomes A, which the toast says it took from Pause. After a quit, a new run with the same settings file
presses A on P and no longer on Z. Screenshots of the tab are kept in --shots when asked. Every wait
is bounded.
"""
import argparse
import os
import re
import shutil
import sys
import tempfile
import time
import unittest

from tcp_debug_server_test import TIMEOUT, WindowRun

ARGS = None
A_BIT = 0x80
CONTROLS_TAB = 4  # Display, Graphics, Audio, System, Controls


def section(text, name):
    """The lines of one section of a settings text."""
    found = re.search(r"^\[%s\]\n(.*?)(?=^\[|\Z)" % re.escape(name), text, re.M | re.S)
    return found.group(1) if found else ""


class Bindings(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workdir = tempfile.mkdtemp(prefix="tarnowick-bind-")
        cls.image = os.path.join(cls.workdir, "bind-demo.nes")
        shutil.copy(os.path.join(ARGS.roms, "tarnowick_demo.nes"), cls.image)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.workdir, ignore_errors=True)

    def shot(self, c, name):
        if ARGS.shots:
            c.ok("screenshot", layer="ui", path=os.path.join(ARGS.shots, name))

    def frames_pass(self, c, count):
        start = c.ok("ping")["frame"]
        deadline = time.monotonic() + TIMEOUT
        while c.ok("ping")["frame"] < start + count:
            self.assertLess(time.monotonic(), deadline, "the window stopped running")
            time.sleep(0.01)

    def rebind_a_to_p(self, run):
        c = run.client
        c.ok("menu", open=True)
        for _ in range(CONTROLS_TAB):
            c.ok("menu", nav="down")
        c.ok("menu", nav="accept")  # the tab's first row: player 1's A
        c.ok("menu", nav="accept")
        self.shot(c, "menu_controls_waiting.png")
        c.ok("key", name="Escape")  # also the menu's own key
        time.sleep(0.3)  # the hold's passes run while the menu holds the game still
        self.assertTrue(c.ok("state")["menu_open"], "Escape cancelled the wait, not the menu")
        c.ok("menu", nav="accept")
        c.ok("key", name="P")  # the pause shortcut's key
        c.wait_for(lambda: "Player 1 A: P" in c.ok("state")["toast"]["body"], "the binding's toast")
        self.assertEqual(c.ok("state")["toast"]["body"], "Player 1 A: P, taken from Pause")
        self.shot(c, "menu_controls_bound.png")
        c.ok("menu", open=False)

    def test_a_new_key_presses_a_after_a_restart(self):
        config = os.path.join(self.workdir, "config.ini")
        first = WindowRun(self.image, self.workdir)
        try:
            self.rebind_a_to_p(first)
            code, _, err = first.finish()
        finally:
            first.kill()
        self.assertEqual(code, 0, err)
        with open(config) as saved:
            text = saved.read()
        self.assertRegex(section(text, "Keyboard.Player1"), r"(?m)^a\s*=\s*P\s*$")
        self.assertRegex(section(text, "Keyboard.Shortcuts"), r"(?m)^pause\s*=\s*None\s*$")

        second = WindowRun(self.image, self.workdir)
        c = second.client
        try:
            port = lambda: c.ok("state")["ports"][0]
            c.ok("key", name="P", frames=30)
            c.wait_for(lambda: port() & A_BIT, "P to press A")
            c.wait_for(lambda: port() == 0, "the hold to end")
            c.ok("key", name="Z", frames=30)
            for _ in range(3):
                self.frames_pass(c, 3)
                self.assertEqual(port() & A_BIT, 0, "Z no longer presses A")
            code, _, err = second.finish()
        finally:
            second.kill()
        self.assertEqual(code, 0, err)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--roms", required=True)
    parser.add_argument("--shots", default="")
    ARGS, rest = parser.parse_known_args()
    import tcp_debug_server_test
    tcp_debug_server_test.ARGS = ARGS
    unittest.main(argv=[sys.argv[0], "-v"] + rest)

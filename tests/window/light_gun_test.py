#!/usr/bin/env python3
"""The light gun in a real window: our fixture (tests/fixtures/input/light_gun.s) draws a white target
on black and keeps, per frame, the AND and the OR of what $4017 read. Aimed by the debug server and by
the mouse (xdotool under the virtual display CTest starts), the gun sees light over the target only,
and the trigger reads as pulled while a button is down; the right button shoots away from the screen.
Every wait is bounded.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from tcp_debug_server_test import Client, free_port

ARGS = None
TIMEOUT = 10.0
LIGHT_OFF = 0x08  # $4017 bit 3: the sensor sees no light
TRIGGER = 0x10  # $4017 bit 4: the trigger is pulled
TARGET = (128, 120)  # the middle of the target, console pixels; the window shows them at scale 1
DARK = (40, 40)


def xdotool(*args):
    subprocess.run(["timeout", "10", "xdotool", *args], check=True, capture_output=True)


class LightGun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workdir = tempfile.mkdtemp(prefix="tarnowick-gun-")
        port = free_port()
        image = os.path.join(ARGS.roms, "input_light_gun.nes")
        # Plugged in by the settings file, as a player would for every run, not by --zapper-port.
        config = os.path.join(cls.workdir, "config.ini")
        with open(config, "w") as settings:
            settings.write("[Zapper]\nPort = 2\n")
        command = [ARGS.binary, image, "--scale", "1", "--tcp", str(port), "--config", config]
        cls.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                       cwd=cls.workdir)
        cls.c = Client(port)
        found = subprocess.run(["timeout", "10", "xdotool", "search", "--sync", "--name", "^input_light_gun$"],
                               check=True, capture_output=True, text=True)
        cls.window = found.stdout.split()[0]

    @classmethod
    def tearDownClass(cls):
        cls.c.ok("quit")
        cls.c.close()
        cls.process.communicate(timeout=TIMEOUT)
        shutil.rmtree(cls.workdir, ignore_errors=True)

    def frame_reads(self):
        """What $4017 read over a whole frame that began after this call: (AND, OR)."""
        start = self.c.ok("ping")["frame"]
        deadline = time.monotonic() + TIMEOUT
        while self.c.ok("ping")["frame"] < start + 3:
            self.assertLess(time.monotonic(), deadline, "the window stopped running")
            time.sleep(0.01)
        reads = self.c.ram(0x12, 2)
        return reads[0], reads[1]

    def test_1_aimed_by_the_debug_server(self):
        cases = [("at the target, trigger pulled", TARGET, True, True),
                 ("at the dark, trigger let go", DARK, False, False),
                 ("off the screen", (-1, -1), False, True)]
        for name, (x, y), light, pulled in cases:
            with self.subTest(name):
                report = self.c.ok("zapper", x=x, y=y, trigger=pulled)
                self.assertEqual(report["aim"], [x, y] if x >= 0 else [-1, -1])
                self.assertEqual(report["trigger"], pulled)
                all_reads, any_read = self.frame_reads()
                self.assertEqual(all_reads & LIGHT_OFF == 0, light)
                self.assertEqual(any_read & TRIGGER != 0, pulled)

    def test_2_aimed_by_the_mouse(self):
        self.c.ok("zapper", mouse=True)
        cases = [("left button over the target", TARGET, "1", True, list(TARGET)),
                 ("left button over the dark", DARK, "1", False, list(DARK)),
                 ("right button over the target: a shot away from the screen", TARGET, "3", False, [-1, -1])]
        for name, (x, y), button, light, aim in cases:
            with self.subTest(name):
                xdotool("mousemove", "--window", self.window, str(x), str(y), "mousedown", button)
                try:
                    all_reads, any_read = self.frame_reads()
                    report = self.c.ok("zapper")
                finally:
                    xdotool("mouseup", button)
                self.assertTrue(report["mouse"])
                self.assertEqual(report["aim"], aim)
                self.assertTrue(report["trigger"])
                self.assertEqual(all_reads & LIGHT_OFF == 0, light)
                self.assertNotEqual(any_read & TRIGGER, 0)
        _, any_read = self.frame_reads()
        self.assertEqual(any_read & TRIGGER, 0, "the trigger is let go with the button")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--roms", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)

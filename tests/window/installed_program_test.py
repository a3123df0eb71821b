#!/usr/bin/env python3
"""The program as `cmake --install` leaves it, run as a player would run it.

Installs the build into a fresh prefix: the program, its desktop entry (valid, naming the installed
program and the .nes and .fds file types), our icon and the README. Then runs the installed program
from its folder made read-only, under a virtual X display (CTest starts it through xvfb-run), with the
XDG folders pointing into a scratch folder: a setting changed in the menu and a save state must
survive a restart there, and nothing may be written beside the program. With a `portable` marker in
the folder, the same files go beside the program instead and the XDG folders stay untouched.

Root may write in a read-only folder, so the marker case runs in the read-only folder only as root;
any other user gets a writable folder for it, which keeps the files beside the program as well.
"""
import argparse
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tcp_debug_server_test import Client, free_port, png_size_and_rows  # noqa: E402

ARGS = None
TIMEOUT = 20
READ_ONLY = stat.S_IRUSR | stat.S_IXUSR | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH


def files_under(folder):
    if not os.path.isdir(folder):
        return set()
    return {os.path.relpath(os.path.join(top, name), folder) for top, _, names in os.walk(folder) for name in names}


class InstalledProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="tarnowick-installed-")
        cls.prefix = os.path.join(cls.scratch, "prefix")
        subprocess.run(["cmake", "--install", ARGS.build, "--prefix", cls.prefix], check=True,
                       stdout=subprocess.DEVNULL, timeout=60)
        cls.bin = os.path.join(cls.prefix, "bin")
        cls.program = os.path.join(cls.bin, "tarnowick")
        cls.image = os.path.join(cls.scratch, "games", "demo.nes")
        os.makedirs(os.path.dirname(cls.image))
        shutil.copy(os.path.join(ARGS.roms, "tarnowick_demo.nes"), cls.image)
        cls.home = os.path.join(cls.scratch, "home")
        cls.config = os.path.join(cls.scratch, "xdg-config")
        cls.data = os.path.join(cls.scratch, "xdg-data")
        cls.pictures = os.path.join(cls.scratch, "xdg-pictures")
        cls.work = os.path.join(cls.scratch, "work")
        for folder in (cls.home, cls.work):
            os.makedirs(folder)

    @classmethod
    def tearDownClass(cls):
        os.chmod(cls.bin, 0o755)
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def run_window(self, commands):
        """Runs the installed program with the server on a free port, gives it the commands (a function
        of the client) and quits it; returns its standard output."""
        port = free_port()
        env = {key: value for key, value in os.environ.items() if not key.startswith("XDG_")}
        env.update(HOME=self.home, XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.data,
                   XDG_PICTURES_DIR=self.pictures, TARNOWICK_NO_LAUNCHER="1")
        process = subprocess.Popen([self.program, self.image, "--hidden", "--tcp", str(port)], cwd=self.work,
                                   env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            client = Client(port)
            commands(client)
            client.ok("quit")
            client.close()
            out, err = process.communicate(timeout=TIMEOUT)
        finally:
            if process.poll() is None:
                process.kill()
                process.communicate()
        self.assertEqual(process.returncode, 0, err)
        self.assertNotIn("cannot write", err)
        return out

    def play_and_keep(self, client):
        """Window scale 3 to 2 in the menu's Display tab, a save state, and a screenshot (F12)."""
        client.ok("menu", open=True)
        for nav in ["accept", "down", "left"]:
            client.ok("menu", nav=nav)
        client.ok("menu", open=False)
        self.saved_frame = client.ok("save_state")["frame"]
        client.ok("action", name="screenshot", frames=2)
        client.wait_for(lambda: client.ok("state")["frame"] > self.saved_frame + 10, "frames after the save")

    def find_kept(self, client):
        """The smaller window and the state, back after a restart; one more screenshot."""
        shot = os.path.join(self.work, "ui.png")
        request_id = client.send("screenshot", layer="ui", path=shot)
        reply = client.line()
        self.assertEqual((reply["id"], reply["ok"]), (request_id, True), reply)
        width, height, _ = png_size_and_rows(shot)
        self.assertEqual((width, height), (512, 480))
        os.remove(shot)
        self.assertEqual(client.ok("load_state")["frame"], self.saved_frame)
        client.ok("action", name="screenshot", frames=2)
        client.wait_for(lambda: client.ok("state")["frame"] > self.saved_frame + 10, "frames after the screenshot")

    def test_1_installed_files(self):
        share = os.path.join(self.prefix, "share")
        self.assertTrue(os.access(self.program, os.X_OK))
        self.assertTrue(os.path.isfile(os.path.join(share, "icons", "hicolor", "scalable", "apps", "tarnowick.svg")))
        with open(os.path.join(share, "doc", "tarnowick", "README.md")) as installed, \
                open(os.path.join(ARGS.source, "README.md")) as source:
            self.assertEqual(installed.read(), source.read())
        entry = os.path.join(share, "applications", "tarnowick.desktop")
        checked = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((checked.returncode, checked.stdout), (0, ""), checked.stderr)
        with open(entry) as text:
            keys = dict(line.rstrip("\n").split("=", 1) for line in text if "=" in line)
        self.assertEqual(keys["Exec"], self.program + " %f")
        self.assertEqual(keys["Icon"], "tarnowick")
        self.assertEqual(set(keys["MimeType"].rstrip(";").split(";")), {"application/x-nes-rom", "application/x-fds-disk"})

    def test_2_read_only_folder_keeps_files_in_the_xdg_folders(self):
        os.chmod(self.bin, READ_ONLY)
        before = files_under(self.bin)
        out = self.run_window(self.play_and_keep)
        settings = os.path.join(self.config, "tarnowick")
        saves = os.path.join(self.data, "tarnowick", "saves")
        self.assertIn("[cyc files] settings in %s, saves in %s, screenshots in %s" % (settings, saves, self.pictures),
                      out)
        self.assertEqual(out.count("[cyc files]"), 1)
        with open(os.path.join(settings, "config.ini")) as config:
            self.assertIn("WindowScale=2", config.read().replace(" ", ""))
        self.assertTrue(os.path.isfile(os.path.join(saves, "demo.cycstate")))
        self.assertIn("saved %s/cyc_shot_0000.png" % self.pictures, out)
        self.assertEqual(stat.S_IMODE(os.stat(settings).st_mode), 0o700)
        self.run_window(self.find_kept)
        self.assertEqual(files_under(self.bin), before)
        self.assertEqual(files_under(self.work), set())
        # The picture of the first run is kept: the second takes the next number.
        self.assertEqual(files_under(self.pictures), {"cyc_shot_0000.png", "cyc_shot_0001.png"})

    def test_3_portable_marker_keeps_files_beside_the_program(self):
        os.chmod(self.bin, 0o755)
        with open(os.path.join(self.bin, "portable"), "w"):
            pass
        if os.geteuid() == 0:
            os.chmod(self.bin, READ_ONLY)
        shutil.rmtree(self.config, ignore_errors=True)
        shutil.rmtree(self.data, ignore_errors=True)
        # A picture of an earlier session, with gaps below it: the new ones follow the highest number.
        with open(os.path.join(self.work, "cyc_shot_0041.png"), "wb"):
            pass
        out = self.run_window(self.play_and_keep)
        self.assertIn("[cyc files] settings and saves beside the program in %s" % self.bin, out)
        with open(os.path.join(self.bin, "config.ini")) as config:
            self.assertIn("WindowScale=2", config.read().replace(" ", ""))
        self.assertTrue(os.path.isfile(os.path.join(self.bin, "saves", "demo.cycstate")))
        self.assertIn("saved cyc_shot_0042.png", out)  # the working folder, as ever
        self.run_window(self.find_kept)
        self.assertEqual(files_under(self.work), {"cyc_shot_0041.png", "cyc_shot_0042.png", "cyc_shot_0043.png"})
        self.assertFalse(os.path.exists(self.config))
        self.assertFalse(os.path.exists(self.data))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--roms", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)

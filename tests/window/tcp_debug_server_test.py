#!/usr/bin/env python3
"""The debug server of real window runs, driven over 127.0.0.1 like an automation client would.

Runs under a virtual X display (CTest starts it through xvfb-run with SDL's dummy audio driver and
software renderer). Two programs: the bundled demo for pictures, the menu, save states and hostile
clients; a small controller-port reader with battery RAM for input holds, memory reads, the reset
button and the save file written at quit. Every wait is bounded.
"""
import argparse
import json
import os
import random
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

ARGS = None
TIMEOUT = 10.0

# Once per frame after the vertical blank begins: both controller ports into RAM $10 and $11 and
# battery RAM $6000 and $6001; the reset entry counts resets in $13, copied to $6002.
PORT_READER = bytes([
    0xE6, 0x13,                                                  # C000 INC $13
    0x2C, 0x02, 0x20, 0x10, 0xFB,                                # C002 wait for the vertical blank
    0xA9, 0x01, 0x8D, 0x16, 0x40, 0xA9, 0x00, 0x8D, 0x16, 0x40,  # strobe
    0xA2, 0x08, 0xAD, 0x16, 0x40, 0x4A, 0x26, 0x10, 0xCA, 0xD0, 0xF7,
    0xA2, 0x08, 0xAD, 0x17, 0x40, 0x4A, 0x26, 0x11, 0xCA, 0xD0, 0xF7,
    0xA5, 0x10, 0x8D, 0x00, 0x60, 0xA5, 0x11, 0x8D, 0x01, 0x60,
    0xA5, 0x13, 0x8D, 0x02, 0x60,
    0x4C, 0x02, 0xC0,
])


def port_reader_image():
    prg = bytearray([0xEA]) * 16384
    prg[0:len(PORT_READER)] = PORT_READER
    for vector in range(0x3FFA, 0x4000, 2):
        prg[vector:vector + 2] = bytes([0x00, 0xC0])
    # NES 2.0: NROM with 8 KiB of battery-backed work RAM.
    header = bytes([0x4E, 0x45, 0x53, 0x1A, 1, 1, 0x02, 0x08, 0, 0, 0x70, 0, 0, 0, 0, 0])
    return header + bytes(prg) + bytes(8192)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def png_size_and_rows(path):
    """Width, height and the RGB rows of a PNG written by the program (8-bit RGB, filter 0)."""
    with open(path, "rb") as png:
        data = png.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunk = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = struct.unpack(">II", chunk[:8])
        elif kind == b"IDAT":
            idat += chunk
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = 3 * width + 1
    return width, height, [raw[y * stride + 1:(y + 1) * stride] for y in range(height)]


class Client:
    """One connection speaking the line protocol."""

    def __init__(self, port):
        deadline = time.monotonic() + TIMEOUT
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        self.buffer = b""
        self.next_id = 1

    def close(self):
        self.sock.close()

    def line(self):
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the server closed the connection")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def send(self, cmd, **args):
        request = dict(id=self.next_id, cmd=cmd, **args)
        self.next_id += 1
        self.sock.sendall(json.dumps(request).encode() + b"\n")
        return request["id"]

    def ask(self, cmd, **args):
        request_id = self.send(cmd, **args)
        reply = self.line()
        assert reply["id"] == request_id, (reply, request_id)
        return reply

    def ok(self, cmd, **args):
        reply = self.ask(cmd, **args)
        assert reply["ok"], reply
        return reply

    def wait_for(self, predicate, what):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if predicate():
                return
            time.sleep(0.02)
        raise AssertionError("timed out waiting for " + what)

    def ram(self, address, length=1):
        return bytes.fromhex(self.ok("read_ram", addr=address, len=length)["hex"])


BUSY = {"ok": False, "err": "busy: one client at a time"}


def served_client(port):
    """A client the server serves: one that connects while the server still holds the one before is
    turned away, and tries again."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        client = Client(port)
        client.send("ping")
        reply = client.line()
        if reply != BUSY:
            assert reply["ok"], reply
            return client
        client.close()
        if time.monotonic() > deadline:
            raise AssertionError("the server stayed busy")
        time.sleep(0.05)


class WindowRun:
    """The program in a window with the server on a free port; standard output is collected."""

    def __init__(self, image, workdir, extra=()):
        self.port = free_port()
        self.config = os.path.join(workdir, "config.ini")
        command = [ARGS.binary, image, "--tcp", str(self.port), "--config", self.config, *extra]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        cwd=workdir)
        self.client = Client(self.port)

    def finish(self):
        """Quits through the server; returns exit code, standard output and standard error."""
        self.client.ok("quit")
        self.client.close()
        out, err = self.process.communicate(timeout=TIMEOUT)
        return self.process.returncode, out, err

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()


class DemoWindow(unittest.TestCase):
    """The bundled demo: pictures, the menu, video modes, save states, the ring, hostile clients."""

    @classmethod
    def setUpClass(cls):
        cls.workdir = tempfile.mkdtemp(prefix="tarnowick-tcp-")
        cls.image = os.path.join(cls.workdir, "tcp-demo-%d.nes" % os.getpid())
        shutil.copy(os.path.join(ARGS.roms, "tarnowick_demo.nes"), cls.image)
        cls.window = WindowRun(cls.image, cls.workdir)
        cls.c = cls.window.client

    @classmethod
    def tearDownClass(cls):
        cls.window.kill()
        game = os.path.join(os.path.dirname(ARGS.binary), "saves", os.path.splitext(os.path.basename(cls.image))[0])
        for slot_file in [game + ".cycstate", game + ".cycslot"]:
            if os.path.exists(slot_file):
                os.remove(slot_file)
        shutil.rmtree(cls.workdir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.workdir, name)

    def frame(self):
        return self.c.ok("ping")["frame"]

    def test_1_ping_state_help_and_errors(self):
        first = self.frame()
        self.c.wait_for(lambda: self.frame() > first + 3, "frames to run")
        self.c.sock.sendall(b"ping\r\n")  # bare name, no JSON: id 0
        self.assertEqual(self.c.line()["id"], 0)
        state = self.c.ok("state")
        self.assertFalse(state["menu_open"])
        self.assertEqual((state["fds"], state["side"], state["sides"], state["hle"]), (False, -1, 0, ""))
        self.assertEqual(state["picture"], [256, 240])
        self.assertEqual(state["disk_binding"], "D / LB")
        names = [c["name"] for c in self.c.ok("help")["commands"]]
        self.assertEqual(names[:3], ["ping", "zapper", "state"])
        self.assertEqual(names[-2:], ["reset", "help"])
        for cmd, args, err in [
            ("nonsense", {}, "unknown command (try help)"),
            ("read_ram", {"addr": 65535, "len": 2}, "read_ram: addr, len (<= 4096)"),
            ("read_ram", {"addr": 0, "len": 4097}, "read_ram: addr, len (<= 4096)"),
            ("read_ram", {"addr": "0x7FFFFFFFFFFFFFFF", "len": 4096}, "read_ram: addr, len (<= 4096)"),
            ("action", {"name": "a", "player": 3}, "action: a shortcut (disk, menu, fast_forward, screenshot, "
                                                   "fullscreen) or a button (a ... right)"),
            ("key", {"name": "NoSuchKey"}, "key: name must be an SDL key name (\"D\", \"Return\", \"Escape\", \"F1\")"),
            ("disk", {"do": "eject"}, "disk: not a disk program"),
            ("disk", {}, "disk: not a disk program"),
            ("hle", {"axis": "warp", "value": "on"}, "hle: unknown axis"),
            ("hle", {"axis": "fast-load"}, "hle: axis (auto-swap, fast-load, ...) and value (on, off, default)"),
            ("zapper", {"x": 5}, "no Zapper attached"),
            ("video", {"mode": "wide"}, "video: mode is stock, 16:9, 21:9, 32:9 or fit"),
            ("window_size", {"w": 10, "h": 10}, "window_size: w, h"),
            ("screenshot", {}, "screenshot: path"),
            ("screenshot", {"layer": "both", "path": "x.png"},
             "screenshot: layer is picture (the game alone) or ui (what the window presents)"),
            ("screenshot", {"path": "/dev/null"}, "/dev/null is not a regular file"),
            ("ring_dump", {}, "ring_dump: path [first, last]"),
            ("menu", {"nav": "sideways"}, "menu: nav is toggle, back, up, down, left, right or accept"),
        ]:
            reply = self.c.ask(cmd, **args)
            self.assertFalse(reply["ok"], (cmd, args))
            self.assertEqual(reply["err"], err, (cmd, args))
        # What a client writes never replaces a file the run reads, keeps or writes otherwise.
        with open(self.image, "rb") as image:
            image_bytes = image.read()
        for cmd, args, role in [("screenshot", {"path": self.image}, "the image"),
                                ("screenshot", {"layer": "ui", "path": self.image}, "the image"),
                                ("ring_dump", {"path": self.image}, "the image"),
                                ("write_input", {"path": self.image}, "the image"),
                                ("save_state", {"path": self.window.config}, "the settings file")]:
            reply = self.c.ask(cmd, **args)
            self.assertFalse(reply["ok"], (cmd, args))
            self.assertEqual(reply["err"], "%s is the same file as %s" % (args["path"], role), (cmd, args))
        with open(self.image, "rb") as image:
            self.assertEqual(image.read(), image_bytes)
        self.assertEqual(self.c.ram(0x8000, 4).hex().upper(), "78D8A240")
        self.c.sock.sendall(b'{"id":9,"cmd":"read_ram","addr":"0x8000","len":"4"}\n')  # quoted numbers
        self.assertEqual(self.c.line()["hex"], "78D8A240")

    def test_2_screenshots_of_both_layers_and_video_modes(self):
        picture = self.c.ok("screenshot", path=self.path("picture.png"))
        self.assertEqual(picture["size"], [256, 240])
        width, height, _ = png_size_and_rows(self.path("picture.png"))
        self.assertEqual((width, height), (256, 240))
        self.c.ok("menu", open=True)
        for nav in ["down", "down", "accept", "down", "left"]:  # Audio, Volume, one step down
            self.assertTrue(self.c.ok("menu", nav=nav)["open"])
        request_id = self.c.send("screenshot", layer="ui", path=self.path("menu.png"))
        reply = self.c.line()  # answered after the next presentation
        self.assertEqual((reply["id"], reply["ok"]), (request_id, True), reply)
        width, height, rows = png_size_and_rows(self.path("menu.png"))
        self.assertEqual(reply["size"], [width, height])
        self.assertEqual((width, height), (768, 720))
        # The game is dimmed around the menu: the demo's blue sky at (40, 40) is no longer full blue.
        _, _, picture_rows = png_size_and_rows(self.path("picture.png"))
        sky = picture_rows[13][13 * 3 + 2]
        self.assertLess(rows[40][40 * 3 + 2], sky * 0.7)
        with open(self.window.config) as config:
            self.assertIn("Volume=95", config.read().replace(" ", ""))  # "Saved": written at once
        self.c.ok("menu", nav="back")
        self.assertFalse(self.c.ok("menu", nav="back")["open"])
        wide = self.c.ok("video", mode="16x9")
        self.assertEqual((wide["mode"], wide["width"]), ("16:9", 256))  # in effect after the next presentation
        self.c.wait_for(lambda: self.c.ok("video")["width"] == 426, "the 16:9 width")
        self.assertEqual(self.c.ok("video")["native_x0"], 85)
        self.assertEqual(self.c.ok("screenshot", path=self.path("wide.png"))["size"], [426, 240])
        self.c.ok("video", mode="stock")
        self.c.wait_for(lambda: self.c.ok("video")["width"] == 256, "the stock width")
        # The demo's world was composed beside the picture (the WideCompose setting is on by default).
        self.assertGreater(self.c.ok("mod_stats")["composed"], 0)

    def test_3_save_state_then_load_state(self):
        state_path = self.path("round.cycstate")
        self.c.ok("menu", open=True)  # paused: no frame runs between the commands
        saved_frame = self.c.ok("save_state", path=state_path)["frame"]
        saved_ram = self.c.ram(0, 2048)
        self.c.ok("menu", open=False)
        self.c.wait_for(lambda: self.frame() > saved_frame + 20, "frames after the save")
        self.c.ok("menu", open=True)
        self.assertNotEqual(self.c.ram(0, 2048), saved_ram)
        self.assertEqual(self.c.ok("load_state", path=state_path)["frame"], saved_frame)
        self.assertEqual(self.c.ram(0, 2048), saved_ram)
        self.assertEqual(self.frame(), saved_frame)
        self.assertFalse(self.c.ask("load_state", path=self.path("missing.cycstate"))["ok"])
        self.assertEqual(self.c.ask("save_state", path="/dev/null")["ok"], False)
        # The menu's own slot shows its toast.
        self.c.ok("menu", open=False)
        self.c.ok("menu", open=True)
        for nav in ["down", "down", "down", "accept", "down", "down"]:  # System, Save state
            self.c.ok("menu", nav=nav)
        self.c.ok("menu", nav="accept")
        shown = lambda: self.c.ok("state")["toast"]  # the window's copy, taken once per pass
        self.c.wait_for(lambda: shown()["visible"], "the toast")
        self.assertEqual(shown()["title"], "STATE SAVED")
        self.c.ok("menu", open=False)

    def test_3b_rewind_and_the_recorded_input(self):
        self.c.ok("menu", open=True)  # paused: the frame and RAM stay put between the commands
        mark = self.frame()
        mark_ram = self.c.ram(0, 2048)
        self.c.ok("menu", open=False)
        self.c.wait_for(lambda: self.frame() > mark + 30, "frames after the mark")
        self.c.ok("menu", open=True)
        self.assertNotEqual(self.c.ram(0, 2048), mark_ram)
        self.assertEqual(self.c.ok("rewind", frames=self.frame() - mark)["frame"], mark)
        self.assertEqual(self.c.ram(0, 2048), mark_ram)
        for args, err in [({"frames": 0}, "rewind: frames (1 or more)"),
                          ({"frames": 10 ** 9}, "rewind: no history that far back")]:
            reply = self.c.ask("rewind", **args)
            self.assertEqual((reply["ok"], reply["err"]), (False, err))
        recorded = self.path("session.input")
        self.assertEqual(self.c.ok("write_input", path=recorded)["path"], recorded)
        with open(recorded) as script:
            self.assertTrue(script.readline().startswith("# input recorded by the game window"))
        self.assertEqual(self.c.ask("write_input")["err"], "write_input: path")
        self.c.ok("menu", open=False)
        # Holding the shortcut steps back two frames a pass; letting go plays on from there.
        rewound_to = self.frame()
        self.c.wait_for(lambda: self.frame() > rewound_to + 40, "history to step back through")
        held_at = self.frame()
        self.c.ok("action", name="rewind", frames=30)
        self.c.wait_for(lambda: self.frame() < held_at - 20, "the hold to step back")
        self.c.wait_for(lambda: self.frame() > held_at, "play to go on after the hold")

    def test_3c_pause_and_frame_advance(self):
        self.c.ok("action", name="pause", frames=2)
        self.c.wait_for(lambda: self.c.ok("state")["paused"], "the pause")
        try:
            self.paused_play()
        finally:  # the tests after this one need the game running
            if self.c.ok("state")["paused"]:
                self.c.ok("action", name="pause", frames=2)
        self.c.wait_for(lambda: not self.c.ok("state")["paused"], "play after the pause")

    def paused_play(self):
        paused_at = self.frame()
        time.sleep(0.3)
        self.assertEqual(self.frame(), paused_at)
        # The mark in the top right corner: two bars in the menu's accent colour.
        self.c.send("screenshot", layer="ui", path=self.path("paused.png"))
        self.assertTrue(self.c.line()["ok"])
        width, _, rows = png_size_and_rows(self.path("paused.png"))
        accent = [x for x in range(width - 120, width) if tuple(rows[25][3 * x:3 * x + 3]) == (255, 209, 89)]
        self.assertTrue(accent, "no pause mark")
        for step in (1, 2):
            self.c.ok("action", name="frame_advance", frames=2)
            self.c.wait_for(lambda: self.frame() == paused_at + step, "frame advance %d" % step)
            # A hold sent while one is still on lengthens it: the key is let go before the next press.
            time.sleep(0.3)
        self.assertEqual(self.frame(), paused_at + 2)

    def test_4_ring_dump(self):
        self.c.ok("video", mode="21:9")  # a width change is a ring event
        self.c.wait_for(lambda: self.c.ok("video")["width"] == 560, "the 21:9 width")
        self.c.ok("ring_dump", path=self.path("ring.txt"))
        with open(self.path("ring.txt")) as ring:
            self.assertIn("video", ring.read())
        self.c.ok("video", mode="stock")

    def test_5_hostile_clients(self):
        # A second client while one is served: one line that says so, then the connection ends.
        second = socket.create_connection(("127.0.0.1", self.window.port), timeout=TIMEOUT)
        received = b""
        while chunk := second.recv(4096):
            received += chunk
        second.close()
        self.assertEqual(json.loads(received), BUSY)
        self.assertTrue(self.c.ok("ping")["ok"])
        # A 10,000-character line: an error with its id, nothing run, the connection still serves.
        self.c.sock.sendall(b'{"id":77,"cmd":"quit","pad":"' + b"x" * 10000 + b'"}\n')
        reply = self.c.line()
        self.assertEqual((reply["id"], reply["ok"]), (77, False))
        self.assertIn("too long", reply["err"])
        self.frame()
        # Binary garbage: at most error replies, then the same connection still answers.
        garbage = bytes(random.Random(19).randrange(256) for _ in range(20000)).replace(b"G", b"g")
        self.c.sock.sendall(garbage + b"\n")
        self.c.sock.sendall(b'{"id":4242,"cmd":"ping"}\n')
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            try:
                if self.c.line().get("id") == 4242:
                    break
            except ValueError:
                pass
        else:
            self.fail("no answer after the garbage")
        self.c.close()
        # HTTP requests close the connection without running anything (here: quit).
        for request in [b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                        b'POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 15\r\n\r\n{"cmd":"quit"}\n']:
            web = Client(self.window.port)
            web.sock.sendall(request)
            self.assertEqual(web.sock.recv(100), b"")
            web.close()
        # Clients that vanish while their replies are sent.
        for _ in range(5):
            gone = Client(self.window.port)
            gone.sock.sendall(b'{"cmd":"read_ram","len":4096}\n' * 50 + b"help\n" * 50)
            gone.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            gone.close()
        # A client that never reads: dropped once its unread replies pile up; the game runs on.
        reader = served_client(self.window.port)
        before = reader.ok("ping")["frame"]
        reader.close()
        mute = socket.socket()
        mute.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        mute.connect(("127.0.0.1", self.window.port))
        mute.sendall(b'{"cmd":"read_ram","len":4096}\n' * 1500)
        self.window.client = self.__class__.c = served_client(self.window.port)  # once the mute one is dropped
        self.assertGreater(self.frame(), before)
        mute.close()
        self.assertIsNone(self.window.process.poll())

    def test_6_quit(self):
        code, out, err = self.window.finish()
        self.assertEqual(code, 0, err)
        self.assertIn("[cyc tcp] listening on 127.0.0.1:%d" % self.window.port, out)
        self.assertIn("client dropped: an HTTP request", out)
        self.assertIn("client dropped: it does not read its replies", out)
        self.assertIn("STATE SAVED", out)


class RunAheadWindow(unittest.TestCase):
    """A window presenting two frames ahead runs and reports what that cost."""

    def test_run_ahead_reports_its_cost(self):
        workdir = tempfile.mkdtemp(prefix="tarnowick-tcp-")
        try:
            image = os.path.join(workdir, "ahead-demo.nes")
            shutil.copy(os.path.join(ARGS.roms, "tarnowick_demo.nes"), image)
            run = WindowRun(image, workdir, ["--run-ahead", "2"])
            try:
                run.client.wait_for(lambda: run.client.ok("ping")["frame"] > 30, "frames to run")
                shot = os.path.join(workdir, "ahead.png")
                run.client.ok("screenshot", layer="ui", path=shot)
                width, height, _ = png_size_and_rows(shot)
                self.assertEqual((width, height), (768, 720))
                code, out, err = run.finish()
            finally:
                run.kill()
            self.assertEqual(code, 0, err)
            self.assertRegex(out, r"run-ahead: 2 frames, [1-9][0-9]* pictures, [0-9.]+ ms each")
        finally:
            shutil.rmtree(workdir, ignore_errors=True)


class DiskWindow(unittest.TestCase):
    """Our test disk: the drive in the state report, the disk actions, the disk toast, the HLE options."""

    def test_drive_actions_and_options(self):
        workdir = tempfile.mkdtemp(prefix="tarnowick-tcp-")
        try:
            image = os.path.join(workdir, "disk.fds")
            shutil.copy(os.path.join(ARGS.roms, "fds_test_disk.fds"), image)
            run = WindowRun(image, workdir, ["--fds-bios", os.path.join(ARGS.roms, "fds_test_bios.rom"),
                                             "--save-file", os.path.join(workdir, "disk.fdssave")])
            c = run.client
            side = lambda: c.ok("state")["side"]
            try:
                state = c.ok("state")
                self.assertEqual((state["fds"], state["side"], state["sides"], state["hle"]), (True, 0, 2, "HLE OFF"))
                c.ok("disk", do="eject")
                self.assertEqual(side(), -1)
                for args, err in [({"do": "eject"}, "disk: refused (see the drive state)"),
                                  ({"do": "insert"}, "disk: refused (see the drive state)"),
                                  ({"do": "insert", "side": 2}, "disk: refused (see the drive state)"),
                                  ({"do": "choose", "side": -1}, "disk: refused (see the drive state)"),
                                  ({"do": "spin"}, "disk: do is press, choose, eject or insert")]:
                    reply = c.ask("disk", **args)
                    self.assertEqual((reply["ok"], reply["err"]), (False, err), args)
                c.ok("disk", do="insert", side=1)
                self.assertEqual(side(), 1)
                # A chosen side goes in 30 frames after the eject, every frame's disk work running
                # without an input script; the toast shows the swap meanwhile.
                c.ok("disk", do="choose", side=0)
                self.assertEqual(side(), -1)
                c.wait_for(lambda: c.ok("state")["toast"]["title"] == "SWAPPING TO DISK 1 SIDE A", "the swap toast")
                c.wait_for(lambda: side() == 0, "the chosen side to go in")
                c.ok("disk")  # a press while the drive is shown: the next side
                c.wait_for(lambda: side() == 1, "the press to swap in side B")
                self.assertEqual(c.ok("hle", axis="fast-load", value="on")["hle"], "HLE FAST")
                self.assertEqual(c.ok("hle", axis="auto_swap", value="on")["hle"], "HLE SWAP FAST")
                self.assertEqual(c.ok("state")["hle"], "HLE SWAP FAST")
                self.assertEqual(c.ok("hle", axis="auto-swap", value="default")["hle"], "HLE FAST")
                with open(run.config) as config:
                    stored = config.read().replace(" ", "")
                self.assertIn("FastLoad=on", stored)
                self.assertIn("AutoSwap=default", stored)
                code, out, err = run.finish()
            finally:
                run.kill()
            self.assertEqual(code, 0, err)
            for line in ["eject side 0\n", "insert side 1\n", "disk action: swap (side -1, target 0)",
                         "insert side 0 (disk action)", "disk action: swap (side -1, target 1)"]:
                self.assertIn(line, out)
        finally:
            shutil.rmtree(workdir, ignore_errors=True)


class PortReaderWindow(unittest.TestCase):
    """Input holds reach the controller ports; reset; the battery save is written at quit."""

    def test_holds_reset_and_saves(self):
        workdir = tempfile.mkdtemp(prefix="tarnowick-tcp-")
        try:
            image = os.path.join(workdir, "port-reader.nes")
            save = os.path.join(workdir, "port-reader.sav")
            with open(image, "wb") as out:
                out.write(port_reader_image())
            run = WindowRun(image, workdir, ["--save-file", save])
            c = run.client
            try:
                ports = lambda: c.ram(0x10, 2)
                c.ok("key", name="Z", frames=20)  # player 1's A on the keyboard
                c.wait_for(lambda: ports()[0] == 0x80, "key Z on port 1")
                c.wait_for(lambda: ports() == b"\0\0", "the key hold to end")
                c.ok("key", name="G", frames=20)  # player 2's A on the keyboard
                c.wait_for(lambda: ports()[1] == 0x80, "key G on port 2")
                c.wait_for(lambda: ports() == b"\0\0", "the key hold to end")
                c.ok("action", name="b", player=2, frames=20)
                c.wait_for(lambda: ports()[1] == 0x40, "action b of player 2 on port 2")
                c.wait_for(lambda: ports() == b"\0\0", "the action hold to end")
                c.ok("pad", buttons="a+start", frames=20)  # the virtual controller goes to a player
                c.wait_for(lambda: 0x90 in ports(), "virtual a+start on a port")
                c.wait_for(lambda: ports() == b"\0\0", "the pad hold to end")
                self.assertFalse(c.ask("pad", buttons="a+leftx-")["ok"])
                resets = (c.ram(0x13)[0] + 1) & 0xFF  # power-on RAM is not cleared: count from there
                c.ok("reset")
                c.wait_for(lambda: c.ram(0x13)[0] == resets, "the reset entry to run again")
                state = c.ok("state")
                self.assertTrue(any(pad["guid"] for pad in state["pads"]))
                code, out, err = run.finish()
            finally:
                run.kill()
            self.assertEqual(code, 0, err)
            self.assertIn("[cyc input] virtual controller attached", out)
            with open(save, "rb") as battery:
                self.assertEqual(battery.read(3)[2], resets)  # written at quit, as the game left it
        finally:
            shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--roms", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)

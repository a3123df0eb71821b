#!/usr/bin/env python3
"""The session log and crash handler of a program with diagnostics switched on: heartbeat lines,
the exit line, a crash line and a core file beside the log, and no fallback folder when the chosen
one cannot be used."""
import glob
import os
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

PROBE, DEMO = sys.argv[1], sys.argv[2]


def run_probe(folder, *args, timeout=120):
    env = dict(os.environ, TARNOWICK_DIAGNOSTICS_DIR=folder)
    return subprocess.run([PROBE, *args], env=env, capture_output=True, text=True, timeout=timeout)


def session_log(folder):
    logs = glob.glob(os.path.join(folder, "tarnowick-*.log"))
    assert len(logs) == 1, logs
    with open(logs[0], encoding="utf-8") as f:
        return logs[0], f.read()


class SessionLog(unittest.TestCase):
    def test_heartbeat_and_exit_lines(self):
        with tempfile.TemporaryDirectory() as folder:
            result = run_probe(folder, DEMO, "--frames", "601")
            self.assertEqual(result.returncode, 0, result.stderr)
            _, text = session_log(folder)
            beats = [line for line in text.splitlines() if "heartbeat" in line]
            self.assertEqual([b.split()[2] for b in beats], ["frame=1", "frame=300", "frame=600"])
            self.assertIn("[diagnostics] session version=development revision=unknown pointer_bits=64", text)
            self.assertIn("[diagnostics] starting selected mod plugins", text)
            self.assertIn("[diagnostics] game presentation ready", text)
            self.assertIn("[diagnostics] exit code=0 frame=601", text)
            self.assertIn("[diagnostics] diagnostics stopped frame=601", text)
            # Standard output went to a pipe, so it stayed there.
            self.assertIn("mode=", result.stdout)

    def test_crash_leaves_a_crash_line_and_a_core_file(self):
        with tempfile.TemporaryDirectory() as folder:
            result = run_probe(folder, "--crash-after-run", DEMO, "--frames", "5")
            self.assertEqual(result.returncode, -signal.SIGSEGV, result.stderr)
            path, text = session_log(folder)
            self.assertRegex(text, r"\[diagnostics\] CRASH signal=11 address=0x[0-9A-F]{16} thread=\d+ "
                                   r"frame=5 cycles=\d+ pc=[0-9A-F]{4}\n")
            core = path[:-len(".log")] + ".core"
            with open("/proc/sys/kernel/core_pattern") as f:
                pattern = f.read().strip()
            if any(c in pattern for c in "%|/"):
                self.assertIn("core=failed", text)
                return
            self.assertIn("[diagnostics] core=%s error=0" % core, text)
            self.assertGreater(os.path.getsize(core), 0)
            with open(core, "rb") as f:
                self.assertEqual(f.read(4), b"\x7fELF")

    def test_an_unusable_folder_has_no_fallback(self):
        with tempfile.TemporaryDirectory() as parent:
            blocked = os.path.join(parent, "file")
            open(blocked, "w").close()
            result = run_probe(os.path.join(blocked, "logs"), DEMO, "--frames", "2")
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("[diagnostics] Cannot create a session log (errno=", result.stderr)
            self.assertEqual(glob.glob(os.path.join(os.path.dirname(PROBE), "diagnostics", "*.log")), [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])

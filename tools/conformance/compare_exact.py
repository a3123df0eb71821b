#!/usr/bin/env python3
"""Both-ways check of the catch-up: every program runs twice with the same command line, once as is
and once with --exact-steps (every picture-unit half-step and audio-unit cycle runs when the bus
engine reaches it), each writing hash lines (--hash-out). The two hash files must match byte for byte, and so must
what is judged of the runs:

  - every program of the conformance suite (run_conformance.py's table) at the default alignment
    and at every alignment expectations.txt lists for it: the suite's verdict, and AccuracyCoin's
    outcome per test;
  - the same programs at the other NTSC alignments and on the PAL console (--region pal), each for
    at most its first 60 frames: hash lines only;
  - every fixture program the build assembled into <build>/roms (boards, timing, sound, the
    native-code fixtures, the disks with the test BIOS): exit code and standard output.

Each difference is one line; then a summary. The exit status is 0 only when nothing differs.
--self-test plants a difference (the second run also gets --align 2) into two short runs and
exits 0 only when the check reports both the hash and the verdict difference.

Usage: compare_exact.py --binary build/tarnowick --build build [--roms DIR] [--jobs 2] [--only SUBSTRING]
       compare_exact.py --binary build/tarnowick --build build --self-test
"""

import argparse
import collections
import concurrent.futures
import glob
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

import run_conformance as suite

# The two ways of running: a name for the reports and the options each adds.
Side = collections.namedtuple("Side", "name args")
SIDES = (Side("catch-up", ()), Side("exact", ("--exact-steps",)))
SELF_TEST_SIDES = (SIDES[0], Side("exact+align2", ("--exact-steps", "--align", "2")))

# Runs that are judged by their hash lines alone (PAL, and the NTSC alignments a program is not
# judged at) go at most this many frames; the AccuracyCoin harness, which would run on for tens of
# thousands of frames on PAL, runs there as a plain workload.
SHORT_FRAMES = 60
NTSC_ALIGNMENTS = (0, 1, 2, 3)

# Frames a fixture runs: the board fixtures have reported by frame 30, except one by name.
FIXTURE_FRAMES = 40
FIXTURE_RUNS = {
    "board_irem65_h3001.nes": (60, ()),
    "timing_alignment.nes": (100, ()),
    "tarnowick_demo.nes": (120, ()),
    # The reader's fixture decodes a swipe; it samples from frame 6 on.
    "bandai157_barcode.nes": (30, ("--barcode", "4901234567894", "--barcode-frame", "6",
                                   "--barcode-module-cycles", "160")),
    # Asks for side B; the automatic swap puts it in.
    "fds_test_swap.fds": (160, ("--fds-hle", "auto-swap")),
}
# The timing fixture measures the events the alignments move, so it runs at every alignment.
FIXTURE_ALIGNMENTS = {"timing_alignment.nes": (1, 2, 3)}
DISK_SUFFIXES = (".fds", ".qd")
TEST_BIOS = "fds_test_bios.rom"

# Wall-clock figures in the summary lines ("took 0.08 s (unpaced); run 0.62 s") differ from run to run.
WALL_CLOCK = re.compile(r"\b(took|run) \d+(?:\.\d+)? s\b")

PROGRESS_EVERY_S = 10


# What one side's run left to compare: its hash file, a verdict and named details (AccuracyCoin's
# tests; a fixture's standard output).
Evidence = collections.namedtuple("Evidence", "hash_path verdict details")


class Check:
    """One program and command line, run both ways. `run_side(side, workdir)` gives the Evidence."""

    def __init__(self, label, weight, run_side):
        self.label = label
        self.weight = weight
        self.run_side = run_side


# ---- conformance programs ----------------------------------------------------------------------

def conformance_check(options, entry, align, region, short=False):
    """A run of a suite program; a short one compares hash lines only."""
    path = entry[0]
    pal = region == "pal"
    if short:
        judge = "workload" if entry[1] == "acccoin" else entry[1]
        entry = (path, judge, min(entry[2] or SHORT_FRAMES, SHORT_FRAMES)) + tuple(entry[3:])
    label = suite.run_key(path, align) + (" pal" if pal else "") + (" short" if short and not pal else "")

    def run_side(side, workdir):
        hash_path = os.path.join(workdir, "hash.txt")
        more = (("--region", "pal") if pal else ()) + ("--hash-out", hash_path) + side.args
        _, outcome, _, tests, _ = suite.run_rom(options.binary, options.roms, entry, align, workdir, more)
        if short:
            return Evidence(hash_path, "", {})
        return Evidence(hash_path, outcome.text(), {name: t.text() for name, t in tests.items()})

    weight = 4200 if entry[1] == "acccoin" and not short else entry[2]
    return Check(label, weight, run_side)


def conformance_checks(options, expected):
    entries = [e for e in suite.ROMS
               if options.only in e[0] and e[1] != "person" and os.path.exists(os.path.join(options.roms, e[0]))]
    judged = suite.runs_of(entries, expected)
    checks = [conformance_check(options, e, align, "ntsc") for e, align in judged]
    # Every program at every alignment: those it is not judged at, briefly.
    judged_at = {(e[0], 0 if align is None else align) for e, align in judged}
    checks += [conformance_check(options, e, align, "ntsc", short=True)
               for e in entries for align in NTSC_ALIGNMENTS if (e[0], align) not in judged_at]
    checks += [conformance_check(options, e, None, "pal", short=True) for e in entries]
    return checks


# ---- fixtures ----------------------------------------------------------------------------------

def fixture_paths(options):
    """(every program the build assembled, '') or ([], what is missing): the board fixture list's
    names, each of which must be there, and whatever else lies in <build>/roms; disks need the test
    BIOS beside them."""
    rom_dir = os.path.join(options.build, "roms")
    listed = os.path.join(rom_dir, "board_fixtures.list")
    if not os.path.exists(listed):
        return [], "no %s (configure the build and build the fixture targets)" % listed
    paths = set()
    with open(listed) as f:
        for name in (line.split()[0] for line in f if line.strip()):
            path = os.path.join(rom_dir, name + ".nes")
            if not os.path.exists(path):
                return [], "board fixture %s is listed but not built (build board_fixtures)" % path
            paths.add(path)
    for suffix in (".nes",) + DISK_SUFFIXES:
        paths.update(glob.glob(os.path.join(rom_dir, "*" + suffix)))
    bios = os.path.join(rom_dir, TEST_BIOS)
    if any(p.endswith(DISK_SUFFIXES) for p in paths) and not os.path.exists(bios):
        return [], "the disk fixtures need %s (build fds_fixtures)" % bios
    return sorted(paths), ""


def fixture_check(options, path, align):
    name = os.path.basename(path)
    frames, extra = FIXTURE_RUNS.get(name, (FIXTURE_FRAMES, ()))
    if name.endswith(DISK_SUFFIXES):
        extra = ("--fds-bios", os.path.join(os.path.dirname(path), TEST_BIOS)) + extra
    if align is not None:
        extra = ("--align", str(align)) + extra

    def run_side(side, workdir):
        hash_path = os.path.join(workdir, "hash.txt")
        command = [options.binary, path, "--frames", str(frames), *extra, "--hash-out", hash_path, *side.args]
        try:
            result = suite.run_program(command)
        except subprocess.TimeoutExpired:
            return Evidence(hash_path, "hung", {"stdout": ""})
        stdout = WALL_CLOCK.sub(r"\1 (seconds) s", result.stdout)
        return Evidence(hash_path, "exit %d" % result.returncode, {"stdout": stdout})

    return Check(suite.run_key("fixture " + name, align), frames, run_side)


def fixture_checks(options):
    """(checks, '') or ([], what is missing)."""
    paths, missing = fixture_paths(options)
    checks = []
    for path in paths:
        name = os.path.basename(path)
        if options.only in name:
            checks += [fixture_check(options, path, align) for align in (None,) + FIXTURE_ALIGNMENTS.get(name, ())]
    return checks, missing


# ---- comparison --------------------------------------------------------------------------------

def read_lines(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read().decode("ascii", "replace").splitlines()


def hash_line_fields(line):
    """'12 trace=... mem=... PC=...' -> ('12', {'trace': ..., 'mem': ..., ...})."""
    words = line.split()
    return (words[0] if words else "?"), dict(w.split("=", 1) for w in words[1:] if "=" in w)


def hash_difference(sides, files):
    """'' when both hash files hold the same lines, else the first differing frame."""
    lines = [read_lines(p) for p in files]
    for side, text in zip(sides, lines):
        if not text:
            return "no hash lines from the %s run" % side.name
    if lines[0] == lines[1]:
        return ""
    for index, (a, b) in enumerate(zip(*lines)):
        if a != b:
            frame, fields_a = hash_line_fields(a)
            _, fields_b = hash_line_fields(b)
            differing = ["%s=%s/%s" % (k, fields_a.get(k, "-"), fields_b.get(k, "-"))
                         for k in fields_a.keys() | fields_b.keys() if fields_a.get(k) != fields_b.get(k)]
            return "hash lines differ from frame %s (line %d): %s" % (frame, index + 1, " ".join(sorted(differing)))
    return "hash lines: %d from the %s run, %d from the %s run" % (len(lines[0]), sides[0].name, len(lines[1]),
                                                                    sides[1].name)


def first_line_difference(a, b):
    a_lines, b_lines = a.splitlines(), b.splitlines()
    for index in range(max(len(a_lines), len(b_lines))):
        la = a_lines[index] if index < len(a_lines) else "(none)"
        lb = b_lines[index] if index < len(b_lines) else "(none)"
        if la != lb:
            return "line %d %r / %r" % (index + 1, la, lb)
    return ""


def differences(check, sides, evidence):
    """One line per difference between the two runs of a check."""
    a, b = evidence
    names = "%s/%s" % (sides[0].name, sides[1].name)
    found = []
    text = hash_difference(sides, (a.hash_path, b.hash_path))
    if text:
        found.append("%s: %s" % (check.label, text))
    if a.verdict != b.verdict:
        found.append("%s: verdict %s: %s / %s" % (check.label, names, a.verdict, b.verdict))
    for name in sorted(a.details.keys() | b.details.keys()):
        da, db = a.details.get(name, "pass"), b.details.get(name, "pass")
        if da == db:
            continue
        if "\n" in da or "\n" in db:
            found.append("%s: %s differs (%s), %s" % (check.label, name, names, first_line_difference(da, db)))
        else:
            found.append("%s: %s %s: %s / %s" % (check.label, name, names, da, db))
    return found


# ---- runs --------------------------------------------------------------------------------------

class Progress:
    """A line now and then while the runs go on, flushed at once."""

    def __init__(self, total):
        self.total, self.done, self.differing = total, 0, 0
        self.started = self.last = time.monotonic()
        self.lock = threading.Lock()

    def check_done(self, differs):
        with self.lock:
            self.done += 1
            self.differing += 1 if differs else 0
            now = time.monotonic()
            if now - self.last >= PROGRESS_EVERY_S or self.done == self.total:
                self.last = now
                print("compare_exact: %d/%d compared, %d differ, %.0f s" %
                      (self.done, self.total, self.differing, now - self.started), flush=True)


def run_checks(options, checks, sides, workdir):
    """label -> difference lines. Each side's run is a task of its own, the longest first."""
    progress = Progress(len(checks))
    evidence = {}
    results = {}
    lock = threading.Lock()

    def run_one(number, check, side_index):
        side = sides[side_index]
        side_dir = os.path.join(workdir, "%03d_%s" % (number, side.name))
        os.makedirs(side_dir)
        got = check.run_side(side, side_dir)
        with lock:
            evidence.setdefault(number, [None, None])[side_index] = got
            if None in evidence[number]:
                return
            pair = evidence.pop(number)
        results[check.label] = differences(check, sides, pair)
        progress.check_done(bool(results[check.label]))

    order = sorted(enumerate(checks), key=lambda c: -c[1].weight)
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        futures = [pool.submit(run_one, number, check, s) for number, check in order for s in range(len(sides))]
        for future in futures:
            future.result()
    return results


def self_test(options, workdir):
    """The second run also gets --align 2, which moves NMI and the VBL flag reset one PPU clock: a
    timing test must then fail on one side only and both hash files must part."""
    rom = "ppu_vbl_nmi/rom_singles/05-nmi_timing.nes"
    entry = next(e for e in suite.ROMS if e[0] == rom)
    fixture = os.path.join(options.build, "roms", "board_mmc1_serial.nes")
    if not os.path.exists(fixture):
        print("compare_exact: the self-test needs %s (build board_fixtures)" % fixture, file=sys.stderr)
        return 2
    checks = [conformance_check(options, entry, None, "ntsc"), fixture_check(options, fixture, None)]
    results = run_checks(options, checks, SELF_TEST_SIDES, workdir)
    for lines in results.values():
        for line in lines:
            print("  " + line)
    wanted = {checks[0].label: ("hash lines differ", "verdict"), checks[1].label: ("hash lines differ",)}
    missing = ["%s: %s" % (label, what) for label, whats in wanted.items() for what in whats
               if not any(what in line for line in results[label])]
    if missing:
        print("compare_exact self-test: the check missed the planted differences: " + "; ".join(missing))
        return 1
    print("compare_exact self-test: the check reported every planted difference")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=os.path.join(suite.REPO, "build", "tarnowick"))
    parser.add_argument("--roms", default=os.path.join(os.path.dirname(suite.REPO), "shared", "testroms"))
    parser.add_argument("--build", default=os.path.join(suite.REPO, "build"),
                        help="the build folder whose roms/ holds the fixture programs")
    parser.add_argument("--expectations", default=os.path.join(suite.HERE, "expectations.txt"))
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--only", default="", help="check only the programs whose path contains this text")
    parser.add_argument("--self-test", action="store_true", help="plant a difference and see that it is reported")
    options = parser.parse_args()
    if options.jobs < 1:
        print("compare_exact: --jobs must be at least 1", file=sys.stderr)
        return 2
    for needed in (options.binary, options.roms, options.expectations, options.build):
        if not os.path.exists(needed):
            print("compare_exact: missing %s" % needed, file=sys.stderr)
            return 2

    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="tarnowick-exact-") as workdir:
        if options.self_test:
            return self_test(options, workdir)
        fixtures, missing = fixture_checks(options)
        checks = conformance_checks(options, suite.read_expectations(options.expectations)) + fixtures
        if missing or not checks:
            print("compare_exact: %s" % (missing or "no program matches"), file=sys.stderr)
            return 2
        results = run_checks(options, checks, SIDES, workdir)

    found = [line for check in checks for line in results[check.label]]
    for line in found:
        print(line)
    unrun = [e[0] for e in suite.ROMS if e[1] == "person" and options.only in e[0]]
    kinds = collections.Counter("PAL" if c.label.endswith(" pal") else
                                "fixture" if c.label.startswith("fixture ") else "conformance" for c in checks)
    print("compare_exact: %d runs both ways (%d conformance, %d PAL, %d fixture) in %.1f s%s; %d differ, "
          "%d differences" % (len(checks), kinds["conformance"], kinds["PAL"], kinds["fixture"],
                              time.monotonic() - started,
                              "".join(", %s not run (needs a person)" % p for p in unrun),
                              sum(1 for c in checks if results[c.label]), len(found)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())

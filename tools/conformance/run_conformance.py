#!/usr/bin/env python3
"""Hardware conformance suite: runs every public test ROM through the real program headless, judges
each run, and compares the outcomes with expectations.txt beside this script.

A ROM is judged by the $6000 protocol (status, signature and text in the work RAM of the memory
dump), else by the verdict it prints on screen (nametable RAM in the dump, tiles are ASCII codes),
nestest by its result bytes $02/$03 after Start has run its tests, and AccuracyCoin by the --acccoin
harness, one outcome per test. Every ROM runs at the default CPU/PPU alignment; a ROM whose result
depends on the alignment also runs at each alignment that expectations.txt lists for it. The exit
status is 0 only when every outcome is the expected one: a regression fails, and so does a ROM that
starts passing until expectations.txt records it.

Usage: run_conformance.py --binary build/tarnowick [--roms DIR] [--jobs 2] [--only SUBSTRING]
"""

import argparse
import concurrent.futures
import functools
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))

# How each ROM is run: (path under the ROM folder, judge, frame budget[, frames at which the reset
# button is pressed]). Budgets leave room above the frame at which the ROM shows its verdict on a
# correct machine.
#   auto      $6000 protocol when the board has work RAM and the signature is there, else the screen
#   nestest   Start runs the official opcode tests, Select and Start the unofficial ones
#   acccoin   the AccuracyCoin harness, which ends the run by itself
#   reset     as auto; the ROM asks for the console's reset button once its first part has passed,
#             and an input script presses it (RESET lines) well after the ROM has asked
#   person    the ROM asks a person to press buttons; not run
#   workload  nothing to judge; the run must end normally
ROMS = [
    ("accuracycoin/AccuracyCoin.nes", "acccoin", 0),
    ("apu_reset/4015_cleared.nes", "reset", 300, (180,)),
    ("apu_reset/4017_timing.nes", "reset", 300, (180,)),
    ("apu_reset/4017_written.nes", "reset", 450, (180, 330)),
    ("apu_reset/irq_flag_cleared.nes", "reset", 300, (180,)),
    ("apu_reset/len_ctrs_enabled.nes", "reset", 300, (180,)),
    ("apu_reset/works_immediately.nes", "reset", 300, (180,)),
    ("apu_test/apu_test.nes", "auto", 370),
    ("apu_test/rom_singles/1-len_ctr.nes", "auto", 50),
    ("apu_test/rom_singles/2-len_table.nes", "auto", 40),
    ("apu_test/rom_singles/3-irq_flag.nes", "auto", 50),
    ("apu_test/rom_singles/4-jitter.nes", "auto", 50),
    ("apu_test/rom_singles/5-len_timing.nes", "auto", 160),
    ("apu_test/rom_singles/6-irq_flag_timing.nes", "auto", 50),
    ("apu_test/rom_singles/7-dmc_basics.nes", "auto", 50),
    ("apu_test/rom_singles/8-dmc_rates.nes", "auto", 60),
    ("cpu_dummy_reads/cpu_dummy_reads.nes", "auto", 80),
    ("cpu_dummy_writes/cpu_dummy_writes_oam.nes", "auto", 410),
    ("cpu_dummy_writes/cpu_dummy_writes_ppumem.nes", "auto", 300),
    ("cpu_exec_space/test_cpu_exec_space_apu.nes", "auto", 380),
    ("cpu_exec_space/test_cpu_exec_space_ppuio.nes", "auto", 80),
    ("cpu_interrupts_v2/cpu_interrupts.nes", "auto", 870),
    ("cpu_interrupts_v2/rom_singles/1-cli_latency.nes", "auto", 40),
    ("cpu_interrupts_v2/rom_singles/2-nmi_and_brk.nes", "auto", 150),
    ("cpu_interrupts_v2/rom_singles/3-nmi_and_irq.nes", "auto", 170),
    ("cpu_interrupts_v2/rom_singles/4-irq_and_dma.nes", "auto", 110),
    ("cpu_interrupts_v2/rom_singles/5-branch_delays_irq.nes", "auto", 460),
    ("cpu_reset/ram_after_reset.nes", "reset", 300, (180,)),
    ("cpu_reset/registers.nes", "reset", 300, (180,)),
    ("demos/spritecans.nes", "workload", 120),
    ("dmc_dma_during_read4/dma_2007_read.nes", "auto", 120),
    ("dmc_dma_during_read4/dma_2007_write.nes", "auto", 60),
    ("dmc_dma_during_read4/dma_4016_read.nes", "auto", 50),
    ("dmc_dma_during_read4/double_2007_read.nes", "auto", 120),
    ("dmc_dma_during_read4/read_write_2007.nes", "auto", 50),
    ("instr_misc/instr_misc.nes", "auto", 280),
    ("instr_misc/rom_singles/01-abs_x_wrap.nes", "auto", 40),
    ("instr_misc/rom_singles/02-branch_wrap.nes", "auto", 40),
    ("instr_misc/rom_singles/03-dummy_reads.nes", "auto", 90),
    ("instr_misc/rom_singles/04-dummy_reads_apu.nes", "auto", 190),
    ("instr_test-v5/all_instrs.nes", "auto", 2790),
    ("instr_test-v5/official_only.nes", "auto", 2180),
    ("instr_test-v5/rom_singles/01-basics.nes", "auto", 50),
    ("instr_test-v5/rom_singles/02-implied.nes", "auto", 140),
    ("instr_test-v5/rom_singles/03-immediate.nes", "auto", 130),
    ("instr_test-v5/rom_singles/04-zero_page.nes", "auto", 160),
    ("instr_test-v5/rom_singles/05-zp_xy.nes", "auto", 320),
    ("instr_test-v5/rom_singles/06-absolute.nes", "auto", 160),
    ("instr_test-v5/rom_singles/07-abs_xy.nes", "auto", 440),
    ("instr_test-v5/rom_singles/08-ind_x.nes", "auto", 200),
    ("instr_test-v5/rom_singles/09-ind_y.nes", "auto", 190),
    ("instr_test-v5/rom_singles/10-branches.nes", "auto", 80),
    ("instr_test-v5/rom_singles/11-stack.nes", "auto", 220),
    ("instr_test-v5/rom_singles/12-jmp_jsr.nes", "auto", 50),
    ("instr_test-v5/rom_singles/13-rts.nes", "auto", 40),
    ("instr_test-v5/rom_singles/14-rti.nes", "auto", 40),
    ("instr_test-v5/rom_singles/15-brk.nes", "auto", 50),
    ("instr_test-v5/rom_singles/16-special.nes", "auto", 40),
    ("instr_timing/instr_timing.nes", "auto", 1400),
    ("instr_timing/rom_singles/1-instr_timing.nes", "auto", 1190),
    ("instr_timing/rom_singles/2-branch_timing.nes", "auto", 190),
    ("mmc3_test_2/rom_singles/1-clocking.nes", "auto", 50),
    ("mmc3_test_2/rom_singles/2-details.nes", "auto", 60),
    ("mmc3_test_2/rom_singles/3-A12_clocking.nes", "auto", 50),
    ("mmc3_test_2/rom_singles/4-scanline_timing.nes", "auto", 400),
    ("mmc3_test_2/rom_singles/5-MMC3.nes", "auto", 50),
    ("mmc3_test_2/rom_singles/6-MMC3_alt.nes", "auto", 150),
    ("nestest/nestest.nes", "nestest", 150),
    ("oam_read/oam_read.nes", "auto", 60),
    ("oam_stress/oam_stress.nes", "auto", 1990),
    ("ppu_open_bus/ppu_open_bus.nes", "auto", 310),
    ("ppu_read_buffer/test_ppu_read_buffer.nes", "auto", 1500),
    ("ppu_vbl_nmi/ppu_vbl_nmi.nes", "auto", 1800),
    ("ppu_vbl_nmi/rom_singles/01-vbl_basics.nes", "auto", 190),
    ("ppu_vbl_nmi/rom_singles/02-vbl_set_time.nes", "auto", 230),
    ("ppu_vbl_nmi/rom_singles/03-vbl_clear_time.nes", "auto", 220),
    ("ppu_vbl_nmi/rom_singles/04-nmi_control.nes", "auto", 70),
    ("ppu_vbl_nmi/rom_singles/05-nmi_timing.nes", "auto", 280),
    ("ppu_vbl_nmi/rom_singles/06-suppression.nes", "auto", 280),
    ("ppu_vbl_nmi/rom_singles/07-nmi_on_timing.nes", "auto", 250),
    ("ppu_vbl_nmi/rom_singles/08-nmi_off_timing.nes", "auto", 280),
    ("ppu_vbl_nmi/rom_singles/09-even_odd_frames.nes", "auto", 110),
    ("ppu_vbl_nmi/rom_singles/10-even_odd_timing.nes", "auto", 150),
    ("read_joy3/count_errors.nes", "auto", 140),
    ("read_joy3/count_errors_fast.nes", "auto", 140),
    ("read_joy3/test_buttons.nes", "person", 0),
    ("read_joy3/thorough_test.nes", "auto", 170),
    ("sprdma_and_dmc_dma/sprdma_and_dmc_dma.nes", "auto", 190),
    ("sprdma_and_dmc_dma/sprdma_and_dmc_dma_512.nes", "auto", 190),
    ("sprite_overflow_tests/1.Basics.nes", "auto", 40),
    ("sprite_overflow_tests/2.Details.nes", "auto", 50),
    ("sprite_overflow_tests/3.Timing.nes", "auto", 150),
    ("sprite_overflow_tests/4.Obscure.nes", "auto", 50),
    ("sprite_overflow_tests/5.Emulator.nes", "auto", 150),
]

# nestest's menu: Start runs the official opcode tests; Select turns to the unofficial page, whose
# Start runs those. Each press is held a few frames and released.
NESTEST_SCRIPT = """\
30 START
36 -
60 SELECT
66 -
80 START
86 -
"""

ACCCOIN_KEY = "AccuracyCoin/"
CODED_STATUSES = ("fail", "shows")
SUBPROCESS_TIMEOUT_S = 240


class Outcome:
    """What one run showed: status 'pass', 'fail', 'needs-reset', 'needs-person', 'shows' (no
    verdict; the code pins the screen), 'runs' or 'per-test', a code for failures and screens ('' otherwise)
    and a short note for the table."""

    def __init__(self, status, code="", note=""):
        self.status = status
        self.code = str(code)
        self.note = note

    def key(self):
        return (self.status, self.code)

    def text(self):
        return self.status + (" " + self.code if self.code else "")


# ---- memory dump -------------------------------------------------------------------------------

def read_dump(path):
    """Blocks of the memory dump by name: name -> bytearray."""
    blocks = {}
    with open(path) as f:
        for line in f:
            m = re.match(r"^(ram|ciram|oam|palette|chr_ram|wram) ([0-9A-F]{4}):((?: [0-9A-F]{2})*)$", line.rstrip("\n"))
            if not m:
                continue
            block = blocks.setdefault(m.group(1), bytearray())
            offset = int(m.group(2), 16)
            data = bytes.fromhex(m.group(3).replace(" ", ""))
            if len(block) < offset + len(data):
                block.extend(b"\0" * (offset + len(data) - len(block)))
            block[offset:offset + len(data)] = data
    return blocks


def screen_text(ciram, shift=0):
    """The first nametable's 30 rows as text, reading tile t as the character t + shift; tiles
    outside printable ASCII read as blanks."""
    rows = []
    for row in range(30):
        chars = (t + shift for t in ciram[row * 32:row * 32 + 32])
        rows.append("".join(chr(c) if 0x20 <= c < 0x7F else " " for c in chars).rstrip())
    return "\n".join(rows)


def one_line(text, limit=60):
    return " ".join(text.split())[:limit]


def judge_protocol(wram):
    """$6000 status, signature $DE $B0 $61 and text from $6004; None when the protocol is not in use."""
    if len(wram) < 4 or wram[1:4] != b"\xde\xb0\x61":
        return None
    status = wram[0]
    end = wram.find(b"\0", 4)
    text = wram[4:end if end >= 0 else len(wram)].decode("ascii", "replace")
    if status == 0x80:
        return Outcome("fail", "timeout", "still running: " + one_line(text))
    if status == 0x81:
        return Outcome("needs-reset", "", one_line(text))
    if status == 0:
        return Outcome("pass", "", one_line(text))
    return Outcome("fail", status, one_line(text))


def judge_screen_text(text):
    if re.search(r"\bpassed\b", text, re.IGNORECASE):
        return Outcome("pass", "", one_line(text))
    failed = re.search(r"\bfailed\b(?:\W*#?\s*(\d+))?", text, re.IGNORECASE)
    if failed:
        return Outcome("fail", failed.group(1) or "?", one_line(text))
    if re.search(r"\breset\b", text, re.IGNORECASE):
        return Outcome("needs-reset", "", one_line(text))
    return None


# Most ROMs' fonts put each character at its ASCII code; some older ones 32 tiles lower.
FONT_SHIFTS = (0, 0x20)


def judge_screen(ciram):
    """A screen with no verdict (a ROM that only prints measurements, uses a font of its own, or has
    not finished) is pinned by the CRC-32 of its first nametable, so any change shows."""
    for shift in FONT_SHIFTS:
        outcome = judge_screen_text(screen_text(ciram, shift))
        if outcome:
            return outcome
    return Outcome("shows", "%08X" % zlib.crc32(bytes(ciram[:960])), one_line(screen_text(ciram)))


def judge_auto(blocks):
    outcome = judge_protocol(blocks.get("wram", b""))
    return outcome if outcome else judge_screen(blocks.get("ciram", b""))


def judge_nestest(blocks):
    """The menu's test runs leave the code of the last failure in $02 (official opcodes) and $03
    (unofficial) and never clear them, so the run starts from zeroed RAM; the screen must show that
    the unofficial page's "Run all tests" did run."""
    ram = blocks.get("ram", b"\0" * 4)
    text = screen_text(blocks.get("ciram", b""))
    codes = "%02X/%02X" % (ram[2], ram[3])
    if ram[2] or ram[3]:
        return Outcome("fail", codes, "result bytes $02/$03")
    if not re.search(r"\b(OK|Er) Run all tests", text):
        return Outcome("fail", "not-run", "no test run on screen: " + one_line(text))
    return Outcome("pass")


# ---- runs --------------------------------------------------------------------------------------

def run_program(args, timeout=SUBPROCESS_TIMEOUT_S):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=timeout)


def frames_of(stdout):
    m = re.search(r"^mode=\S+ frames=(\d+)", stdout, re.MULTILINE)
    return int(m.group(1)) if m else 0


def run_dumped(binary, rom_path, frames, workdir, name, extra=()):
    dump = os.path.join(workdir, name + ".mem")
    result = run_program([binary, rom_path, "--frames", str(frames), "--mem-frame", str(frames - 1),
                          "--mem-out", dump, *extra])
    if result.returncode != 0 or not os.path.exists(dump):
        return None, Outcome("fail", "exit%d" % result.returncode, one_line(result.stderr))
    return read_dump(dump), None


def run_auto(binary, rom_path, frames, workdir, name, extra=(), judge=judge_auto):
    blocks, failure = run_dumped(binary, rom_path, frames, workdir, name, extra)
    return (failure or judge(blocks)), frames, {}


def write_input_script(workdir, name, text):
    script = os.path.join(workdir, name + ".input")
    with open(script, "w") as f:
        f.write(text)
    return script


def run_nestest(binary, rom_path, frames, workdir, name, extra=()):
    script = write_input_script(workdir, name, NESTEST_SCRIPT)
    return run_auto(binary, rom_path, frames, workdir, name, ("--input", script, "--ram-init", "zeros", *extra),
                    judge_nestest)


def run_reset(binary, rom_path, frames, workdir, name, extra=(), presses=()):
    script = write_input_script(workdir, name, "".join("%d RESET\n" % f for f in presses))
    return run_auto(binary, rom_path, frames, workdir, name, ("--input", script, *extra))


def run_workload(binary, rom_path, frames, workdir, name, extra=()):
    result = run_program([binary, rom_path, "--frames", str(frames), *extra])
    if result.returncode != 0:
        return Outcome("fail", "exit%d" % result.returncode, one_line(result.stderr)), frames, {}
    return Outcome("runs"), frames, {}


ACCCOIN_LINE = re.compile(r"^  \[(FAIL|SKIP|----)\] (.{28,}?) +\$([0-9A-F]{3})=([0-9A-F]{2})(?: \(error (.)\))?$")


def run_acccoin(binary, rom_path, _frames, _workdir, _name, extra=()):
    """The harness ends the run itself; every test that did not pass gets an outcome of its own."""
    result = run_program([binary, rom_path, "--acccoin", *extra])
    score = re.search(r"^AccuracyCoin: \d+/\d+ passed, (\d+) failed, \d+ skipped, (\d+) not run$", result.stdout,
                      re.MULTILINE)
    if not score or result.returncode != (1 if int(score.group(1)) or int(score.group(2)) else 0):
        return Outcome("fail", "exit%d" % result.returncode, one_line(result.stderr)), 0, {}
    if " TIMEOUT" in result.stdout:
        return Outcome("fail", "timeout", score.group(0)), frames_of(result.stdout), {}
    tests = {}
    for line in result.stdout.splitlines():
        m = ACCCOIN_LINE.match(line)
        if m:
            status, name, error = m.group(1), m.group(2).strip(), m.group(5)
            code = error if status == "FAIL" else {"SKIP": "skip", "----": "not-run"}[status]
            tests[ACCCOIN_KEY + name] = Outcome("fail", code, "$%s=%s" % (m.group(3), m.group(4)))
    return Outcome("per-test", "", score.group(0)), frames_of(result.stdout), tests


RUNNERS = {
    "auto": run_auto,
    "reset": run_reset,
    "nestest": run_nestest,
    "acccoin": run_acccoin,
    "workload": run_workload,
}


# A run at an alignment other than the default is keyed "PATH@N", its AccuracyCoin tests
# "AccuracyCoin@N/NAME".
ALIGNED_KEY = re.compile(r"^(.+)@([0-9])$")


def run_key(path, align):
    return path if align is None else "%s@%d" % (path, align)


def acccoin_key(align):
    return ACCCOIN_KEY if align is None else "AccuracyCoin@%d/" % align


def run_rom(binary, roms_dir, entry, align, workdir, more_args=()):
    """One run, with `more_args` added to the command line: (key, Outcome, frames run, AccuracyCoin
    test outcomes, seconds)."""
    path, judge, frames = entry[:3]
    key = run_key(path, align)
    started = time.monotonic()
    if judge == "person":
        return key, Outcome("needs-person", "", "not run"), 0, {}, 0.0
    runner = RUNNERS[judge]
    if judge == "reset":
        runner = functools.partial(run_reset, presses=entry[3])
    rom_path = os.path.join(roms_dir, path)
    name = re.sub(r"[^A-Za-z0-9]+", "_", key)
    extra = (() if align is None else ("--align", str(align))) + tuple(more_args)
    try:
        outcome, frames_run, tests = runner(binary, rom_path, frames, workdir, name, extra)
    except subprocess.TimeoutExpired:
        outcome, frames_run, tests = Outcome("fail", "hung", "no exit in %d s" % SUBPROCESS_TIMEOUT_S), frames, {}
    tests = {acccoin_key(align) + k[len(ACCCOIN_KEY):]: v for k, v in tests.items()}
    return key, outcome, frames_run, tests, time.monotonic() - started


# ---- expectations ------------------------------------------------------------------------------

def read_expectations(path):
    """key -> (Outcome, line number). Lines: KEY STATUS [CODE] [REASON...]; '#' starts a comment line."""
    expected = {}
    with open(path) as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            words = shlex.split(line)
            key, status = words[0], words[1] if len(words) > 1 else ""
            has_code = status in CODED_STATUSES
            code = words[2] if has_code and len(words) > 2 else ""
            reason = " ".join(words[3:] if has_code else words[2:])
            expected[key] = (Outcome(status, code, reason), number)
    return expected


def is_acccoin_test(key):
    return key.startswith("AccuracyCoin/") or key.startswith("AccuracyCoin@")


def suggested_line(key, outcome):
    quoted = shlex.quote(key)
    if is_acccoin_test(key) and outcome.status == "pass":
        return "(no line: the test passes)"
    if outcome.code:
        reason = shlex.quote("REASON: " + outcome.note)
        return "%s %s %s %s" % (quoted, outcome.status, shlex.quote(outcome.code), reason)
    return "%s %s" % (quoted, outcome.status)


def compare(actual, want):
    """'' when as expected, else what differs."""
    if want is None:
        return "NOT IN EXPECTATIONS"
    if want.key() == actual.key():
        return ""
    if want.status == "pass":
        return "REGRESSION (expected pass)"
    if actual.status == "pass":
        return "NOW PASSES (expected %s): record it" % want.text()
    return "CHANGED (expected %s)" % want.text()


def acccoin_differences(tests, expected, prefix):
    """Every AccuracyCoin test must pass unless the expectations list it."""
    keys = {k for k in expected if k.startswith(prefix)} | set(tests)
    differences = []
    for key in sorted(keys):
        actual = tests.get(key, Outcome("pass"))
        want = expected[key][0] if key in expected else Outcome("pass")
        verdict = compare(actual, want)
        if verdict:
            differences.append((key, verdict, actual))
    return differences


# ---- main --------------------------------------------------------------------------------------

def runs_of(entries, expected):
    """(entry, alignment) pairs: every entry at the default alignment (None), then at each alignment
    that the expectations list for it."""
    by_path = {e[0]: e for e in entries}
    runs = [(e, None) for e in entries]
    for key in sorted(expected):
        m = ALIGNED_KEY.match(key)
        if m and m.group(1) in by_path:
            runs.append((by_path[m.group(1)], int(m.group(2))))
    return runs


def run_all(options, runs, workdir):
    """run key -> (Outcome, frames run, AccuracyCoin test outcomes, seconds)."""
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        # The longest runs go first so that the workers finish together.
        order = sorted(runs, key=lambda r: -(20000 if r[0][1] == "acccoin" else r[0][2]))
        futures = [pool.submit(run_rom, options.binary, options.roms, e, align, workdir) for e, align in order]
        for future in concurrent.futures.as_completed(futures):
            key, outcome, frames_run, tests, seconds = future.result()
            results[key] = (outcome, frames_run, tests, seconds)
    return results


def suite_differences(options, expected):
    """ROMs on disk that the table does not name, table entries whose file is gone, expectations for
    ROMs the table does not name and alignments the console does not have."""
    tabled = {e[0] for e in ROMS}
    on_disk = {os.path.relpath(os.path.join(d, f), options.roms)
               for d, _, files in os.walk(options.roms) for f in files if f.endswith(".nes")}
    differences = [(p, "ROM NOT IN THE SUITE'S TABLE", None) for p in sorted(on_disk - tabled)]
    differences += [(p, "ROM FILE MISSING", None) for p in sorted(tabled - on_disk)]
    for key in sorted(expected):
        m = ALIGNED_KEY.match(key)
        path = m.group(1) if m else key
        if m and int(m.group(2)) > 3:
            differences.append((key, "NO SUCH ALIGNMENT (line %d)" % expected[key][1], None))
        elif not is_acccoin_test(key) and path not in tabled:
            differences.append((key, "EXPECTATION FOR NO ROM (line %d)" % expected[key][1], None))
    return differences


def print_table(rows):
    width = max(len(r[0]) for r in rows)
    print("%-*s  %-14s %6s %6s  %s" % (width, "ROM", "outcome", "frames", "sec", "note"))
    for path, outcome, frames_run, seconds, verdict in rows:
        print("%-*s  %-14s %6d %6.1f  %s" % (width, path, outcome.text(), frames_run, seconds, verdict or outcome.note))
    print()


def print_differences(options, differences):
    print()
    print("Differences from %s:" % options.expectations)
    for key, verdict, outcome in differences:
        print("  %s: %s" % (key, verdict))
        if outcome is not None:
            print("      now: %s" % suggested_line(key, outcome))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default=os.path.join(REPO, "build", "tarnowick"))
    parser.add_argument("--roms", default=os.path.join(os.path.dirname(REPO), "shared", "testroms"))
    parser.add_argument("--expectations", default=os.path.join(HERE, "expectations.txt"))
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--only", default="", help="run only the ROMs whose path contains this text")
    options = parser.parse_args()
    for needed in (options.binary, options.roms, options.expectations):
        if not os.path.exists(needed):
            print("conformance: missing %s" % needed, file=sys.stderr)
            return 2

    expected = read_expectations(options.expectations)
    differences = suite_differences(options, expected)
    entries = [e for e in ROMS if options.only in e[0] and os.path.exists(os.path.join(options.roms, e[0]))]
    if not entries:
        print("conformance: no ROM matches", file=sys.stderr)
        return 2
    runs = runs_of(entries, expected)
    started = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="tarnowick-conformance-") as workdir:
        results = run_all(options, runs, workdir)
    elapsed = time.monotonic() - started

    rows, counts, scores = [], {}, []
    for entry, align in runs:
        key = run_key(entry[0], align)
        outcome, frames_run, tests, seconds = results[key]
        verdict = compare(outcome, expected[key][0] if key in expected else None)
        rows.append((key, outcome, frames_run, seconds, verdict))
        if align is None:
            counts[outcome.status] = counts.get(outcome.status, 0) + 1
        if verdict:
            differences.append((key, verdict, outcome))
        if outcome.status == "per-test":
            differences += acccoin_differences(tests, expected, acccoin_key(align))
            scores.append(("" if align is None else "at --align %d: " % align) + outcome.note)

    print_table(rows)
    for score in scores:
        print(score)
    summary = ", ".join("%d %s" % (n, status) for status, n in sorted(counts.items()))
    print("conformance: %d ROMs in %.1f s (%s), %d more runs at other alignments; %d differ from expectations" %
          (len(entries), elapsed, summary, len(runs) - len(entries), len(differences)))
    if differences:
        print_differences(options, differences)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The window's sound against the headless run's, on a steady tone.

The fixture plays one note for as long as it runs. A headless run writes its sound to a WAV file; a
window run under a virtual X display plays it through SDL's disk audio driver, which writes what the
device was given to a file. From the first sample of the tone on, for the first ten seconds, the
window's sound must be the headless run's sound: the pitch of every half-second stretch within 0.1 %
of the headless pitch, and not one sample missing, repeated or put in between (a gap of silence, a
dropped batch or a repeated block all break the sample-by-sample match).

With --report, prints the pitch of every half-second window and the frame pacing of the window run
and exits 0 whatever it measured (for comparing builds by hand).
"""
import argparse
import array
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
RATE = 48000
SECONDS = 10
WINDOW = RATE // 2
TOLERANCE = 0.001
FRAMES = 60 * (SECONDS + 2)  # the device starts a little after the first frame
TIMEOUT = SECONDS + 30


def samples_of_wav(path):
    """The 16-bit mono samples of a WAV file the program wrote."""
    with open(path, "rb") as wav:
        data = wav.read()
    at = 12
    while at + 8 <= len(data):
        kind, length = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        if kind == b"data":
            return samples_of_bytes(data[at + 8:at + 8 + length])
        at += 8 + length + (length & 1)
    raise AssertionError("no data chunk in " + path)


def samples_of_bytes(data):
    samples = array.array("h")
    samples.frombytes(data[:len(data) // 2 * 2])
    if sys.byteorder != "little":
        samples.byteswap()
    return samples


def tone_start(samples):
    """The first sample of the tone: everything before it is the device's silence."""
    for i, sample in enumerate(samples):
        if sample != 0:
            return i
    raise AssertionError("no sound at all")


def pitch(samples):
    """Hz from the rising zero crossings, each placed between its two samples."""
    crossings = []
    for i in range(1, len(samples)):
        before, after = samples[i - 1], samples[i]
        if before < 0 <= after:
            crossings.append(i - 1 + before / (before - after))
    if len(crossings) < 2:
        return 0.0
    return (len(crossings) - 1) * RATE / (crossings[-1] - crossings[0])


def window_pitches(samples, start):
    return [pitch(samples[start + k * WINDOW:start + (k + 1) * WINDOW]) for k in range(2 * SECONDS)]


def first_difference(window, headless):
    """The first sample at which the two streams part, or None."""
    for i in range(min(len(window), len(headless))):
        if window[i] != headless[i]:
            return i
    return None if len(window) >= len(headless) else len(window)


def run_headless(workdir):
    wav = os.path.join(workdir, "headless.wav")
    subprocess.run([ARGS.binary, ARGS.rom, "--frames", str(FRAMES), "--wav-out", wav], check=True,
                   stdout=subprocess.DEVNULL, timeout=TIMEOUT)
    return samples_of_wav(wav)


def run_window(workdir):
    """The disk driver's samples and the window run's standard output."""
    raw = os.path.join(workdir, "window.raw")
    env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=raw, SDL_RENDER_DRIVER="software",
               TARNOWICK_NO_LAUNCHER="1")
    command = [ARGS.binary, ARGS.rom, "--hidden", "--scale", "1", "--exit-after", str(FRAMES), "--config",
               os.path.join(workdir, "config.ini")]
    done = subprocess.run(command, env=env, cwd=workdir, capture_output=True, text=True, timeout=TIMEOUT)
    assert done.returncode == 0, done.stderr
    with open(raw, "rb") as stream:
        return samples_of_bytes(stream.read()), done.stdout


def measure(workdir):
    headless = run_headless(workdir)
    window, out = run_window(workdir)
    h0, w0 = tone_start(headless), tone_start(window)
    length = SECONDS * RATE
    headless_tone, window_tone = headless[h0:h0 + length], window[w0:w0 + length]
    return {
        "headless": window_pitches(headless, h0),
        "window": window_pitches(window, w0),
        "difference": first_difference(window_tone, headless_tone),
        "out": out,
    }


def report(m):
    print("half-second window: headless Hz, window Hz, deviation")
    for k, (h, w) in enumerate(zip(m["headless"], m["window"])):
        print("%5.1f s  %9.3f  %9.3f  %+7.3f %%" % (k / 2, h, w, 100 * (w - h) / h if h else 0))
    d = m["difference"]
    print("streams identical for %d s" % SECONDS if d is None else "streams part at sample %d (%.3f s)" % (d, d / RATE))
    for line in m["out"].splitlines():
        if line.startswith("frame pacing"):
            print(line)


class SteadySound(unittest.TestCase):
    def test_window_sound_is_the_headless_sound(self):
        workdir = tempfile.mkdtemp(prefix="tarnowick-sound-")
        try:
            m = measure(workdir)
        finally:
            shutil.rmtree(workdir, ignore_errors=True)
        for k, (h, w) in enumerate(zip(m["headless"], m["window"])):
            self.assertLess(abs(w - h), TOLERANCE * h, "window %d (from %.1f s): %.3f Hz, headless %.3f Hz" %
                            (k, k / 2, w, h))
        d = m["difference"]
        self.assertIsNone(d, "the window's sound parts from the headless sound at %.3f s" % ((d or 0) / RATE))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--rom", required=True)
    parser.add_argument("--report", action="store_true")
    ARGS, rest = parser.parse_known_args()
    if ARGS.report:
        folder = tempfile.mkdtemp(prefix="tarnowick-sound-")
        try:
            report(measure(folder))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        sys.exit(0)
    unittest.main(argv=[sys.argv[0], "-v"] + rest)

#!/usr/bin/env python3
"""Soak of the window programs: key storms on a private Xvfb display.

Each program (the Linux window, and the Windows build under Wine) runs for a
while under a storm of key events: bursts of taps of SPACE, TAB, the keypad
zoom keys and keys with no action, and held keys that auto-repeat (xdotool
keydown, a pause, keyup). The zoom taps are steered so that the scale stays
within a factor of 3 of the start (1.2 x 0.8 is 0.96, so the steering
works on the log of the scale), so the picture must keep changing as the
knot turns: the window is captured about once a second and a run of equal
captures fails. The resident set is sampled from /proc and must stay flat
(and, for the Linux window, under 40 MB).
At the end the scale is driven to an extreme by 700 taps of one zoom key
(infinity for the Linux program; for the Windows one the floor of zooming
out, 2^-148, where 0.8 and 1.2 times the scale round back to it), keys go
on, and ESC must end the program with status 0.

  shell_soak.py --probe X11_PROBE [--linux ORBIS] [--win32 ORBIS_EXE] --seconds N --seed S
"""
import argparse
import math
import os
import random
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import (TITLE, Failure, Program, capture, check, display_for, find_window,  # noqa: E402
                     press_escape, programs, rgb_hash, rss_kb, run_command)

START_SECONDS = 120

# Taps: weights of each kind in a burst. The "idle" keys have no action.
IDLE_KEYS = ["Left", "Right", "Up", "Down", "a", "z", "1", "F5", "Return", "BackSpace",
             "Home", "Insert", "k", "m", "plus", "minus", "KP_Multiply", "KP_Divide",
             "KP_Enter", "shift", "ctrl"]
HOLD_KEYS = ["space", "space", "Tab", "Left", "a", "KP_Enter"]
MAX_LOG_ZOOM = math.log(3.0)  # the scale stays within 3.3 and 30 (from 10)
EXTREME_TAPS = 700           # about 480 zoom-ins reach infinity, 470 zoom-outs the floor
STUCK_CAPTURES = 6           # this many equal captures in a row (about 6 s) is a stall
EXIT_SECONDS = 180           # a backlog of queued keys is worked off, one per frame
LINUX_RSS_LIMIT_KB = 40 * 1024


class Shell:
    """A running window program and the X requests made on its behalf."""

    def __init__(self, name, command, env, probe, work):
        self.name = name
        self.env = env
        self.probe = probe
        self.work = work
        self.program = Program(command, env, os.path.join(work, f"soak-{name}.stderr"))

    def run(self, *args, **kwargs):
        return run_command(self.env, *args, **kwargs)

    def find_window(self):
        return find_window(self.run, self.program, TITLE, START_SECONDS)

    def capture(self, window):
        return rgb_hash(capture(self.run, self.probe, window, os.path.join(self.work, "soak-capture.rgb")))

    def stop(self):
        self.program.stop()


class Storm:
    def __init__(self, shell, window, rng, rate):
        self.shell = shell
        self.rate = rate
        self.window = window
        self.rng = rng
        self.log_zoom = 0.0
        self.taps = 0
        self.holds = 0
        self.held_seconds = 0.0
        self.captures = []
        self.rss = []

    def tap(self, names, paced=True):
        started = time.monotonic()
        self.shell.run("xdotool", "key", "--window", self.window, "--delay", "0", *names, check=True)
        self.taps += len(names)
        # The program takes one message per frame (a tap is a key-down and a
        # key-up); faster storms only pile up in the queue.
        if paced:
            time.sleep(max(0.0, started + len(names) / self.rate - time.monotonic()))

    def burst(self):
        names = []
        for _ in range(self.rng.randint(20, 120)):
            r = self.rng.random()
            if r < 0.30:
                names.append("space")
            elif r < 0.33:
                names.append("Tab")
            elif r < 0.63:
                # Steer the zoom back towards the start when it has gone far.
                # 1.2 x 0.8 is 0.96, so the balance is kept on the log of the scale.
                up = self.rng.random() < 0.5 - self.log_zoom / (2.0 * MAX_LOG_ZOOM)
                self.log_zoom += math.log(1.2) if up else math.log(0.8)
                names.append("KP_Add" if up else "KP_Subtract")
            else:
                names.append(self.rng.choice(IDLE_KEYS))
        self.tap(names)

    def hold(self):
        key = self.rng.choice(HOLD_KEYS)
        seconds = self.rng.uniform(0.8, 2.5)
        # Held keys go through the server's auto-repeat, to the window under the pointer.
        self.shell.run("xdotool", "mousemove", "400", "240", check=True)
        self.shell.run("xdotool", "keydown", key, check=True)
        try:
            time.sleep(seconds)
        finally:
            self.shell.run("xdotool", "keyup", key)
        self.holds += 1
        self.held_seconds += seconds

    def sample(self, expect_change=True):
        check(self.shell.program.running(),
              f"the program ended during the storm ({self.shell.program.process.returncode})")
        self.captures.append(self.shell.capture(self.window))
        self.rss.append(rss_kb(self.shell.program.pid))
        if expect_change and len(self.captures) >= STUCK_CAPTURES:
            recent = self.captures[-STUCK_CAPTURES:]
            check(len(set(recent)) > 1, f"the picture stood still for {STUCK_CAPTURES} captures")

    def run(self, seconds):
        deadline = time.monotonic() + seconds
        next_sample = 0.0
        while time.monotonic() < deadline:
            if self.rng.random() < 0.8:
                self.burst()
            else:
                self.hold()
            if time.monotonic() >= next_sample:
                self.sample()
                next_sample = time.monotonic() + 1.0


def soak(shell, seconds, seed, extreme, rate):
    rng = random.Random(seed)
    window = shell.find_window()
    storm = Storm(shell, window, rng, rate)
    storm.sample(expect_change=False)
    started = time.monotonic()
    storm.run(seconds)
    storm_seconds = time.monotonic() - started
    distinct = len(set(storm.captures))
    check(distinct >= len(storm.captures) * 0.6,
          f"only {distinct} different pictures in {len(storm.captures)} captures")

    # Memory: the storm's last quarter against its second quarter (start-up
    # and the first light rebuilds have touched their pages by then).
    n = len(storm.rss)
    early = max(storm.rss[n // 4: n // 2] or storm.rss)
    late = max(storm.rss[3 * n // 4:] or storm.rss)
    limit = 2048 if shell.name == "linux" else 8192
    check(late - early <= limit, f"resident memory grew from {early} KB to {late} KB")
    # The Linux window presents without a GL stack and so stays small.
    check(shell.name != "linux" or max(storm.rss) < LINUX_RSS_LIMIT_KB,
          f"resident memory reached {max(storm.rss)} KB")

    # The extreme scale, then more keys: the loop must go on and still obey ESC.
    storm.tap(["KP_Add" if extreme == "inf" else "KP_Subtract"] * EXTREME_TAPS, paced=False)
    storm.tap(["space", "Tab", "KP_Add", "KP_Subtract", "Left"] * 20, paced=False)
    for _ in range(3):
        time.sleep(1.0)
        storm.sample(expect_change=False)
    final_rss = storm.rss[-1]
    press_escape(shell.run, window)
    escaped = time.monotonic()
    status = shell.program.wait_exit(EXIT_SECONDS)
    check(status == 0, f"ESC ended the program with status {status}")
    drained = time.monotonic() - escaped
    return (f"{storm_seconds:.0f} s storm, {storm.taps} taps, {storm.holds} held keys "
            f"({storm.held_seconds:.0f} s of auto-repeat), {len(storm.captures)} captures "
            f"({distinct} different), RSS {min(storm.rss)}..{max(storm.rss)} KB "
            f"(second quarter max {early}, last quarter max {late}, after scale {extreme} "
            f"{final_rss}), exit status 0 {drained:.0f} s after ESC")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--probe", required=True)
    parser.add_argument("--linux")
    parser.add_argument("--win32")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--rate", type=float, default=50, help="taps per second in the bursts")
    parser.add_argument("--work", default="/tmp")
    parser.add_argument("--program-arg", action="append", default=[],
                        help="an argument every window program starts with (may be repeated)")
    args = parser.parse_args()
    extremes = {"linux": "inf", "win32": "2^-148"}
    failures = 0
    for name, command in programs(args):
        shell = None
        try:
            with display_for(name, args.work) as env:
                try:
                    shell = Shell(name, command, env, os.path.abspath(args.probe), args.work)
                    verdict = "ok: " + soak(shell, args.seconds, args.seed, extremes[name], args.rate)
                finally:
                    if shell is not None:
                        shell.stop()
        except (Failure, subprocess.CalledProcessError) as failure:
            verdict = f"FAILED: {failure}"
            failures += 1
        print(f"[{name}] shell soak: {verdict}", flush=True)
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())

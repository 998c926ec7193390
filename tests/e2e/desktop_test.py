#!/usr/bin/env python3
"""End-to-end checks of the window programs as a desktop treats them.

What a user's desktop adds to what orbis_e2e.py drives: pointer motion and
exposure storms that must never hold a key back, Alt+key combinations that
are system keys and change nothing, the frame rate --fps sets, a burst of
keys that at a low --fps must not hold ESC back, the command line's help
and refusals, the Linux window's memory and the libraries it maps (no GL
stack), and the Windows window at a raised DPI. Shares
orbis_e2e.py's program and picture helpers:
  desktop_test.py --render ORBIS_RENDER --probe X11_PROBE [--linux ORBIS]
                  [--win32 ORBIS_EXE] [--work DIR]
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (START_SECONDS, Program, argument_parser, check, display_for,  # noqa: E402
                     find_window, press_escape, programs, restart_wine_session, rss_kb, run_check,
                     scratch_folder, summary)
from orbis_e2e import References, Session, Shell  # noqa: E402

RSS_LIMIT_KB = 40 * 1024
# Libraries of a GL stack: the dispatch libraries, Mesa's drivers and the LLVM they pull in.
GL_LIBRARIES = ("libGL", "libGLX", "libEGL", "libOpenGL", "libgallium", "_dri.so", "libLLVM",
                "libvulkan")
MOTION_EVENTS = 4000
EXPOSE_EVENTS = 2000
PACED_FPS = 50
RATE_SECONDS = 4.0
# At one message a frame the burst's downs and ups (and, on Windows, its
# characters) took 16 s at 2 frames a second; handled as they arrive, ESC
# ends the program in the frame's wait, as soon as ESC alone does (under
# Wine the exit itself takes about 2 s).
BURST_FPS = 2
BURST_KEYS = 10
BURST_MARGIN_SECONDS = 3.0


class Run:
    """One run of a window program with extra arguments, up to its window's first frame."""

    def __init__(self, base, references, *arguments):
        self.shell = Shell(base.name, base.command + list(arguments), base.env, base.probe,
                           base.work)
        self.references = references

    def __enter__(self):
        self.shell.start(self.shell.env)
        self.window = self.shell.find_window()
        self.session = Session(self.shell, self.references, self.window)
        self.session.wait_picture(("", 0))
        return self

    def __exit__(self, *exc):
        self.shell.stop()

    def escape_seconds(self):
        """Sends ESC; the time until the program has ended with status 0."""
        sent = time.monotonic()
        press_escape(self.shell.run, self.window)
        status = self.shell.wait_exit()
        check(status == 0, f"ESC ended the program with status {status}")
        return time.monotonic() - sent


def test_pointer_motion_and_exposure_do_not_hold_keys_back(base, references):
    with Run(base, references) as quiet:
        quiet_seconds = quiet.escape_seconds()
    with Run(base, references) as busy:
        # A fast mouse over the window: moves back and forth inside it.
        moves = []
        for i in range(MOTION_EVENTS):
            moves += ["mousemove", str(100 + i % 600), str(100 + (i * 7) % 300)]
        busy.shell.run("xdotool", *moves, check=True, timeout=120)
        result = busy.shell.run(busy.shell.probe, "expose", busy.window, str(EXPOSE_EVENTS))
        check(result.returncode == 0, f"expose failed: {result.stderr.strip()}")
        busy_seconds = busy.escape_seconds()
    bound = max(2 * quiet_seconds, quiet_seconds + 1.5)
    print(f"  ESC to exit: {quiet_seconds:.2f} s without motion, {busy_seconds:.2f} s after "
          f"{MOTION_EVENTS} moves and {EXPOSE_EVENTS} exposures")
    check(busy_seconds <= bound,
          f"ESC took {busy_seconds:.2f} s after the motion, {quiet_seconds:.2f} s without")


def test_alt_keys_are_system_keys(base, references):
    # Ordered so that no state they would reach as plain keys is the one
    # expected: plain keys would pass through ("add", 0), ("add", 1), ... .
    combos = ["alt+KP_Add", "alt+space", "alt+KP_Subtract"]
    if base.name == "win32":
        combos.remove("alt+space")  # the system menu would open and take the keys that follow
    with Run(base, references) as run:
        run.shell.keys(run.window, *combos, "space")
        run.session.wait_picture(("", 1))
        run.shell.keys(run.window, "space")
        run.session.wait_picture(("", 2))
        # Alt+F4 is the one system key whose default handling shows: it closes
        # the window. Not checked: the window may be gone before the key-ups.
        run.shell.run("xdotool", "key", "--window", run.window, "alt+F4")
        status = run.shell.wait_exit()
        check(status == 0, f"Alt+F4 ended the program with status {status}")


def frame_rate(run, seconds):
    """Frames a second, counted from the frame numbers of the captured pictures.
    Captures come far less than 256 frames apart, so the count never wraps."""
    frames = run.references.frames(("", 0))
    seen = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        before = time.monotonic()
        picture = run.session.picture()
        after = time.monotonic()
        if picture in frames:
            seen.append(((before + after) / 2, frames[picture]))
    check(len(seen) >= 10, f"only {len(seen)} captures showed a frame")
    advanced = sum((b[1] - a[1]) % 256 for a, b in zip(seen, seen[1:]))
    return advanced / (seen[-1][0] - seen[0][0])


def test_fps_paces_the_loop(base, references):
    with Run(base, references, "--fps", str(PACED_FPS)) as run:
        paced = frame_rate(run, RATE_SECONDS)
        run.escape_seconds()
    with Run(base, references) as run:
        free = frame_rate(run, RATE_SECONDS / 2)
        run.escape_seconds()
    print(f"  {paced:.1f} frames a second with --fps {PACED_FPS}, {free:.0f} without")
    check(abs(paced - PACED_FPS) <= 5, f"{paced:.1f} frames a second with --fps {PACED_FPS}")
    check(free > 1.5 * PACED_FPS, f"only {free:.1f} frames a second without --fps")


def test_key_burst_at_low_fps_does_not_hold_escape_back(base, references):
    with Run(base, references, "--fps", str(BURST_FPS)) as quiet:
        quiet_seconds = quiet.escape_seconds()
    with Run(base, references, "--fps", str(BURST_FPS)) as run:
        sent = time.monotonic()
        run.shell.keys(run.window, *["space", "KP_Add"] * (BURST_KEYS // 2))
        press_escape(run.shell.run, run.window)
        status = run.shell.program.wait_exit(round(quiet_seconds + BURST_MARGIN_SECONDS, 1))
        seconds = time.monotonic() - sent
    print(f"  at --fps {BURST_FPS}: ESC alone ended the program in {quiet_seconds:.2f} s, "
          f"{BURST_KEYS} keys then ESC in {seconds:.2f} s")
    check(status == 0, f"ESC ended the program with status {status}")


def dismiss_box(shell, program):
    """The Windows program shows its refusal in a box too: answered with Return."""
    box = find_window(shell.run, program, "Error", START_SECONDS)
    shell.run("xdotool", "key", "--window", box, "Return", check=True)


def test_help_and_bad_options(base, references):
    result = base.run(*base.command, "--help", timeout=START_SECONDS)
    check(result.returncode == 0, f"--help gave status {result.returncode}")
    check(result.stdout.startswith("Usage: orbis "), f"--help printed {result.stdout[:80]!r}")
    # (arguments, the line on stderr)
    cases = [(["--fps", "0"], "orbis: --fps wants a whole number from 1 to 1000, not '0'"),
             (["--fps", "1001"], "orbis: --fps wants a whole number from 1 to 1000, not '1001'"),
             (["--threads", "65"], "orbis: --threads wants a whole number from 1 to 64, not '65'"),
             (["--bad\x1b[2J"], "orbis: unknown option '--bad\\x1b[2J' (see --help)")]
    if base.name == "win32":
        cases = cases[:1]  # each refusal waits for its box: one shows the way
    for arguments, line in cases:
        program = Program(base.command + arguments, base.env,
                          os.path.join(base.work, f"{base.name}-refusal.stderr"))
        try:
            if base.name == "win32":
                dismiss_box(base, program)
            status = program.wait_exit()
            text = program.stderr_text()
        finally:
            program.stop()
        check(status == 2, f"{arguments!r} gave status {status}")
        check(text == line + "\n", f"{arguments!r} gave {text!r}")


def mapped_gl_libraries(pid):
    with open(f"/proc/{pid}/maps") as maps:
        paths = {line.split()[-1] for line in maps if "/" in line}
    return sorted(p for p in paths if any(name in os.path.basename(p) for name in GL_LIBRARIES))


def test_linux_window_maps_no_gl_and_stays_small(base, references):
    with Run(base, references) as run:
        pid = run.shell.program.pid
        # Some frames on, and after a light rebuild that touches every page of both maps.
        run.shell.keys(run.window, "Tab", "space")
        run.session.wait_picture_outside([("", 0)], "new lights in mode 1")
        samples = []
        for _ in range(5):
            run.session.picture()  # frames go on between the samples
            samples.append(rss_kb(pid))
        largest = max(samples)
        libraries = mapped_gl_libraries(pid)
        run.escape_seconds()
    print(f"  resident {largest} KB")
    check(not libraries, f"maps {', '.join(libraries)}")
    check(largest < RSS_LIMIT_KB, f"resident memory {largest} KB, over {RSS_LIMIT_KB} KB")


def set_wine_dpi(shell, dpi):
    """Wine reads its DPI from the registry when its server starts."""
    shell.run("wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
              "REG_DWORD", "/d", str(dpi), "/f", check=True, timeout=START_SECONDS)
    restart_wine_session(shell.env, shell.work)


def test_window_at_raised_dpi(base, references):
    offsets = {}
    try:
        for dpi in (96, 192):
            set_wine_dpi(base, dpi)
            with Run(base, references) as run:
                x, y, width, height, _ = run.shell.geometry(run.window)
                check((width, height) == (800, 450), f"client area {width} x {height} at {dpi} DPI")
                offsets[dpi] = (x, y)
                run.escape_seconds()
    finally:
        set_wine_dpi(base, 96)
    print(f"  client area 800 x 450 at {offsets[96]} (96 DPI) and {offsets[192]} (192 DPI)")
    # The title bar grows with the DPI: the raised setting took effect.
    check(offsets[192][1] > offsets[96][1], f"the client area starts at {offsets}")


TESTS = [test_pointer_motion_and_exposure_do_not_hold_keys_back, test_alt_keys_are_system_keys,
         test_fps_paces_the_loop, test_key_burst_at_low_fps_does_not_hold_escape_back,
         test_help_and_bad_options]
PLATFORM_TESTS = {"linux": [test_linux_window_maps_no_gl_and_stays_small],
                  "win32": [test_window_at_raised_dpi]}


def main():
    args = argument_parser(__doc__).parse_args()
    failures = 0
    with scratch_folder(args.work, "orbis-desktop-") as work:
        references = References(os.path.abspath(args.render), work)
        for name, command in programs(args):
            with display_for(name, work) as env:
                base = Shell(name, command, env, os.path.abspath(args.probe), work)
                for test in PLATFORM_TESTS[name] + TESTS:
                    failures += run_check(name, test, base, references)
    return summary("desktop", failures)


if __name__ == "__main__":
    sys.exit(main())

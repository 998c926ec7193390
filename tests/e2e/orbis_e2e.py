#!/usr/bin/env python3
"""End-to-end checks of the Orbis window programs.

Each program runs on its own Xvfb display and is driven with real X key
events (xdotool). Its window is read back pixel for pixel and compared with
the frames the headless renderer draws for the state the keys should have
led to: every presented picture must equal one of that state's 256 frames.
"""
import os
import signal
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (HEIGHT, MATCH_SECONDS, START_SECONDS, TITLE, WIDTH, Failure, Program,  # noqa: E402
                     WindowWatcher, argument_parser, check, display_for, find_window, frame_hashes,
                     press_escape, programs, rgb_hash, run_check, run_command, scratch_folder,
                     summary, wait_for)
from harness import capture as capture_window  # noqa: E402


class References:
    """Hashes of the RGB pictures of all 256 frames of a state.

    A state is (keys, mode): the zoom keys pressed since the start, as the
    renderer's key list, and the render mode.
    """

    def __init__(self, renderer, work):
        self.renderer = renderer
        self.work = work
        self.cache = {}

    def frames(self, state):
        if state not in self.cache:
            keys, mode = state
            command = [self.renderer, "--mode", str(mode)]
            if keys:
                command += ["--keys", keys]
            self.cache[state] = frame_hashes(command, self.work)
        return self.cache[state]


class Shell:
    """One of the two window programs and how to start it."""

    def __init__(self, name, command, env, probe, work):
        self.name = name
        self.command = command
        self.env = env
        self.probe = probe
        self.work = work
        self.program = None
        self.stopped = 0  # a process the window watcher stopped

    def start(self, env):
        self.program = Program(self.command, env, os.path.join(self.work, f"{self.name}.stderr"))

    def stop(self):
        if self.stopped and self.program.running():
            os.kill(self.stopped, signal.SIGCONT)
        self.stopped = 0
        if self.program is not None:
            self.program.stop()
        self.program = None

    def wait_exit(self):
        return self.program.wait_exit()

    def stderr_text(self):
        return self.program.stderr_text()

    def run(self, *args, **kwargs):
        return run_command(self.env, *args, **kwargs)

    def find_window(self):
        return find_window(self.run, self.program, TITLE, START_SECONDS)

    def geometry(self, window):
        x, y, width, height, window_class = self.run(self.probe, "geometry", window).stdout.split()
        return int(x), int(y), int(width), int(height), window_class

    def capture(self, window):
        rgb = capture_window(self.run, self.probe, window, os.path.join(self.work, "capture.rgb"))
        check(len(rgb) == WIDTH * HEIGHT * 3, f"capture has {len(rgb)} bytes, not 800 x 450 x 3")
        return rgb_hash(rgb)

    def keys(self, window, *names):
        self.run("xdotool", "key", "--window", window, *names, check=True)


class Session:
    """One running program with its window and the pictures it may show."""

    def __init__(self, shell, references, window):
        self.shell = shell
        self.references = references
        self.window = window

    def picture(self):
        check(self.shell.program.running(), "the program ended")
        return self.shell.capture(self.window)

    def wait_picture(self, state):
        """Waits until the window shows one of the frames of the state."""
        frames = self.references.frames(state)
        wait_for(f"a frame of the state {state}", MATCH_SECONDS,
                 lambda: True if self.picture() in frames else None)

    def wait_picture_outside(self, states, what):
        """Waits until several pictures in a row belong to none of the states."""
        excluded = [self.references.frames(state) for state in states]
        run = [0]

        def probe():
            picture = self.picture()
            run[0] = 0 if any(picture in frames for frames in excluded) else run[0] + 1
            return True if run[0] >= 5 else None
        wait_for(what, MATCH_SECONDS, probe)

    def mode_shown(self, keys):
        """The render mode whose frames (with the zoom keys) the window shows, or None."""
        picture = self.picture()
        return next((m for m in range(8) if picture in self.references.frames((keys, m))), None)


def check_window(shell, window):
    x, y, width, height, window_class = shell.geometry(window)
    check((width, height) == (WIDTH, HEIGHT), f"client area is {width} x {height}")
    if shell.name == "linux":
        check((x, y) == (0, 0), f"window at {x},{y}, not at the top-left corner")
        check(window_class == "Pelvar", f"window class is {window_class}")
    else:
        # The Windows frame and title bar sit above and left of the client area.
        check(0 <= x <= 16 and 0 <= y <= 64, f"client area at {x},{y}, far from the corner")


def test_keys_change_the_picture(shell, references):
    shell.start(shell.env)
    window = shell.find_window()
    check_window(shell, window)
    session = Session(shell, references, window)
    session.wait_picture(("", 0))

    zoom = "add,add,subtract"
    # (keys sent, the state they lead to)
    steps = [
        (["space"], ("", 1)),
        (["space"] * 7, ("", 0)),  # the eighth press is back at mode 0
        (["KP_Add", "KP_Add", "KP_Subtract"], (zoom, 0)),
        # Keys with no action ('k' and 'm' share their codes with the keypad
        # plus and minus in SDL), then SPACE to show they were all handled.
        (["k", "m", "Left", "Right", "a", "1", "Return", "space"], (zoom, 1)),
    ]
    for sent, state in steps:
        shell.keys(window, *sent)
        session.wait_picture(state)

    # A held key repeats, and every repeat steps the mode like a new press.
    for m in range(8):
        references.frames((zoom, m))
    shell.run("xdotool", "mousemove", "400", "240", check=True)  # the keys go to the window under it
    shell.run("xdotool", "keydown", "space", check=True)
    seen = [1]
    try:
        def probe():
            mode = session.mode_shown(zoom)
            if mode is not None and mode != seen[-1]:
                seen.append(mode)
            return True if len(seen) >= 4 else None
        wait_for("the press and two repeats of a held SPACE", MATCH_SECONDS, probe)
    finally:
        shell.run("xdotool", "keyup", "space")
    mode = wait_for("the mode to settle", MATCH_SECONDS, lambda: settled_mode(session, zoom))

    # TAB draws new lights; mode 4 shows only the stripes and so no change.
    if mode == 4:
        shell.keys(window, "space")
        mode = 5
        session.wait_picture((zoom, mode))
    shell.keys(window, "Tab")
    session.wait_picture_outside([(zoom, mode)], f"new lights in mode {mode}")
    shell.keys(window, *["space"] * ((4 - mode) % 8))
    session.wait_picture((zoom, 4))
    shell.keys(window, "space")
    session.wait_picture_outside([(zoom, 4), (zoom, 5)], "new lights in mode 5")

    press_escape(shell.run, window)
    status = shell.wait_exit()
    check(status == 0, f"ESC ended the program with status {status}")


def settled_mode(session, keys):
    """The mode once five pictures in a row show it (queued repeats worked off)."""
    modes = [session.mode_shown(keys) for _ in range(5)]
    return modes[0] if modes[0] is not None and modes.count(modes[0]) == 5 else None


def test_startup_keys_and_close_request(shell, references):
    watcher = WindowWatcher(shell.probe, shell.env)
    try:
        shell.start(shell.env)
        window, pid = watcher.next_window()
        shell.stopped = pid
        check(pid == shell.program.pid, f"the window belongs to process {pid}")
    finally:
        watcher.stop()
    # The program is stopped in its start-up, before its first frame.
    check(shell.capture(window) not in references.frames(("", 0)),
          "a frame was shown before the keys were sent")
    shell.keys(window, "space", "space", "KP_Add")
    os.kill(pid, signal.SIGCONT)
    Session(shell, references, window).wait_picture(("add", 2))

    check(shell.run(shell.probe, "close", window).returncode == 0, "close request not sent")
    status = shell.wait_exit()
    check(status == 0, f"a close request ended the program with status {status}")


def test_no_display(shell, references):
    env = {k: v for k, v in shell.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    shell.start(env)
    status = shell.wait_exit()
    text = shell.stderr_text()
    check(status == 1, f"exit status {status} without a display")
    if shell.name == "win32":
        # Wine has its own lines about the missing display; ours names the fix.
        ours = [line for line in text.splitlines() if line.startswith("orbis: ")]
        check(len(ours) == 1 and "xvfb-run" in ours[0], f"not one line of ours with the fix: {text!r}")
    else:
        check(text == "orbis: no display; set DISPLAY or run it under xvfb-run\n",
              f"not the one line that says what is missing: {text!r}")


def imported_dlls(image):
    """The DLL names in a PE32 file's import directory."""
    header = struct.unpack_from("<I", image, 0x3C)[0]
    sections = struct.unpack_from("<H", image, header + 6)[0]
    optional_size = struct.unpack_from("<H", image, header + 20)[0]
    optional = header + 24
    import_rva = struct.unpack_from("<I", image, optional + 104)[0]
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            size, address, _, raw = struct.unpack_from("<IIII", image, table + 40 * i + 8)
            if address <= rva < address + size:
                return rva - address + raw
        raise Failure(f"address {rva:#x} is in no section")

    names = []
    entry = offset(import_rva)
    while struct.unpack_from("<I", image, entry + 12)[0] != 0:
        start = offset(struct.unpack_from("<I", image, entry + 12)[0])
        names.append(image[start:image.index(b"\0", start)].decode().lower())
        entry += 20
    return names


def test_windows_binary(shell, references):
    with open(shell.command[1], "rb") as file:  # wine, the program, its arguments
        image = file.read()
    header = struct.unpack_from("<I", image, 0x3C)[0]
    check(image[header:header + 4] == b"PE\0\0", "not a PE file")
    machine = struct.unpack_from("<H", image, header + 4)[0]
    magic, = struct.unpack_from("<H", image, header + 24)
    subsystem, = struct.unpack_from("<H", image, header + 24 + 68)
    check((machine, magic, subsystem) == (0x14C, 0x10B, 2),
          f"machine {machine:#x}, magic {magic:#x}, subsystem {subsystem}: not a 32-bit GUI program")
    # Linked statically: only DLLs that every Windows has.
    dlls = set(imported_dlls(image))
    extra = dlls - {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "winmm.dll"}
    check(not extra, f"needs {sorted(extra)}")
    # The 1 ms timer resolution for the program's lifetime.
    check("winmm.dll" in dlls and b"timeBeginPeriod\0" in image and b"timeEndPeriod\0" in image,
          "timeBeginPeriod and timeEndPeriod are not imported")
    check(b"<dpiAwareness" in image and b"PerMonitorV2" in image, "no DPI-aware manifest")


TESTS = [test_keys_change_the_picture, test_startup_keys_and_close_request, test_no_display]
WIN32_TESTS = [test_windows_binary]


def main():
    args = argument_parser(__doc__).parse_args()
    failures = 0
    with scratch_folder(args.work, "orbis-e2e-") as work:
        references = References(os.path.abspath(args.render), work)
        for name, command in programs(args):
            with display_for(name, work) as env:
                shell = Shell(name, command, env, os.path.abspath(args.probe), work)
                for test in TESTS + (WIN32_TESTS if name == "win32" else []):
                    failures += run_check(name, test, shell, references, cleanup=shell.stop)
    return summary("end-to-end", failures)


if __name__ == "__main__":
    sys.exit(main())

"""What the end-to-end checks and the soak of the window programs share: a
private X server per program (with a fresh Wine prefix for the Windows one,
its desktop held open), running the programs and the commands that drive
them, waiting with a deadline, finding and capturing the window, the frames
the headless renderer draws for a state, and the verdict line of one check.
"""
import argparse
import contextlib
import hashlib
import os
import select
import shutil
import subprocess
import tempfile
import time

TITLE = "Orbis Lumen Torquet."
WIDTH, HEIGHT = 800, 450
# Generous bounds: the machine may be small and busy, and Wine starts slowly.
START_SECONDS = 90
MATCH_SECONDS = 40
EXIT_SECONDS = 30


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, seconds, probe, pause=0.01):
    """Calls probe() until it returns something other than None."""
    deadline = time.monotonic() + seconds
    while True:
        result = probe()
        if result is not None:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {seconds} s waiting for {what}")
        time.sleep(pause)


def run_command(env, *command, **kwargs):
    """A command that drives or inspects a program (xdotool, the X11 probe,
    wine's tools), run to its end; its output as text."""
    return subprocess.run(list(command), env=env, capture_output=True, text=True, **kwargs)


class Program:
    """One run of a program under test: stdout dropped, stderr kept in a file
    to be read back, its end waited for with a bound, killed if it still runs."""

    def __init__(self, command, env, log_path, cwd=None):
        self.log = open(log_path, "w+b")
        self.process = subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                                        stderr=self.log)

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def stderr_text(self):
        self.log.seek(0)
        return self.log.read().decode("utf-8", errors="replace")

    def wait_exit(self, seconds=EXIT_SECONDS):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {seconds} s")

    def stop(self):
        if self.running():
            self.process.kill()
            self.process.wait()
        self.log.close()


class WindowWatcher:
    """x11-probe watch: reports, and stops, each process that maps a window
    with the program's title. Ready once the constructor returns."""

    def __init__(self, probe, env):
        self.process = subprocess.Popen([probe, "watch", TITLE, str(START_SECONDS)], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.reported = None
        if self.process.stdout.readline().strip() != "ready":
            self.process.kill()
            why = self.process.communicate()[1].strip()
            self.reported = ""
            raise Failure(f"the window watcher did not start: {why or 'no message'}")

    def next_window(self):
        """(window, pid) of the next window mapped."""
        line = self.process.stdout.readline().split()
        check(len(line) == 2, f"the window was not seen: {self.process.stderr.read().strip()}")
        return line[0], int(line[1])

    def stop(self):
        """Ends the watcher; what it reported that nobody read, if anything."""
        if self.reported is None:
            self.process.kill()
            self.reported = self.process.communicate()[0].strip()
        return self.reported


class Xvfb:
    """A private X server; -displayfd lets it pick a free display number."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        check(number, "Xvfb did not start")
        self.display = ":" + number

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


HERE = os.path.dirname(os.path.abspath(__file__))
# The desktop holder of each Wine prefix in use (see wine_desktop.c).
wine_desktops = {}
DESKTOP_TRIES = 3


def prepare_wine(env, work):
    env["WINEPREFIX"] = os.path.join(work, "wineprefix")
    env["WINEDEBUG"] = "-all"
    # No Mono or Gecko installer dialog: nobody is there to answer it.
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    subprocess.run(["wineboot", "-i"], env=env, check=True, capture_output=True, timeout=300)
    wait_wine_server(env)
    start_wine_desktop(env, work)


def wait_wine_server(env):
    """Until the prefix's Wine server has ended, and with it the session."""
    try:
        subprocess.run(["wineserver", "-w"], env=env, capture_output=True, timeout=START_SECONDS)
    except subprocess.TimeoutExpired:
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True)


def start_wine_desktop(env, work):
    """Starts the session's desktop holder; a session whose desktop could not
    be made is ended and started again, a few times at most."""
    program = os.path.join(work, "wine-desktop.exe")
    if not os.path.exists(program):
        subprocess.run(["i686-w64-mingw32-gcc", "-O2", "-o", program,
                        os.path.join(HERE, "wine_desktop.c")], check=True)
    for _ in range(DESKTOP_TRIES):
        holder = subprocess.Popen(["wine", program], env=env, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        said, _, _ = select.select([holder.stdout], [], [], START_SECONDS)
        if said and holder.stdout.readline().strip() == "ready":
            wine_desktops[env["WINEPREFIX"]] = holder
            return
        holder.kill()
        reason = holder.communicate()[1].strip()
        print(f"  the Wine session had no desktop ({reason or 'no reason given'}): started again",
              flush=True)
        subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
        wait_wine_server(env)
    raise Failure(f"no Wine desktop in {DESKTOP_TRIES} sessions")


def stop_wine_desktop(env):
    holder = wine_desktops.pop(env["WINEPREFIX"], None)
    if holder is not None:
        holder.stdin.close()
        try:
            holder.wait(timeout=EXIT_SECONDS)
        except subprocess.TimeoutExpired:
            holder.kill()
            holder.wait()


def restart_wine_session(env, work):
    """A new session, for what Wine reads only when its server starts (the DPI)."""
    stop_wine_desktop(env)
    wait_wine_server(env)
    start_wine_desktop(env, work)


def argument_parser(doc):
    """The options both end-to-end scripts take; doc's first line describes the script."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--render", required=True, help="the orbis-render program")
    parser.add_argument("--probe", required=True, help="the x11-probe program")
    parser.add_argument("--linux", help="the Linux window program")
    parser.add_argument("--win32", help="the Windows program, run under Wine")
    parser.add_argument("--work", help="folder for scratch files (default: a new temporary one)")
    parser.add_argument("--program-arg", action="append", default=[],
                        help="an argument every window program starts with (may be repeated)")
    return parser


def programs(args):
    """(name, command) of the window programs named on the command line."""
    found = []
    if args.linux:
        found.append(("linux", [os.path.abspath(args.linux)] + args.program_arg))
    if args.win32:
        found.append(("win32", ["wine", os.path.abspath(args.win32)] + args.program_arg))
    return found


@contextlib.contextmanager
def display_for(name, wine_work, **variables):
    """The environment of one program on its own X server (and Wine prefix)."""
    server = Xvfb()
    env = dict(os.environ, DISPLAY=server.display, **variables)
    env.pop("WAYLAND_DISPLAY", None)
    try:
        if name == "win32":
            prepare_wine(env, wine_work)
        yield env
    finally:
        if name == "win32":
            stop_wine_desktop(env)
            subprocess.run(["wineserver", "-k"], env=env, capture_output=True)
        server.stop()


@contextlib.contextmanager
def scratch_folder(given, prefix):
    """The folder for scratch files: the one given (kept), or a new temporary one (removed after)."""
    work = os.path.abspath(given or tempfile.mkdtemp(prefix=prefix))
    os.makedirs(work, exist_ok=True)
    try:
        yield work
    finally:
        if not given:
            shutil.rmtree(work, ignore_errors=True)


def summary(what, failures):
    """Prints the closing line of a script's checks; its exit status."""
    print(f"all {what} checks passed" if failures == 0 else f"{failures} check(s) failed")
    return 0 if failures == 0 else 1


def run_check(name, test, *args, cleanup=None):
    """Runs one check and prints its verdict; 1 if it failed, else 0."""
    started = time.monotonic()
    failed = 1
    try:
        test(*args)
        verdict = "ok"
        failed = 0
    except Failure as failure:
        verdict = f"FAILED: {failure}"
    except (OSError, ValueError, subprocess.SubprocessError) as error:
        verdict = f"FAILED: {error!r}"
    finally:
        if cleanup is not None:
            cleanup()
    print(f"[{name}] {test.__name__}: {verdict} ({time.monotonic() - started:.1f} s)", flush=True)
    return failed


def find_window(run, program, title, seconds):
    """The visible window with exactly this title; the program must keep running."""
    def probe():
        check(program.running(),
              f"the program ended early ({program.process.returncode}): {program.stderr_text()}")
        found = run("xdotool", "search", "--onlyvisible", "--name",
                    "^" + title.replace(".", "\\.") + "$").stdout.split()
        return found[0] if found else None
    return wait_for(f"the window {title!r}", seconds, probe)


def press_escape(run, window):
    """ESC to the window. The program may end on the key-down, and then the
    key-up finds no window (BadWindow), so only the key-down is checked."""
    run("xdotool", "keydown", "--window", window, "Escape", check=True)
    run("xdotool", "keyup", "--window", window, "Escape")


def capture(run, probe, window, path):
    """The window's client area as RGB bytes, read back by the X11 probe."""
    result = run(probe, "capture", window, path)
    check(result.returncode == 0, f"capture failed: {result.stderr.strip()}")
    with open(path, "rb") as file:
        return file.read()


def rss_kb(pid):
    """The resident memory of a process, from /proc."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise Failure("no VmRSS")


def bgra_to_rgb(bgra):
    # The fourth byte is not shown, so it takes no part in the comparison.
    rgb = bytearray(len(bgra) // 4 * 3)
    rgb[0::3] = bgra[2::4]
    rgb[1::3] = bgra[1::4]
    rgb[2::3] = bgra[0::4]
    return bytes(rgb)


def rgb_hash(rgb):
    return hashlib.sha256(rgb).digest()


def refusal(renderer, mesh, cwd):
    """The line orbis-render gives for a file it cannot show, without its own prefix."""
    result = subprocess.run([renderer, "--mesh", mesh, "--out", "never.png"], cwd=cwd,
                            capture_output=True, text=True)
    check(result.returncode == 2, f"orbis-render accepted {mesh!r}")
    check(not os.path.exists(os.path.join(cwd, "never.png")), "orbis-render wrote a file")
    return result.stderr.removeprefix("orbis-render: ").rstrip("\n")


def frame_hashes(command, work, cwd=None):
    """The frame number of each hash of the RGB pictures of the 256 frames
    `command` (orbis-render with its options, less --frame and --out) draws."""
    folder = tempfile.mkdtemp(dir=work)
    subprocess.run(command + ["--frame", "all", "--out", os.path.join(folder, "%03d.bgra")],
                   check=True, cwd=cwd)
    hashes = {}
    for frame in range(256):
        with open(os.path.join(folder, f"{frame:03d}.bgra"), "rb") as file:
            hashes.setdefault(rgb_hash(bgra_to_rgb(file.read())), frame)
    shutil.rmtree(folder)
    return hashes

#!/usr/bin/env python3
"""The programs' messages, as a user meets them on a terminal: one table of
cases, each run in an empty folder of its own, with the exact first line it
must give on stderr (then the only line there) or on stdout (then stderr
empty), its exit status, and nothing written into the folder.

  messages_test.py --build LINUX_BUILD_DIR [--tools TOOLS_DIR] [--work DIR]

No display is needed: the window program's cases are the ones that end
before a window would open.
"""
import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile

# Each run ends by itself long before this; a run that does not is a fault.
RUN_SECONDS = 60
DISPLAY_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")

# A closed pipe on stdout: the reader has gone before the program writes.
CLOSED_PIPE = "closed pipe"
# The same with SIGPIPE ignored by the caller, so the write fails with EPIPE.
CLOSED_PIPE_NO_SIGNAL = "closed pipe, SIGPIPE ignored"
FULL_DISK = "/dev/full"
KILLED_BY_SIGPIPE = -signal.SIGPIPE


def cases(busy_port, version):
    """(program, arguments, environment set (None: removed), stdout, stream, first line, status);
    no first line: nothing on that stream."""
    no_display = {name: None for name in DISPLAY_VARIABLES}
    usage_torus = "usage: make-torus OUTPUT.3ds [RINGS SIDES]"
    return [
        # The window program: why there is no window, in one line with the fix.
        ("orbis", [], no_display, None, "stderr",
         "orbis: no display; set DISPLAY or run it under xvfb-run", 1),
        ("orbis", [], dict(no_display, DISPLAY=":4242"), None, "stderr",
         "orbis: cannot open the display ':4242'; check DISPLAY or run it under xvfb-run", 1),
        ("orbis", [], dict(no_display, SDL_VIDEODRIVER="bogus"), None, "stderr",
         "orbis: the video driver 'bogus' shows no window (SDL: bogus not available); "
         "unset SDL_VIDEODRIVER or set it to x11", 1),
        ("orbis", [], dict(no_display, SDL_VIDEODRIVER="dummy"), None, "stderr",
         "orbis: the video driver 'dummy' shows no window; unset SDL_VIDEODRIVER or set it to x11", 1),
        # A refused model, as every other message of the program: with its name first.
        ("orbis", ["../garbage.3ds"], no_display, None, "stderr",
         "orbis: ../garbage.3ds: not a 3DS file (first chunk id 0x6167)", 2),
        # A word from the command line is quoted with its control characters escaped, in every program.
        ("orbis", ["--fps", "1\x1b[2J"], no_display, None, "stderr",
         "orbis: --fps wants a whole number from 1 to 1000, not '1\\x1b[2J'", 2),
        ("orbis-render", ["--mesh", "two\nlines.3ds", "--out", "a.png"], {}, None, "stderr",
         "orbis-render: two\\nlines.3ds: cannot open the file (No such file or directory)", 2),
        ("orbis", ["--help"], {}, FULL_DISK, "stderr",
         "orbis: cannot write to standard output: No space left on device", 1),
        ("orbis", ["--help"], {}, CLOSED_PIPE_NO_SIGNAL, "stderr", None, 1),
        # A reader that has gone ends the run quietly, as `yes | head` ends.
        ("orbis-render", ["--help"], {}, CLOSED_PIPE, "stderr", None, KILLED_BY_SIGPIPE),
        ("orbis-render", ["--bench", "2", "--mode", "all"], {}, CLOSED_PIPE, "stderr", None, KILLED_BY_SIGPIPE),
        ("orbis-render", ["--bench", "2", "--mode", "all"], {}, CLOSED_PIPE_NO_SIGNAL, "stderr", None, 1),
        # The small tools: --help answered, an unknown option refused, no file named after either.
        ("make-torus", ["--help"], {}, None, "stdout", usage_torus, 0),
        ("make-torus", ["--version"], {}, None, "stdout", "make-torus " + version, 0),
        ("make-torus", ["--bogus"], {}, None, "stderr", "make-torus: unknown option '--bogus' (see --help)", 2),
        ("make-torus", ["--help"], {}, FULL_DISK, "stderr",
         "make-torus: cannot write to standard output: No space left on device", 1),
        ("make-torus", ["--help"], {}, CLOSED_PIPE_NO_SIGNAL, "stderr", None, 1),
        ("make-knot", ["--help"], {}, None, "stdout", "usage: make-knot OUTPUT.3ds", 0),
        ("make-sphere", ["--quads", "5", "s.3ds"], {}, None, "stderr",
         "make-sphere: unknown option '--quads' (see --help)", 2),
        ("make-knot", ["-x", "knot.3ds"], {}, None, "stderr", "make-knot: unknown option '-x' (see --help)", 2),
        ("light-map-check", ["--help"], {}, None, "stdout", "usage: light-map-check [FIRST [COUNT]]", 0),
        ("light-map-check", ["--bogus"], {}, None, "stderr",
         "light-map-check: unknown option '--bogus' (see --help)", 2),
        ("light-map-check", ["12x"], {}, None, "stderr",
         "light-map-check: FIRST and COUNT are seeds from 0 to 65535, FIRST + COUNT at most 65536 (see --help)", 2),
        # The scripts.
        ("run_web.sh", ["--port", str(busy_port)], {}, None, "stderr",
         f"run_web.sh: port {busy_port} is in use; choose another with --port N", 1),
        ("run_web.sh", [str(busy_port)], {}, None, "stderr",
         f"run_web.sh: port {busy_port} is in use; choose another with --port N", 1),
        ("run_web.sh", ["--help"], {}, None, "stdout", "usage: run_web.sh [--port N]", 0),
        ("run_web.sh", ["--prot", "8000"], {}, None, "stderr", "run_web.sh: unknown option '--prot' (see --help)", 2),
        ("make_icons.sh", ["--help"], {}, None, "stdout", "usage: make_icons.sh BUILD_DIR", 0),
        ("make_readme_picture.sh", ["--help"], {}, None, "stdout",
         "usage: make_readme_picture.sh [BUILD_DIR] [FRAME] [KEYS]", 0),
        ("make_usermesh_picture.sh", ["--help"], {}, None, "stdout",
         "usage: make_usermesh_picture.sh [BUILD_DIR] [FILE.3ds] [FRAME]", 0),
    ]


def command_of(program, build, tools):
    if program.endswith(".sh"):
        return ["bash", os.path.join(tools, program)]
    return [os.path.join(build, program)]


def run_case(command, env, stdout_to, cwd):
    """(status, stdout, stderr) of one run; status negative for a signal."""
    stdout = subprocess.PIPE
    if stdout_to == FULL_DISK:
        stdout = os.open(FULL_DISK, os.O_WRONLY)
    elif stdout_to in (CLOSED_PIPE, CLOSED_PIPE_NO_SIGNAL):
        read_end, stdout = os.pipe()
        os.close(read_end)
        if stdout_to == CLOSED_PIPE_NO_SIGNAL:
            command = ["sh", "-c", "trap '' PIPE; exec \"$@\"", "sh"] + command
    try:
        result = subprocess.run(command, env=env, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE,
                                timeout=RUN_SECONDS)
    finally:
        if stdout != subprocess.PIPE:
            os.close(stdout)
    return result.returncode, (result.stdout or b"").decode(errors="replace"), result.stderr.decode(errors="replace")


def shown_status(status):
    return f"killed by {signal.Signals(-status).name}" if status < 0 else f"status {status}"


def check_case(case, build, tools, work, number):
    program, arguments, variables, stdout_to, stream, first_line, status = case
    env = dict(os.environ)
    for name, value in variables.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    folder = os.path.join(work, f"case-{number}")
    os.makedirs(folder)
    try:
        got_status, out, err = run_case(command_of(program, build, tools) + arguments, env, stdout_to, folder)
    except subprocess.TimeoutExpired:
        return [f"still running after {RUN_SECONDS} s"]
    faults = []
    if got_status != status:
        faults.append(f"{shown_status(got_status)}, not {shown_status(status)}")
    if stream == "stdout":
        if not out.startswith(first_line + "\n"):
            faults.append(f"stdout begins {out[:100]!r}, not {first_line!r}")
        if err:
            faults.append(f"stderr {err[:200]!r}")
    elif first_line is None:
        if err:
            faults.append(f"stderr {err[:200]!r}, not nothing")
    elif err != first_line + "\n":
        faults.append(f"stderr {err[:300]!r}, not the one line {first_line!r}")
    written = os.listdir(folder)
    if written:
        faults.append(f"wrote {written}")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the Linux build (orbis, orbis-render and the tools)")
    parser.add_argument("--tools", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                                        "tools"), help="the tools folder with the scripts")
    parser.add_argument("--work", help="folder for scratch files (default: a new temporary one)")
    args = parser.parse_args()
    build, tools = os.path.abspath(args.build), os.path.abspath(args.tools)
    work = tempfile.mkdtemp(prefix="orbis-messages.", dir=args.work)
    with open(os.path.join(work, "garbage.3ds"), "wb") as file:
        file.write(b"garbage\n")
    failed = 0
    # A port in use for as long as the cases run.
    with socket.socket() as busy:
        busy.bind(("127.0.0.1", 0))
        busy.listen()
        version = subprocess.run([os.path.join(build, "orbis-render"), "--version"], capture_output=True,
                                 text=True, check=True).stdout.removeprefix("orbis-render ").rstrip("\n")
        table = cases(busy.getsockname()[1], version)
        for number, case in enumerate(table):
            label = " ".join([case[0]] + case[1]) + (f" >{case[3]}" if case[3] else "") + \
                " " + " ".join(f"{k}={v}" if v is not None else f"-{k}" for k, v in case[2].items())
            faults = check_case(case, build, tools, work, number)
            label = label.strip().encode("unicode_escape").decode("ascii")  # one line, as the messages
            print(f"[messages] {label}: {'FAILED: ' + '; '.join(faults) if faults else 'ok'}", flush=True)
            failed += bool(faults)
    shutil.rmtree(work, ignore_errors=True)
    print(f"[messages] {len(table) - failed} of {len(table)} cases as expected", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""End-to-end checks of a user's model in the window programs (orbis FILE.3ds).

A good file: the window opens and shows, frame for frame, what the headless
renderer draws with --mesh for the same file and keys. A file that cannot be
shown: one line on stderr (the line the headless renderer gives for it, after
the program's own name), exit status 2, and no window at any time; the
Windows program shows the line in an error box, which is dismissed here.
Runs beside orbis_e2e.py and shares its harness (harness.py):
  user_mesh_test.py --render ORBIS_RENDER --probe X11_PROBE --samples DIR
                    [--linux ORBIS] [--win32 ORBIS_EXE] [--work DIR]
"""
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

from harness import (EXIT_SECONDS, MATCH_SECONDS, START_SECONDS, TITLE, Failure, check,  # noqa: E402
                     run_command, wait_for)

# A name with a space and a letter outside ASCII: it must reach the file as given.
MODEL = "schädel 1.3ds"
BOX_TITLE = "Error"  # MessageBox with no caption of its own


class Context:
    def __init__(self, name, command, env, args, work):
        self.name = name
        self.command = command  # the program without its file argument
        self.env = env
        self.renderer = os.path.abspath(args.render)
        self.probe = os.path.abspath(args.probe)
        self.work = work  # the programs run here; file arguments are relative to it
        self.cache = {}

    def run(self, *command, **kwargs):
        return run_command(self.env, *command, **kwargs)

    def frames(self, mesh, keys, mode):
        """Hashes of the 256 RGB pictures orbis-render --mesh draws for the state."""
        state = (mesh, keys, mode)
        if state not in self.cache:
            command = [self.renderer, "--mesh", mesh, "--mode", str(mode)]
            if keys:
                command += ["--keys", keys]
            self.cache[state] = harness.frame_hashes(command, self.work, cwd=self.work)
        return self.cache[state]


class Program(harness.Program):
    """One run of the window program with a file argument."""

    def __init__(self, context, argument):
        super().__init__(context.command + [argument], context.env,
                         os.path.join(context.work, f"{context.name}.stderr"), cwd=context.work)
        self.context = context

    def find(self, title):
        return harness.find_window(self.context.run, self, title, START_SECONDS)

    def capture(self, window):
        path = os.path.join(self.context.work, "capture.rgb")
        return harness.rgb_hash(harness.capture(self.context.run, self.context.probe, window, path))

    def wait_picture(self, window, state):
        frames = self.context.frames(*state)
        wait_for(f"a frame of {state}", MATCH_SECONDS,
                 lambda: True if self.capture(window) in frames else None)


def test_model_is_shown_and_steered(context):
    program = Program(context, MODEL)
    try:
        window = program.find(TITLE)
        geometry = context.run(context.probe, "geometry", window).stdout.split()
        check(geometry[2:4] == ["800", "450"], f"client area is {geometry[2]} x {geometry[3]}")
        program.wait_picture(window, (MODEL, "", 0))
        # The zoom starts from the model's own scale; SPACE steps the mode as before.
        for keys, state in [(["space"], (MODEL, "", 1)),
                            (["KP_Add", "KP_Add"], (MODEL, "add,add", 1)),
                            (["space", "space", "KP_Subtract"], (MODEL, "add,add,subtract", 3))]:
            context.run("xdotool", "key", "--window", window, *keys, check=True)
            program.wait_picture(window, state)
        harness.press_escape(context.run, window)
        status = program.wait_exit()
        check(status == 0, f"ESC ended the program with status {status}")
    finally:
        program.stop()


def chunk(cid, body):
    return cid.to_bytes(2, "little") + (6 + len(body)).to_bytes(4, "little") + body


def many_faces_file(count):
    """A 3DS file of `count` faces over 16 objects of one triangle's vertices each."""
    objects = []
    for o in range(16):
        n = count // 16 + (o < count % 16)
        vertex_list = chunk(0x4110, (3).to_bytes(2, "little") + struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 0, 1))
        face_list = chunk(0x4120, n.to_bytes(2, "little") + struct.pack("<4H", 0, 1, 2, 0) * n)
        objects.append(chunk(0x4000, b"part\0" + chunk(0x4100, vertex_list + face_list)))
    return chunk(0x4D4D, chunk(0x3D3D, b"".join(objects)))


def make_bad_files(context, samples):
    """(argument, what) of files that must be refused; written into the work folder."""
    with open(os.path.join(samples, "skull.3ds"), "rb") as file:
        skull = file.read()
    with open(os.path.join(context.work, "half skull.3ds"), "wb") as file:
        file.write(skull[:len(skull) // 2])
    with open(os.path.join(context.work, "many faces.3ds"), "wb") as file:
        file.write(many_faces_file(1_000_001))
    shutil.copy(os.path.join(samples, "p47d.txt"), os.path.join(context.work, "notes.3ds"))
    with open(os.path.join(context.work, "lamp.3ds"), "wb") as file:
        # main, editor, one object holding only a light: valid, nothing to draw
        light = b"\x00\x46" + (18).to_bytes(4, "little") + bytes(12)
        obj = b"\x00\x40" + (6 + 2 + len(light)).to_bytes(4, "little") + b"l\0" + light
        editor = b"\x3d\x3d" + (6 + len(obj)).to_bytes(4, "little") + obj
        file.write(b"\x4d\x4d" + (6 + len(editor)).to_bytes(4, "little") + editor)
    # A FIFO with no writer would block a plain open for ever; neither is read.
    if not os.path.exists(os.path.join(context.work, "pipe.3ds")):
        os.mkfifo(os.path.join(context.work, "pipe.3ds"))
    os.makedirs(os.path.join(context.work, "folder.3ds"), exist_ok=True)
    return [("many faces.3ds", "too many faces"), ("half skull.3ds", "cut short"),
            ("notes.3ds", "not a 3DS file"), ("lamp.3ds", "no mesh"),
            ("no such model.3ds", "missing"), ("pipe.3ds", "a FIFO"), ("folder.3ds", "a directory")]


def test_bad_files_give_one_line_and_no_window(context, samples):
    for argument, what in make_bad_files(context, samples):
        expected = "orbis: " + harness.refusal(context.renderer, argument, context.work)
        check(expected.startswith(f"orbis: {argument}: "), f"orbis-render said {expected!r}")
        # The watcher reports (and stops) any process that maps a window with our title.
        watcher = harness.WindowWatcher(context.probe, context.env)
        program = None
        failed = None
        try:
            program = Program(context, argument)
            if context.name == "win32":
                box = program.find(BOX_TITLE)
                wait_for("the line on stderr", EXIT_SECONDS,
                         lambda: True if expected in program.stderr_text() else None)
                context.run("xdotool", "key", "--window", box, "Return", check=True)
            status = program.wait_exit()
            text = program.stderr_text()
            check(status == 2, f"{what}: exit status {status}, stderr {text!r}")
            lines = [line for line in text.splitlines() if line.strip()]
            check(lines == [expected], f"{what}: stderr {text!r}, not the one line {expected!r}")
        except Failure as failure:
            failed = failure
        finally:
            if program is not None:
                program.stop()
            seen = watcher.stop()
        # A window is the worse fault (the watcher also stops its process, so it never ends).
        check(not seen, f"{what}: a window was mapped (window and process: {seen})")
        if failed is not None:
            raise failed


def main():
    parser = harness.argument_parser(__doc__)
    parser.add_argument("--samples", required=True, help="the folder of sample 3DS files")
    args = parser.parse_args()
    samples = os.path.abspath(args.samples)
    if not os.path.isdir(samples):
        if os.environ.get("ORBIS_REQUIRE_SAMPLES"):
            print(f"FAIL: no sample files at {samples}")
            return 1
        print(f"no sample files at {samples}: skipped")
        return 0

    failures = 0
    with harness.scratch_folder(args.work, "orbis-user-mesh-") as work:
        for name, command in harness.programs(args):
            folder = os.path.join(work, name)
            os.makedirs(folder, exist_ok=True)
            shutil.copy(os.path.join(samples, "skull.3ds"), os.path.join(folder, MODEL))
            with harness.display_for(name, work, LC_ALL="C.UTF-8") as env:
                context = Context(name, command, env, args, folder)
                failures += harness.run_check(name, test_model_is_shown_and_steered, context)
                failures += harness.run_check(name, test_bad_files_give_one_line_and_no_window,
                                              context, samples)
    return harness.summary("user-model", failures)


if __name__ == "__main__":
    sys.exit(main())

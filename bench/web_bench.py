#!/usr/bin/env python3
"""The page's frame time per mode in headless Chromium beside the native one.

Times RenderFrame in the page (orbisPage.bench: the mean of N frames from
the start-up state, in each mode; the page's clock is too coarse for single
frames) on the knot or a 3DS file, in three pages: served cross-origin
isolated on one thread and on all of them (?threads=), and served without
the isolation, where the page runs its build without threads. Beside each,
the mean of orbis-render --bench N --mode all on as many threads, and on
one thread; each figure the best of --repeat runs, taken in turn, since a
shared machine slows some runs. Run with Debian's Python, which has Selenium:
  web_bench.py --site WEB_BUILD_DIR --render ORBIS_RENDER [--mesh FILE] [--frames N] [--repeat R]
With --threads 1,2,4,8 it times the isolated page on each of those thread
counts instead, beside native on as many.
"""
import argparse
import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from browser import serve, start_browser  # noqa: E402
from harness import wait_for  # noqa: E402

# The file's bytes into the page as a Uint8Array, then its timing.
BENCH_MODEL = """
const text = atob(arguments[1]);
const bytes = new Uint8Array(text.length);
for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
return window.orbisPage.bench(arguments[0], bytes);
"""


def time_page(driver, url, query, frames, model):
    """The page's threads and its ms per frame of each mode."""
    driver.get(url + "?start=held" + query)  # the page's own loop stays idle
    wait_for("the page's program", 60, lambda: driver.execute_script("return window.orbisPage.runtimeReady;") or None)
    threads = driver.execute_script("return window.orbisPage.threads;")
    if model is None:
        return threads, driver.execute_script(f"return window.orbisPage.bench({frames});")
    return threads, driver.execute_script(BENCH_MODEL, frames, model)


def time_native(render, frames, threads, mesh):
    command = [render, "--bench", str(frames), "--mode", "all", "--threads", str(threads)]
    if mesh:
        command += ["--mesh", mesh]
    result = subprocess.run(command, check=True, capture_output=True, text=True)
    return [1000 / float(fps) for fps in re.findall(r"fps ([0-9.]+)", result.stdout)]


def best(old, new):
    return [min(a, b) for a, b in zip(old, new)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True, help="the web build's folder")
    parser.add_argument("--render", required=True, help="the native orbis-render")
    parser.add_argument("--mesh", help="a 3DS file to time instead of the knot")
    parser.add_argument("--frames", type=int, default=256)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--threads", help="thread counts of the isolated page, comma-separated (e.g. 1,2,4,8)")
    args = parser.parse_args()
    model = None
    if args.mesh:
        with open(args.mesh, "rb") as file:
            model = base64.b64encode(file.read()).decode("ascii")
    # (name, query, isolated): each page's figures, and the threads it drew on.
    pages = [("page, 1 thread", "&threads=1", True), ("page, all threads", "", True),
             ("page, not isolated", "", False)]
    if args.threads:
        counts = [int(n) for n in args.threads.split(",")]
        pages = [(f"page, {n} {'thread' if n == 1 else 'threads'} asked", f"&threads={n}", True) for n in counts]
    web = {name: [float("inf")] * 8 for name, _, _ in pages}
    page_threads = {}
    native = {}
    work = tempfile.mkdtemp(prefix="orbis-web-bench.")
    try:
        with serve(os.path.abspath(args.site)) as isolated_url, \
                serve(os.path.abspath(args.site), isolated=False) as plain_url:
            driver = start_browser(work)
            try:
                driver.set_script_timeout(1200)
                for _ in range(args.repeat):
                    for name, query, isolated in pages:
                        url = isolated_url if isolated else plain_url
                        threads, times = time_page(driver, url, query, args.frames, model)
                        if min(times) < 0:
                            raise SystemExit(f"web_bench.py: the page refused {args.mesh}")
                        page_threads[name] = threads
                        web[name] = best(web[name], times)
                    for threads in sorted(set(page_threads.values()) | {1}):
                        times = time_native(args.render, args.frames, threads, args.mesh)
                        native[threads] = best(native.get(threads, [float("inf")] * 8), times)
                agent = driver.execute_script("return navigator.userAgent;")
            finally:
                driver.quit()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    what = os.path.basename(args.mesh) if args.mesh else "the knot"
    print(f"mean ms per frame of {what}, {args.frames} frames from start-up, best of {args.repeat}; browser: {agent}")
    for name, _, _ in pages:
        n = page_threads[name]
        print(f"{name} (on {n} {'thread' if n == 1 else 'threads'}): against native on {n}"
              + ("" if n == 1 else " and on 1"))
        header = f"mode  page ms  native-{n} ms  page/native-{n}"
        if n != 1:
            header += "  native-1 ms  page/native-1"
        print(header)
        for mode in range(8):
            w, same = web[name][mode], native[n][mode]
            row = f"{mode:4d} {w:8.3f} {same:12.3f} {w / same:16.2f}"
            if n != 1:
                one = native[1][mode]
                row += f" {one:12.3f} {w / one:14.2f}"
            print(row)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The page's frame time per mode in headless Chromium beside the native one.

Times RenderFrame in the page (orbisPage.bench: the mean of N frames from
the start-up state, in each mode; the page's clock is too coarse for single
frames) and prints it beside the mean of orbis-render --bench N --mode all
(one thread, the same frames) and their ratio; each the best of --repeat
runs, taken in turn, since a shared machine slows some runs. Run with
Debian's Python, which has Selenium:
  web_bench.py --site WEB_BUILD_DIR --render ORBIS_RENDER [--frames N] [--repeat R]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from browser import serve, start_browser  # noqa: E402
from harness import wait_for  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True, help="the web build's folder")
    parser.add_argument("--render", required=True, help="the native orbis-render")
    parser.add_argument("--frames", type=int, default=256)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    web, native = [float("inf")] * 8, [float("inf")] * 8
    work = tempfile.mkdtemp(prefix="orbis-web-bench.")
    try:
        with serve(os.path.abspath(args.site)) as url:
            driver = start_browser(work)
            try:
                driver.set_script_timeout(600)
                driver.get(url + "?start=held")  # the page's own loop stays idle
                wait_for("the page's program", 60,
                         lambda: driver.execute_script("return window.orbisPage.runtimeReady;") or None)
                for _ in range(args.repeat):
                    times = driver.execute_script(f"return window.orbisPage.bench({args.frames});")
                    web = [min(a, b) for a, b in zip(web, times)]
                    result = subprocess.run([args.render, "--bench", str(args.frames), "--mode", "all"],
                                            check=True, capture_output=True, text=True)
                    times = [1000 / float(fps) for fps in re.findall(r"fps ([0-9.]+)", result.stdout)]
                    native = [min(a, b) for a, b in zip(native, times)]
                agent = driver.execute_script("return navigator.userAgent;")
            finally:
                driver.quit()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"mean ms per frame, {args.frames} frames from start-up, best of {args.repeat}; browser: {agent}")
    print("mode   web ms  native ms  web/native")
    for mode, (w, n) in enumerate(zip(web, native)):
        print(f"{mode:4d} {w:8.3f} {n:10.3f} {w / n:11.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

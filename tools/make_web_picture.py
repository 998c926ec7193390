#!/usr/bin/env python3
"""The README's picture of the web page, taken from headless Chromium.

Serves the web build, presses keypad minus seven times (the whole knot in
view) and SPACE six times (style 6), waits until the page has drawn a frame
after the last key, and saves the browser's view of the page:
  make_web_picture.py --site WEB_BUILD_DIR --out docs/web.png
Run with Debian's Python, which has Selenium.
"""
import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from browser import serve, start_browser  # noqa: E402
from harness import wait_for  # noqa: E402

from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True, help="the web build's folder")
    parser.add_argument("--out", required=True, help="the PNG file to write")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="orbis-web-picture.")
    try:
        with serve(os.path.abspath(args.site)) as url:
            driver = start_browser(work)
            try:
                driver.set_window_size(860, 830)  # the whole page: picture, buttons and version
                driver.get(url)
                state = lambda name: driver.execute_script(f"return window.orbisPage.{name};")  # noqa: E731
                wait_for("the page to start", 60, lambda: state("ready") or None)
                keys = [Keys.SUBTRACT] * 7 + [Keys.SPACE] * 6
                screen = driver.find_element(By.ID, "screen")
                for key in keys:
                    screen.send_keys(key)
                wait_for("a frame after the last key", 60,
                         lambda: (state("shown") or {}).get("keysHandled") == len(keys) or None)
                driver.save_screenshot(args.out)
            finally:
                driver.quit()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

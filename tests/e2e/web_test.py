#!/usr/bin/env python3
"""End-to-end checks of the web page in headless Chromium, driven by Selenium.

The page is served from the web build's folder by Python's http.server. Its
canvas, read back through the page between two frames, must equal in RGB what
orbis-render draws for the same frame and keys: at start-up, after SPACE,
keypad + and -, TAB (with the seed the page took from its clock; the frame
then matches no frame of the default lights), and for a user's model. A file
the loader refuses shows orbis-render's line for it and leaves the model
running; keys pressed while the page starts are not lost; ESC stops the loop
and the page says so. The on-screen buttons are the five keys: each click
(or tap) gives the frame the key gives; the style's name and the frames per
second show under the picture, the version beside it, and the favicon is
served (no request of the page is answered 404). Served with the headers
that isolate the page, it draws on the threads asked for (?threads=N, one
per processor by default, never more than there are), and the same bits at
1, 2 and 4 threads as orbis-render at as many; served without them, it
loads the build without threads and says so under the picture.
Shares the window programs' harness (harness.py). Run with Debian's Python,
which has Selenium:
  web_test.py --render ORBIS_RENDER --site WEB_BUILD_DIR --samples DIR [--work DIR]
"""
import argparse
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from browser import serve, start_browser  # noqa: E402
from harness import HEIGHT, TITLE, WIDTH, Failure, check, wait_for  # noqa: E402

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.actions import interaction  # noqa: E402
from selenium.webdriver.common.actions.action_builder import ActionBuilder  # noqa: E402
from selenium.webdriver.common.actions.pointer_input import PointerInput  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

START_SECONDS = 60
KEY_SECONDS = 30
ICON = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "icons", "orbis-32.png")

STYLE_NAMES = ["flat", "Gouraud", "spot light map", "embossed spot light", "stripes",
               "stripes \u00d7 Gouraud", "stripes \u00d7 spot light", "stripes \u00d7 embossed spot light"]
# The buttons, by orbis-render's name of their key.
BUTTONS = {"space": "key-space", "tab": "key-tab", "add": "key-add", "subtract": "key-subtract",
           "escape": "key-escape"}

# The canvas and what the page has done, read in one script: no frame can
# run in between, so the picture and the state belong together.
READ_CANVAS = """
const canvas = document.getElementById('screen');
const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
let text = '';
for (let i = 0; i < data.length; i += 0x8000)
  text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
return {pixels: btoa(text), shown: window.orbisPage.shown, width: canvas.width, height: canvas.height};
"""


class Page:
    def __init__(self, driver, url, renderer, work, query=""):
        self.driver = driver
        self.renderer = renderer
        self.work = work
        self.keys = []  # orbis-render's names of the keys sent since the model was shown
        self.keys_before = 0  # keys the page had handled when the model was shown
        self.mesh = None
        self.threads = None  # orbis-render's --threads for the references, if set
        # Held start: the keys below are sent before the page may start.
        driver.get(url + "?start=held" + query)
        check(driver.title == TITLE, f"title {driver.title!r}")

    def state(self, name):
        return self.driver.execute_script(f"return window.orbisPage.{name};")

    def start(self):
        check(not self.state("ready"), "the page started before it was let go")
        self.driver.execute_script("window.orbisPage.start();")
        wait_for("the page to start", START_SECONDS, lambda: self.state("ready") or None)

    def send(self, key, name):
        queued = self.state("keysQueued")
        self.driver.find_element(By.ID, "screen").send_keys(key)
        wait_for(f"the key {name} to be queued", KEY_SECONDS,
                 lambda: self.state("keysQueued") == queued + 1 or None)
        self.keys.append(name)

    def element(self, name):
        found = self.driver.find_elements(By.ID, name)
        check(found, f"the page has no #{name}")
        return found[0]

    def text(self, name):
        return self.element(name).text

    def click(self, name, touch=False):
        """The key's button clicked with the mouse, or tapped with a finger."""
        queued = self.state("keysQueued")
        button = self.element(BUTTONS[name])
        if touch:
            finger = PointerInput(interaction.POINTER_TOUCH, "finger")
            actions = ActionBuilder(self.driver, mouse=finger)
            actions.pointer_action.move_to(button).pointer_down().pointer_up()
            actions.perform()
        else:
            ActionChains(self.driver).click(button).perform()
        wait_for(f"the button {name} to queue its key", KEY_SECONDS,
                 lambda: self.state("keysQueued") == queued + 1 or None)
        self.keys.append(name)

    def settled(self):
        """The canvas once every key sent has been handled and a frame drawn after it."""
        def probe():
            if self.state("stopped"):
                return None
            read = self.driver.execute_script(READ_CANVAS)
            shown = read["shown"]
            if shown is None or shown["keysHandled"] != self.keys_before + len(self.keys):
                return None
            if shown["loads"] != self.state("loads"):
                return None
            return read
        read = wait_for("a frame drawn after every key", KEY_SECONDS, probe)
        check((read["width"], read["height"]) == (WIDTH, HEIGHT), f"canvas {read['width']} x {read['height']}")
        rgba = base64.b64decode(read["pixels"])
        check(all(alpha == 255 for alpha in rgba[3::4]), "a pixel on the canvas is not opaque")
        rgb = bytearray(WIDTH * HEIGHT * 3)
        for k in range(3):
            rgb[k::3] = rgba[k::4]
        return bytes(rgb), read["shown"]

    def render_keys(self):
        """The keys for orbis-render, TAB with the seeds the page took."""
        seeds = iter(self.state("tabSeeds"))
        return [f"tab:{next(seeds)}" if key == "tab" else key for key in self.keys]

    def reference(self, frame, keys=None):
        """orbis-render's picture of the frame, as RGB."""
        keys = self.render_keys() if keys is None else keys
        out = os.path.join(self.work, "reference.bgra")
        command = [self.renderer, "--frame", str(frame), "--out", out]
        if keys:
            command += ["--keys", ",".join(keys)]
        if self.mesh:
            command += ["--mesh", self.mesh]
        if self.threads:
            command += ["--threads", str(self.threads)]
        subprocess.run(command, check=True, cwd=self.work)
        with open(out, "rb") as file:
            return harness.bgra_to_rgb(file.read())

    def expect_reference(self, what):
        rgb, shown = self.settled()
        check(rgb == self.reference(shown["frame"]),
              f"{what}: the canvas differs from orbis-render's frame {shown['frame']} (keys {self.keys})")
        return rgb, shown


def test_keys_change_the_picture(page):
    # Sent while the page is held at start-up; all four must count.
    page.send(Keys.SPACE, "space")
    page.send(Keys.ADD, "add")
    page.start()
    page.expect_reference("start-up keys")
    check(page.state("shown")["mode"] == 1, "SPACE during start-up did not reach the page")
    page.send(Keys.SPACE, "space")
    page.expect_reference("SPACE")
    page.send(Keys.ADD, "add")
    page.expect_reference("keypad +")
    for _ in range(4):
        page.send(Keys.SUBTRACT, "subtract")
    page.expect_reference("keypad -")
    page.send(Keys.TAB, "tab")
    rgb, shown = page.expect_reference("TAB")
    default_lights = [key for key in page.keys if key != "tab"]
    command = [page.renderer, "--keys", ",".join(default_lights)]
    check(harness.rgb_hash(rgb) not in harness.frame_hashes(command, page.work),
          "after TAB the canvas matches a frame of the default lights")


def test_buttons_are_the_keys(page):
    page.start()
    # Through all eight styles and back, with the zoom and the lights between.
    presses = ["space", "add", "space", "subtract", "subtract", "space", "tab", "space", "space",
               "space", "space", "space", "add"]
    for number, name in enumerate(presses):
        page.click(name, touch=number == 6)
        rgb, shown = page.expect_reference(f"button {name} (press {number + 1})")
        style = page.text("style")
        expected = f"Style {shown['mode']}: {STYLE_NAMES[shown['mode']]}"
        check(style == expected, f"after the button {name} the page says {style!r}, not {expected!r}")
    check(page.state("shown")["mode"] == 0, "eight SPACE buttons did not come round to style 0")
    # A key still works after the buttons, into the same queue.
    page.send(Keys.SPACE, "space")
    page.expect_reference("SPACE after the buttons")

    def frames_per_second():
        # Read together: the count may change between two scripts.
        fps, text = page.driver.execute_script(
            "return [window.orbisPage.framesPerSecond, document.getElementById('fps').textContent];")
        return (fps, text) if fps else None
    fps, text = wait_for("frames per second to be shown", KEY_SECONDS, frames_per_second)
    check(text == f"{fps} frames a second", f"the page says {text!r} at {fps} frames a second")

    page.click("escape")
    wait_for("the page to stop", KEY_SECONDS, lambda: page.state("stopped") or None)
    text = page.text("status")
    check("Stopped" in text, f"the page says {text!r} after the stop button")
    queued = page.state("keysQueued")
    page.element(BUTTONS["space"]).click()
    check(page.state("keysQueued") == queued, "a button queued a key after the stop")


def test_version_and_icon(page, answers):
    page.start()
    result = subprocess.run([page.renderer, "--version"], capture_output=True, text=True, check=True)
    version = result.stdout.removeprefix("orbis-render ").rstrip("\n")
    shown = page.text("version")
    check(shown == "orbis " + version, f"the page shows the version {shown!r}, orbis-render {version!r}")
    href = page.driver.execute_script("const l = document.querySelector('link[rel=icon]'); return l && l.href;")
    check(href is not None, "the page names no icon")
    try:
        with urllib.request.urlopen(href) as response:
            served = response.read()
    except urllib.error.HTTPError as error:
        raise Failure(f"{href}: {error}")
    with open(ICON, "rb") as file:
        check(served == file.read(), f"{href} is not assets/icons/orbis-32.png")
    # The browser asks for an icon by itself, once the page has loaded: the
    # named one, or /favicon.ico when the page names none.
    wait_for("the browser to ask for an icon", KEY_SECONDS,
             lambda: any(path in ("/orbis-32.png", "/favicon.ico") for path, _ in answers) or None)
    missing = [path for path, status in answers if status == 404]
    check(not missing, f"answered 404: {missing}")


def test_crisp_at_any_device_pixel_ratio(page):
    page.start()
    ratio, css_width, css_height = page.driver.execute_script(
        "const r = document.getElementById('screen').getBoundingClientRect();"
        "return [window.devicePixelRatio, r.width, r.height];")
    check(abs(css_width * ratio - WIDTH) < 0.01 and abs(css_height * ratio - HEIGHT) < 0.01,
          f"canvas shown at {css_width} x {css_height} CSS pixels at ratio {ratio}: not 1:1")


def open_file(page, path):
    loads = page.state("loads")
    page.driver.find_element(By.ID, "model").send_keys(path)
    wait_for("the file to be read", KEY_SECONDS, lambda: page.state("loads") == loads + 1 or None)
    return page.state("message")


def test_user_models(page, samples):
    page.start()
    page.send(Keys.SPACE, "space")
    page.expect_reference("knot, mode 1")
    with open(os.path.join(samples, "skull.3ds"), "rb") as file:
        skull = file.read()
    for name, data in [("broken.3ds", b"\x4d\x4d" + b"\xff" * 30), ("cut short.3ds", skull[:len(skull) // 3])]:
        path = os.path.join(page.work, name)
        with open(path, "wb") as file:
            file.write(data)
        expected = harness.refusal(page.renderer, name, page.work)
        message = open_file(page, path)
        check(message == expected, f"refusal of {name}: the page says {message!r}, orbis-render {expected!r}")
        # The knot keeps running, in the mode it was in.
        before = page.state("shown")["frame"]
        wait_for("frames after the refusal", KEY_SECONDS, lambda: page.state("shown")["frame"] != before or None)
        page.expect_reference(f"knot after refusing {name}")
    shutil.copy(os.path.join(samples, "skull.3ds"), os.path.join(page.work, "skull.3ds"))
    message = open_file(page, os.path.join(page.work, "skull.3ds"))
    check(message == "Showing skull.3ds.", f"the page says {message!r}")
    # The model starts from its own start-up state, as orbis skull.3ds does.
    page.mesh, page.keys, page.keys_before = "skull.3ds", [], page.state("keysHandled")
    page.expect_reference("skull.3ds")
    page.send(Keys.SPACE, "space")
    page.expect_reference("skull.3ds, mode 1")


def test_escape_stops(page):
    page.start()
    page.driver.find_element(By.ID, "screen").send_keys(Keys.ESCAPE)
    wait_for("the page to stop", KEY_SECONDS, lambda: page.state("stopped") or None)
    text = page.driver.find_element(By.ID, "status").text
    check("Stopped" in text, f"the page says {text!r} after ESC")
    frame = page.state("shown")["frame"]
    # Thirty animation frames of the browser later, none of ours has been drawn.
    page.driver.execute_async_script(
        "const done = arguments[0]; let n = 30;"
        "function tick() { if (--n === 0) done(); else requestAnimationFrame(tick); }"
        "requestAnimationFrame(tick);")
    check(page.state("shown")["frame"] == frame, "frames still drawn after ESC")
    queued = page.state("keysQueued")
    page.driver.find_element(By.ID, "screen").send_keys(Keys.SPACE)
    check(page.state("keysQueued") == queued, "a key was queued after ESC")


def test_threads(page, asked, isolated):
    """The page on `asked` threads (0: the default), isolated or not: the
    threads it says it draws on, and the bits of every mode, of new lights
    and of a user's model (its light maps built on the pool too) beside
    orbis-render's on as many threads."""
    wait_for("the page's program", START_SECONDS, lambda: page.state("runtimeReady") or None)
    processors = page.driver.execute_script("return navigator.hardwareConcurrency;")
    check(page.state("isolated") == isolated,
          f"the page says it is {'' if page.state('isolated') else 'not '}cross-origin isolated")
    expected = min(asked or processors, processors, 64) if isolated else 1
    threads = page.state("threads")
    check(threads == expected, f"asked for {asked} threads on {processors} processors, the page draws on {threads}")
    line = page.text("threads")
    wanted = f"Drawing on {threads} {'thread' if threads == 1 else 'threads'}"
    check(line.startswith(wanted), f"the page says {line!r}, not {wanted!r}")
    check(isolated == (line == wanted + "."), f"the line {line!r} says nothing of the missing isolation")
    page.threads = threads
    page.start()
    page.expect_reference("start-up")
    for style in range(1, 8):
        page.send(Keys.SPACE, "space")
        page.expect_reference(f"style {style}")
    page.send(Keys.TAB, "tab")
    page.send(Keys.SPACE, "space")
    page.expect_reference("new lights")
    page.mesh = "skull.3ds"
    shutil.copy(os.path.join(page.samples, "skull.3ds"), os.path.join(page.work, "skull.3ds"))
    message = open_file(page, os.path.join(page.work, "skull.3ds"))
    check(message == "Showing skull.3ds.", f"the page says {message!r}")
    page.keys, page.keys_before = [], page.state("keysHandled")
    page.expect_reference("skull.3ds")
    for _ in range(2):
        page.send(Keys.SPACE, "space")
    page.expect_reference("skull.3ds, style 2")


def run_page(name, test, url, renderer, work, scale=1, query="", extra=(), samples=None):
    """One check on a page of its own in a fresh browser; 1 if it failed, else 0."""
    driver = start_browser(work, scale)
    try:
        page = Page(driver, url, renderer, work, query)
        page.samples = samples
        return harness.run_check(name, test, page, *extra)
    except Failure as failure:
        print(f"[{name}] {test.__name__}: FAILED: {failure}", flush=True)
        return 1
    finally:
        driver.quit()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", required=True, help="the orbis-render program")
    parser.add_argument("--site", required=True, help="the web build's folder (index.html, orbis.js, orbis.wasm)")
    parser.add_argument("--samples", required=True, help="the sample 3DS files")
    parser.add_argument("--work", help="folder for scratch files (default: a new temporary one)")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="orbis-web.")
    renderer = os.path.abspath(args.render)
    failed = 0
    answers = []  # every request the server has answered, with its status
    with serve(os.path.abspath(args.site), answers) as url:
        checks = [(test_keys_change_the_picture, 1, ()), (test_buttons_are_the_keys, 1, ()),
                  (test_version_and_icon, 1, (answers,)), (test_crisp_at_any_device_pixel_ratio, 2, ()),
                  (test_crisp_at_any_device_pixel_ratio, 1.5, ()), (test_user_models, 1, (args.samples,)),
                  (test_escape_stops, 1, ())]
        for test, scale, extra in checks:
            failed += run_page(f"web x{scale}", test, url, renderer, work, scale=scale, extra=extra)
        for threads in (1, 2, 4, 0):
            failed += run_page(f"web ?threads={threads}" if threads else "web, threads by default", test_threads, url, renderer, work,
                               query=f"&threads={threads}" if threads else "", extra=(threads, True),
                               samples=args.samples)
    with serve(os.path.abspath(args.site), isolated=False) as url:
        failed += run_page("web not isolated ?threads=4", test_threads, url, renderer, work, query="&threads=4",
                           extra=(4, False), samples=args.samples)
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

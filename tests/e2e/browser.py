"""The web page in headless Chromium, for the page's tests and its benchmark:
the build folder served by Python's http.server, and a fresh browser."""
import contextlib
import functools
import http.server
import os
import tempfile
import threading

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


# What tools/run_web.sh serves too: with them the page is cross-origin
# isolated, and the browser gives it the shared memory its threads need.
ISOLATION_HEADERS = {"Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp"}


@contextlib.contextmanager
def serve(folder, answers=None, isolated=True):
    """http.server on a free local port, in a thread of this process; yields the page's address.
    Each request's (path, status) is added to `answers`, if given. Unless
    `isolated` is false, every answer carries the isolation headers."""
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def end_headers(self):
            if isolated:
                for name, value in ISOLATION_HEADERS.items():
                    self.send_header(name, value)
            super().end_headers()

        def log_message(self, *args):
            pass

        def log_request(self, code="-", size="-"):
            if answers is not None:
                answers.append((self.path, int(code)))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=folder))
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}/index.html"
    finally:
        server.shutdown()
        server.server_close()


def start_browser(work, scale=1):
    """Headless Chromium with a profile of its own under `work`, nothing fetched
    from the network, at the given device pixel ratio."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--disable-gpu", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--no-first-run",
                     "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                     "--disable-backgrounding-occluded-windows", f"--force-device-scale-factor={scale}",
                     "--window-size=1000,800", "--user-data-dir=" + tempfile.mkdtemp(dir=work)]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root with its sandbox
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)

# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the browser version in headless Chromium: a static server on
127.0.0.1 for the site, Chromium with the page's console on its standard
error, and a PNG reader for screenshots. Used by the browser test and the
browser benchmark."""

import base64
import fcntl
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time
import zlib

CONSOLE = re.compile(r':INFO:CONSOLE[^\]]*\] "(.*)", source: ')


class Server:
    """The site on 127.0.0.1 at a free port (or the one given), in a thread of
    this process. `site` may be changed while it runs (a new build)."""

    def __init__(self, site, port=0):
        self.site = site
        self.delays = []  # (pattern, seconds): files matching it are held back that long
        self.served = []  # (time.monotonic(), path) of every file sent
        handler = functools.partial(_QuietHandler, server_site=self)
        self.httpd = _QuietServer(("127.0.0.1", port), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, query=""):
        return f"http://127.0.0.1:{self.port}/" + (f"?{query}" if query else "")

    def close(self):
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.httpd = None


class _QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that closes while a file is on its way is no fault of the site.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, server_site=None, **kwargs):
        self.server_site = server_site
        super().__init__(*args, directory=server_site.site, **kwargs)

    protocol_version = "HTTP/1.1"  # connections kept open: the site is over a thousand files
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                      ".js": "text/javascript"}

    def log_message(self, *args):
        pass

    # As a real server set up by docs/web-server.md does: the .br or .gz beside
    # a file when the browser takes it, files named by hash kept for a year,
    # the rest checked each time.
    HASHED = re.compile(r"\.[0-9a-f]{16}\.[a-z0-9]+$")

    def send_head(self):
        for pattern, seconds in self.server_site.delays:
            if re.search(pattern, self.path):
                time.sleep(seconds)
        self.server_site.served.append((time.monotonic(), self.path))
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        accepted = self.headers.get("Accept-Encoding", "")
        encoding = None
        for enc, ext in (("br", ".br"), ("gzip", ".gz")):
            if re.search(r"(^|[\s,])" + enc + r"($|[\s,;])", accepted) and os.path.isfile(path + ext):
                encoding = enc
                break
        if encoding is None or not os.path.isfile(path):
            return self._plain_head(path)
        f = open(path + (".br" if encoding == "br" else ".gz"), "rb")
        size = os.fstat(f.fileno()).st_size
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(size))
        self._cache_headers(path)
        self.end_headers()
        return f

    def _plain_head(self, path):
        if not os.path.isfile(path):
            return super().send_head()
        f = open(path, "rb")
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self._cache_headers(path)
        self.end_headers()
        return f

    def _cache_headers(self, path):
        self.send_header("Vary", "Accept-Encoding")
        if self.HASHED.search(path):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")


def chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise SystemExit("web: no chromium (install the Debian package chromium)")


def base_args(profile):
    args = [chromium(), "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--enable-logging=stderr", "--v=0", f"--user-data-dir={profile}", "--no-first-run",
            "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--metrics-recording-only", "--autoplay-policy=no-user-gesture-required"]
    if os.geteuid() == 0:
        args.append("--no-sandbox")  # Chromium refuses to start its sandbox as root
    return args


def console_run(url, profile, until, timeout, size=(1024, 768)):
    """Opens url and collects the page's console lines (with the time each
    arrived, seconds after launch) until one matches `until` or the time is
    up; then ends Chromium by its process id and waits for it to shut down,
    so its profile (IndexedDB) is written. Returns (lines, matched)."""
    args = base_args(profile) + [f"--window-size={size[0]},{size[1]}", url]
    started = time.monotonic()
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            errors="replace")
    lines = []
    matched = threading.Event()

    def read():
        for raw in proc.stderr:
            m = CONSOLE.search(raw)
            if not m:
                continue
            text = m.group(1)
            lines.append((time.monotonic() - started, text))
            if re.search(until, text):
                matched.set()

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    matched.wait(timeout)
    # A moment for the last writes of IndexedDB, then an orderly end.
    time.sleep(0.5)
    proc.terminate()
    try:
        proc.wait(timeout=20)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    reader.join(timeout=5)
    return [(t, s) for t, s in lines], matched.is_set()


class DevTools:
    """Chromium driven over its DevTools pipe (file descriptors 3 and 4): one
    page that can be navigated, resized, read and photographed, with the
    page's console collected as it comes."""

    def __init__(self, profile, size=(1024, 768)):
        to_chrome_r, to_chrome_w = os.pipe()
        from_chrome_r, from_chrome_w = os.pipe()

        def child_fds():
            # Through high numbers first: a pipe end that is already 3 or 4
            # would keep its close-on-exec flag through dup2 onto itself.
            r = fcntl.fcntl(to_chrome_r, fcntl.F_DUPFD, 10)
            w = fcntl.fcntl(from_chrome_w, fcntl.F_DUPFD, 10)
            os.dup2(r, 3)
            os.dup2(w, 4)

        args = base_args(profile) + [f"--window-size={size[0]},{size[1]}", "--remote-debugging-pipe",
                                     "about:blank"]
        # Chromium's own messages beside the profile, for when it fails to start.
        self.log_path = profile.rstrip("/") + ".chromium.log"
        with open(self.log_path, "wb") as log:
            self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=log,
                                         preexec_fn=child_fds, close_fds=False)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.writer = os.fdopen(to_chrome_w, "wb", buffering=0)
        self.reader = os.fdopen(from_chrome_r, "rb", buffering=0)
        self.started = time.monotonic()
        self.lines = []  # (seconds after launch, text) of the page's console
        self.network = []  # (seconds after launch, method, params) once enable_network was called
        self.network_on = False
        self.conditions = None
        self.replies = {}
        self.changed = threading.Condition()
        self.closed = False
        self.next_id = 0
        self.touch = False
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        try:
            target = self.call("Target.createTarget", {"url": "about:blank"}, browser=True)["targetId"]
            self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                     browser=True)["sessionId"]
            self.call("Runtime.enable")
            self.call("Page.enable")
        except Exception as e:
            self.close()
            with open(self.log_path, errors="replace") as f:
                tail = f.read()[-3000:]
            raise RuntimeError(f"Chromium did not start ({e}); the end of {self.log_path}:\n{tail}") from e

    def _read(self):
        pending = b""
        while True:
            chunk = self.reader.read(65536)
            if not chunk:
                break
            pending += chunk
            while b"\0" in pending:
                raw, pending = pending.split(b"\0", 1)
                message = json.loads(raw)
                with self.changed:
                    if "id" in message:
                        self.replies[message["id"]] = message
                    elif message.get("method") == "Runtime.consoleAPICalled":
                        texts = [str(a.get("value", "")) for a in message["params"].get("args", [])]
                        self.lines.append((time.monotonic() - self.started, " ".join(texts)))
                    elif message.get("method") == "Target.attachedToTarget" and self.network_on:
                        # The service worker's own requests (what it fetches for the page).
                        sid = message["params"]["sessionId"]
                        threading.Thread(target=self._watch_worker, args=(sid,), daemon=True).start()
                    elif message.get("method", "").startswith("Network."):
                        params = message.get("params", {})
                        params["_page"] = message.get("sessionId") == self.session
                        self.network.append((time.monotonic() - self.started, message["method"], params))
                    self.changed.notify_all()
        with self.changed:
            self.closed = True
            self.changed.notify_all()

    def call(self, method, params=None, browser=False, timeout=60, session=None):
        with self.changed:
            self.next_id += 1
            mid = self.next_id
        message = {"id": mid, "method": method, "params": params or {}}
        if not browser:
            message["sessionId"] = session or self.session
        self.writer.write(json.dumps(message).encode() + b"\0")
        with self.changed:
            if not self.changed.wait_for(lambda: mid in self.replies or self.closed, timeout):
                raise RuntimeError(f"{method}: no answer in {timeout} s")
            if mid not in self.replies:
                raise RuntimeError(f"{method}: Chromium closed its DevTools pipe")
            reply = self.replies.pop(mid)
        if "error" in reply:
            raise RuntimeError(f"{method}: {reply['error']}")
        return reply.get("result", {})

    def navigate(self, url):
        self.call("Page.navigate", {"url": url})

    def wait_console(self, pattern, timeout):
        """The first console line (from the start) matching pattern, or None
        once the time is up."""
        found = []

        def seen():
            found[:] = [s for _, s in self.lines if re.search(pattern, s)][:1]
            return bool(found) or self.closed

        with self.changed:
            self.changed.wait_for(seen, timeout)
        return found[0] if found else None

    def evaluate(self, expression):
        reply = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return reply.get("result", {}).get("value")

    def enable_network(self, conditions=None):
        """Network events of the page and of its service worker, both on
        emulated link conditions if given (Network.emulateNetworkConditions)."""
        self.network_on = True
        self.conditions = conditions
        self.call("Network.enable")
        if conditions:
            self.call("Network.emulateNetworkConditions", conditions)
        self.call("Target.setAutoAttach", {"autoAttach": True, "waitForDebuggerOnStart": False, "flatten": True})

    def _watch_worker(self, sid):
        try:
            self.call("Network.enable", session=sid, timeout=20)
            if self.conditions:
                self.call("Network.emulateNetworkConditions", self.conditions, session=sid, timeout=20)
        except (RuntimeError, OSError, ValueError):
            pass

    def visit(self, url, timeout):
        """Navigates and waits for the first drawn frame. Returns None if it
        never comes, else (ms after navigation, bytes as sent of the requests
        the page made before it, their URLs); Network.enable first."""
        since, since_net = len(self.lines), len(self.network)
        self.navigate(url)
        deadline = time.monotonic() + timeout
        drawn = None
        while drawn is None and time.monotonic() < deadline and not self.closed:
            for t, text in self.lines[since:]:
                m = re.search(r"first frame drawn (\d+) ms after navigation", text)
                if m:
                    drawn = (t, int(m.group(1)))
                    break
            time.sleep(0.05)
        if drawn is None:
            return None
        urls, worker = {}, {}
        for t, method, p in self.network[since_net:]:
            if t > drawn[0]:
                break
            if method == "Network.requestWillBeSent" and not p["request"]["url"].startswith("data:"):
                # The page's requests, and its service worker's fetches for them
                # (the page sees those answered with no bytes).
                (urls if p["_page"] else worker)[p["requestId"]] = p["request"]["url"]
        ids = set(urls) | set(worker)
        # Their whole size as sent, once each has finished (some finish a moment
        # after the frame: their end reaches us later than the console line).
        finished = {}
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not self.closed:
            for _, method, p in self.network[since_net:]:
                if method in ("Network.loadingFinished", "Network.loadingFailed") and p["requestId"] in ids:
                    finished[p["requestId"]] = p.get("encodedDataLength", 0)
            if len(finished) >= len(ids):
                break
            time.sleep(0.1)
        return drawn[1], sum(finished.values()), sorted(urls.values())

    def evaluate_async(self, expression, timeout=120):
        """The value of an expression that gives a promise, once it settles."""
        reply = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                               "awaitPromise": True}, timeout=timeout)
        return reply.get("result", {}).get("value")

    def wait_true(self, expression, timeout):
        """Polls a JavaScript expression until it is true or the time is up."""
        deadline = time.monotonic() + timeout
        while True:
            if self.evaluate(expression):
                return True
            if time.monotonic() > deadline:
                return False
            time.sleep(0.1)

    def set_viewport(self, width, height):
        """The page as a tablet held in that orientation would give it (a
        rotation is a resize with a new orientation)."""
        portrait = height > width
        self.call("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False,
            "screenWidth": width, "screenHeight": height,
            "screenOrientation": {"type": "portraitPrimary" if portrait else "landscapePrimary",
                                  "angle": 0 if portrait else 90}})

    def tap(self, x, y):
        """A finger down and up at (x, y), in CSS pixels."""
        if not self.touch:
            self.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
            self.touch = True
        point = [{"x": x, "y": y, "id": 1}]
        self.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        time.sleep(0.15)
        self.call("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def screenshot(self, out):
        shot = self.call("Page.captureScreenshot", {"format": "png"})
        with open(out, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def close(self):
        try:
            self.call("Browser.close", browser=True, timeout=20)
        except (RuntimeError, OSError, ValueError, AttributeError):
            pass
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.writer.close()
        self.reader.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def screenshot(url, profile, out, size=(1024, 768), ready=r"first frame drawn", settle=1.5, timeout=120):
    """Opens url and saves a PNG of the page once a console line matches
    `ready` and `settle` seconds more have passed, however long loading takes
    on a busy machine."""
    with DevTools(profile, size) as browser:
        browser.navigate(url)
        if browser.wait_console(ready, timeout) is None:
            return False
        time.sleep(settle)
        browser.screenshot(out)
        return True


def read_png(path):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            depth, colour, interlace = body[8], body[9], body[12]
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB/RGBA without interlace is read")
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows


if __name__ == "__main__":
    # python3 scripts/web_browser.py SITE PORT: serves the site as the tests do.
    server = Server(sys.argv[1], int(sys.argv[2]))
    print(f"web: serving {server.url()} (Ctrl-C stops)", file=sys.stderr, flush=True)
    try:
        server.thread.join()
    except KeyboardInterrupt:
        server.close()

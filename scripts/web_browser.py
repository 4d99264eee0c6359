# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the browser version in three engines: a static server on 127.0.0.1
for the site; Chromium headless over its DevTools pipe; Firefox ESR over
WebDriver BiDi and WebKitGTK's MiniBrowser over WebKitWebDriver, both under
an Xvfb display; and a PNG reader for screenshots. Every engine gives the
same page interface (navigate, console lines, evaluate, viewport, tap,
screenshot, a second tab). Used by the browser test and the benchmark."""

import base64
import fcntl
import functools
import hashlib
import http.server
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time
import urllib.error
import urllib.request
import zlib

CONSOLE = re.compile(r':INFO:CONSOLE[^\]]*\] "(.*)", source: ')


class Server:
    """The site on 127.0.0.1 at a free port (or the one given), in a thread of
    this process. `site` may be changed while it runs (a new build)."""

    def __init__(self, site, port=0, console_shim=False):
        self.site = site
        self.delays = []  # (pattern, seconds): files matching it are held back that long
        self.served = []  # (time.monotonic(), path) of every file sent
        handler = functools.partial(_ShimHandler if console_shim else _QuietHandler, server_site=self)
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
                      ".js": "text/javascript", ".webp": "image/webp"}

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


class _ShimHandler(_QuietHandler):
    """Serves the page with SHIM as its first script, allowed by a hash in
    its Content-Security-Policy."""

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path not in ("/", "/index.html"):
            return super().do_GET()
        with open(os.path.join(self.directory, "index.html"), encoding="utf-8") as f:
            page = f.read()
        digest = base64.b64encode(hashlib.sha256(SHIM.encode()).digest()).decode()
        page = page.replace("script-src 'self'", f"script-src 'self' 'sha256-{digest}'", 1)
        page = page.replace("<head>", f"<head><script>{SHIM}</script>", 1).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(page)))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        self.wfile.write(page)
        return None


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
            "--disable-sync", "--metrics-recording-only"]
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


class Page:
    """What every engine gives a test: one tab that can be navigated,
    resized, read, touched and photographed, with its console lines
    collected as they come as (seconds after launch, text)."""

    engine = ""
    keeps_profile = True  # a browser started again on the same profile finds its IndexedDB

    def __init__(self):
        self.started = time.monotonic()
        self.lines = []
        self.changed = threading.Condition()
        self.closed = False

    def _console(self, text):
        with self.changed:
            self.lines.append((time.monotonic() - self.started, text))
            self.changed.notify_all()

    def wait_console(self, pattern, timeout, after=0):
        """The first console line from the `after`th on matching pattern, or
        None once the time is up."""
        found = []

        def seen():
            found[:] = [s for _, s in self.lines[after:] if re.search(pattern, s)][:1]
            return bool(found) or self.closed

        with self.changed:
            self.changed.wait_for(seen, timeout)
        return found[0] if found else None

    def wait_true(self, expression, timeout):
        """Polls a JavaScript expression until it is true or the time is up."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                if self.evaluate(expression):
                    return True
            except RuntimeError:
                pass  # between two documents
            if time.monotonic() > deadline:
                return False
            time.sleep(0.1)

    def _exchange(self, send, method, timeout, gone):
        """One numbered message over the browser's connection (`send` given
        its number) and the answer with that number, which the connection's
        reader puts in the browser's `replies`."""
        b = self.browser
        with b.changed:
            b.next_id += 1
            mid = b.next_id
        send(mid)
        with b.changed:
            if not b.changed.wait_for(lambda: mid in b.replies or b.closed, timeout):
                raise RuntimeError(f"{method}: no answer in {timeout} s")
            if mid not in b.replies:
                raise RuntimeError(f"{method}: {gone}")
            return b.replies.pop(mid)

    def tap_element(self, selector):
        """A finger on the middle of the element; False when it is not shown."""
        box = self.evaluate(f"(function () {{ var e = document.querySelector({json.dumps(selector)}); "
                            "if (!e || !e.offsetParent) return null; var r = e.getBoundingClientRect(); "
                            "return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        if not box:
            return False
        self.tap(box[0], box[1])
        return True

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class DevTools(Page):
    """Chromium driven over its DevTools pipe (file descriptors 3 and 4),
    headless; new_tab() opens a second tab of the same profile."""

    engine = "chromium"

    def __init__(self, profile, size=(1024, 768), display=None):
        super().__init__()
        self.profile, self.size = profile, size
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
        self.network = []  # (seconds after launch, method, params) once enable_network was called
        self.network_on = False
        self.conditions = None
        self.on_event = None  # called on the reader's thread with every event (a profile's trace)
        self.replies = {}
        self.tabs = {}  # DevTools session -> its page
        self.browser = self
        self.next_id = 0
        self.touch = False
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        try:
            self._attach(self)
        except Exception as e:
            self.close()
            with open(self.log_path, errors="replace") as f:
                tail = f.read()[-3000:]
            raise RuntimeError(f"Chromium did not start ({e}); the end of {self.log_path}:\n{tail}") from e

    def _attach(self, tab):
        tab.target = self.call("Target.createTarget", {"url": "about:blank"}, browser=True)["targetId"]
        tab.session = self.call("Target.attachToTarget", {"targetId": tab.target, "flatten": True},
                                browser=True)["sessionId"]
        self.tabs[tab.session] = tab
        tab.call("Runtime.enable")
        tab.call("Page.enable")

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
                        tab = self.tabs.get(message.get("sessionId"), self)
                        if tab is self:
                            self.lines.append((time.monotonic() - self.started, " ".join(texts)))
                        else:
                            tab._console(" ".join(texts))
                    elif message.get("method") == "Target.attachedToTarget" and self.network_on:
                        # The service worker's own requests (what it fetches for the page).
                        sid = message["params"]["sessionId"]
                        threading.Thread(target=self._watch_worker, args=(sid,), daemon=True).start()
                    elif message.get("method", "").startswith("Network."):
                        params = message.get("params", {})
                        params["_page"] = message.get("sessionId") == self.session
                        self.network.append((time.monotonic() - self.started, message["method"], params))
                    if self.on_event and "method" in message:
                        self.on_event(message)
                    self.changed.notify_all()
        for tab in list(self.tabs.values()) + [self]:
            with tab.changed:
                tab.closed = True
                tab.changed.notify_all()

    def call(self, method, params=None, browser=False, timeout=60, session=None):
        def send(mid):
            message = {"id": mid, "method": method, "params": params or {}}
            if not browser:
                message["sessionId"] = session or self.session
            self.browser.writer.write(json.dumps(message).encode() + b"\0")

        # A further tab talks over its browser's pipe.
        reply = self._exchange(send, method, timeout, "Chromium closed its DevTools pipe")
        if "error" in reply:
            raise RuntimeError(f"{method}: {reply['error']}")
        return reply.get("result", {})

    def navigate(self, url):
        self.call("Page.navigate", {"url": url})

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

    def new_tab(self):
        tab = _ChromiumTab(self)
        self._attach(tab)
        return tab

    def activate(self):
        self.call("Target.activateTarget", {"targetId": self.target}, browser=True)

    def restart(self):
        """The browser ended (its profile written) and started again on it."""
        self.close()
        return DevTools(self.profile, self.size)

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

    def drag(self, x0, y0, x1, y1, seconds=0.5):
        """A finger put down at (x0, y0), moved to (x1, y1) over the time, lifted."""
        if not self.touch:
            self.call("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
            self.touch = True
        self.call("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x0, "y": y0, "id": 1}]})
        steps = max(2, int(seconds / 0.05))
        for i in range(1, steps + 1):
            time.sleep(seconds / steps)
            x, y = x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps
            self.call("Input.dispatchTouchEvent", {"type": "touchMove", "touchPoints": [{"x": x, "y": y, "id": 1}]})
        time.sleep(0.1)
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

class _ChromiumTab(DevTools):
    """A further tab of a DevTools browser, over the same pipe."""

    def __init__(self, browser):  # pylint: disable=super-init-not-called
        Page.__init__(self)
        self.browser = browser
        self.touch = False
        self.network, self.network_on, self.conditions = [], False, None

    def restart(self):
        raise RuntimeError("restart the browser's first tab")

    def close(self):
        try:
            self.browser.call("Target.closeTarget", {"targetId": self.target}, browser=True, timeout=20)
        except (RuntimeError, OSError, ValueError):
            pass


class WebSocket:
    """A WebSocket client, enough for WebDriver BiDi: text messages, masked
    frames out, fragmented frames in, pings answered."""

    def __init__(self, port, path, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=5)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)
        self.sock.settimeout(None)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
                          .encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise OSError("the WebSocket closed during its handshake")
            head += chunk
        head, self.pending = head.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise OSError(head.decode(errors="replace"))
        self.sending = threading.Lock()

    def _frame(self, opcode, data):
        mask = os.urandom(4)
        n = len(data)
        size = bytes([0x80 | n]) if n < 126 else bytes([0x80 | 126]) + struct.pack(">H", n) if n < 65536 \
            else bytes([0x80 | 127]) + struct.pack(">Q", n)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(data))
        with self.sending:
            self.sock.sendall(bytes([0x80 | opcode]) + size + mask + masked)

    def send(self, text):
        self._frame(1, text.encode())

    def _take(self, n):
        while len(self.pending) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise EOFError
            self.pending += chunk
        out, self.pending = self.pending[:n], self.pending[n:]
        return out

    def recv(self):
        message = b""
        while True:
            b0, b1 = self._take(2)
            n = b1 & 127
            if n == 126:
                n = struct.unpack(">H", self._take(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._take(8))[0]
            payload = self._take(n)
            opcode = b0 & 15
            if opcode == 8:
                raise EOFError
            if opcode == 9:
                self._frame(10, payload)
                continue
            if opcode == 10:
                continue
            message += payload
            if b0 & 0x80:
                return message.decode()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Display:
    """An Xvfb display of our own (its number chosen by Xvfb), for the
    engines that draw WebGL only in a window."""

    def __init__(self):
        if not shutil.which("Xvfb"):
            raise SystemExit("web: no Xvfb (install the Debian package xvfb)")
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1200x24",
                                      "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise SystemExit("web: Xvfb did not start")
        self.name = ":" + number

    def close(self):
        self.proc.terminate()
        self.proc.wait()


class SilentSound:
    """A PulseAudio server of our own with a null sink: Firefox starts a
    page's sound only on a sound device, and this machine has none."""

    def __init__(self, folder):
        self.proc = None
        self.server = None
        if not shutil.which("pulseaudio"):
            return
        os.makedirs(folder, exist_ok=True)
        socket_path = os.path.join(folder, "native")
        config = os.path.join(folder, "default.pa")
        with open(config, "w") as f:
            f.write(f"load-module module-native-protocol-unix socket={socket_path} auth-anonymous=1\n"
                    "load-module module-null-sink sink_name=silent\nset-default-sink silent\n")
        env = dict(os.environ, HOME=folder, XDG_RUNTIME_DIR=folder)
        self.proc = subprocess.Popen(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                      "-F", config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        deadline = time.monotonic() + 20
        while not os.path.exists(socket_path) and self.proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.1)
        if os.path.exists(socket_path):
            self.server = "unix:" + socket_path

    def close(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()


def _touch_drag(x0, y0, x1, y1, seconds):
    """A WebDriver touch pointer put down, moved over the time, lifted."""
    return {"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"},
            "actions": [{"type": "pointerMove", "x": int(x0), "y": int(y0)}, {"type": "pointerDown", "button": 0},
                        {"type": "pause", "duration": 100},
                        {"type": "pointerMove", "x": int(x1), "y": int(y1), "duration": int(seconds * 1000)},
                        {"type": "pause", "duration": 100}, {"type": "pointerUp", "button": 0}]}


def _bidi_value(v):
    """A BiDi remote value as Python."""
    kind = v.get("type")
    if kind in ("undefined", "null"):
        return None
    if kind == "array":
        return [_bidi_value(x) for x in v.get("value", [])]
    if kind == "object":
        return {(k if isinstance(k, str) else str(_bidi_value(k))): _bidi_value(x) for k, x in v.get("value", [])}
    if kind == "number" and isinstance(v.get("value"), str):
        return float(v["value"].replace("Infinity", "inf")) if "Infinity" in v["value"] else None
    return v.get("value")


FIREFOX_PREFS = {
    # A quiet browser: no first-run pages, no updates, no reports, no network of its own.
    "browser.shell.checkDefaultBrowser": False, "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False, "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False, "app.update.disabledForTesting": True,
    "browser.tabs.warnOnClose": False, "browser.sessionstore.resume_from_crash": False,
    "network.captive-portal-service.enabled": False, "network.connectivity-service.enabled": False,
    "extensions.update.enabled": False, "app.normandy.enabled": False, "messaging-system.rsexperimentloader.enabled": False,
    "services.settings.server": "http://127.0.0.1:9/", "browser.safebrowsing.update.enabled": False,
    "browser.safebrowsing.downloads.remote.enabled": False, "dom.disable_open_during_load": False,
}


class Firefox(Page):
    """Firefox ESR over WebDriver BiDi (its own remote agent, no driver
    program), in a window on an Xvfb display: headless Firefox has no WebGL
    here."""

    engine = "firefox"

    sound = None  # the PULSE_SERVER of a SilentSound, where there is one

    def __init__(self, profile, size=(1024, 768), display=None, _browser=None):
        super().__init__()
        self.size = size
        if _browser:  # a further tab
            self.browser, self.context = _browser, None
            return
        self.browser = self
        self.profile, self.display = profile, display
        os.makedirs(profile, exist_ok=True)
        with open(os.path.join(profile, "user.js"), "w") as f:
            for name, value in FIREFOX_PREFS.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        exe = shutil.which("firefox-esr") or shutil.which("firefox")
        if not exe:
            raise SystemExit("web: no firefox-esr (install the Debian package firefox-esr)")
        port = free_port()
        env = dict(os.environ, MOZ_CRASHREPORTER_DISABLE="1", MOZ_DISABLE_AUTO_SAFE_MODE="1")
        if display:
            env["DISPLAY"] = display
        if Firefox.sound:
            env["PULSE_SERVER"] = Firefox.sound
        self.proc = subprocess.Popen([exe, "--remote-debugging-port", str(port), "--profile", profile,
                                      "--no-remote", "--new-instance", "about:blank"] +
                                     ([] if display else ["--headless"]), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, env=env)
        self.replies, self.pages, self.next_id = {}, {}, 0
        try:
            self.ws = WebSocket(port, "/session", timeout=60)
            self.thread = threading.Thread(target=self._read, daemon=True)
            self.thread.start()
            self.call("session.new", {"capabilities": {}})
            self.call("session.subscribe", {"events": ["log.entryAdded"]})
            self.context = self.call("browsingContext.getTree", {})["contexts"][0]["context"]
            self.pages[self.context] = self
            self.set_viewport(*size)
        except Exception:
            self.close()
            raise

    def _read(self):
        try:
            while True:
                message = json.loads(self.ws.recv())
                if message.get("method") == "log.entryAdded":
                    entry = message["params"]
                    page = self.pages.get(entry.get("source", {}).get("context"))
                    if page:
                        args = entry.get("args")
                        page._console(" ".join(str(_bidi_value(a)) for a in args) if args else entry.get("text", ""))
                    continue
                with self.changed:
                    if "id" in message:
                        self.replies[message["id"]] = message
                    self.changed.notify_all()
        except (EOFError, OSError, ValueError):
            pass
        for page in list(self.pages.values()) + [self]:
            with page.changed:
                page.closed = True
                page.changed.notify_all()

    def call(self, method, params, timeout=60):
        reply = self._exchange(lambda mid: self.browser.ws.send(json.dumps({"id": mid, "method": method,
                                                                            "params": params})),
                               method, timeout, "Firefox closed its WebSocket")
        if reply.get("type") == "error":
            raise RuntimeError(f"{method}: {reply.get('error')}: {reply.get('message')}")
        return reply.get("result", {})

    def new_tab(self):
        tab = Firefox(None, self.size, _browser=self)
        tab.context = self.call("browsingContext.create", {"type": "tab"})["context"]
        self.pages[tab.context] = tab
        tab.set_viewport(*self.size)
        return tab

    def activate(self):
        self.call("browsingContext.activate", {"context": self.context})

    def navigate(self, url):
        self.call("browsingContext.navigate", {"context": self.context, "url": url, "wait": "none"})

    def evaluate(self, expression):
        reply = self.call("script.evaluate", {"expression": expression, "target": {"context": self.context},
                                              "awaitPromise": False})
        if reply.get("type") == "exception":
            raise RuntimeError(f"{expression[:60]}: {reply['exceptionDetails'].get('text')}")
        return _bidi_value(reply.get("result", {}))

    def set_viewport(self, width, height):
        self.call("browsingContext.setViewport", {"context": self.context,
                                                  "viewport": {"width": width, "height": height}})

    def tap(self, x, y):
        self.call("input.performActions", {"context": self.context, "actions": [{
            "type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y)}, {"type": "pointerDown", "button": 0},
                        {"type": "pause", "duration": 150}, {"type": "pointerUp", "button": 0}]}]})

    def drag(self, x0, y0, x1, y1, seconds=0.5):
        self.call("input.performActions", {"context": self.context, "actions": [_touch_drag(x0, y0, x1, y1, seconds)]},
                  timeout=60 + seconds)

    def screenshot(self, out):
        shot = self.call("browsingContext.captureScreenshot", {"context": self.context})
        with open(out, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def restart(self):
        self.close()
        return Firefox(self.profile, self.size, self.display)

    def close(self):
        if self.browser is not self:
            try:
                self.call("browsingContext.close", {"context": self.context}, timeout=20)
            except (RuntimeError, OSError):
                pass
            return
        try:
            self.call("browser.close", {}, timeout=20)
        except (RuntimeError, OSError, AttributeError):
            pass
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        if hasattr(self, "ws"):
            self.ws.close()


MINIBROWSER = ("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.0/MiniBrowser",
               "/usr/libexec/webkit2gtk-4.1/MiniBrowser")

# WebKitWebDriver has no console of the page: a test server started with
# console_shim=True keeps the page's console lines in window.__bimsyConsole.
SHIM = ("(function () { var keep = window.__bimsyConsole = []; "
        "['log', 'info', 'warn', 'error'].forEach(function (k) { var f = console[k]; "
        "console[k] = function () { keep.push(Array.prototype.map.call(arguments, String).join(' ')); "
        "return f.apply(console, arguments); }; }); })();")


class WebKit(Page):
    """WebKitGTK's MiniBrowser driven by WebKitWebDriver (classic WebDriver),
    in a window on an Xvfb display. Its automation sessions are ephemeral:
    IndexedDB lasts as long as the browser, so a "second run" is a second
    page load in the same browser. The page's console comes from the shim
    of a Server started with console_shim=True."""

    engine = "webkit"
    keeps_profile = False

    def __init__(self, profile, size=(1024, 768), display=None, _browser=None):
        super().__init__()
        self.size = size
        if _browser:
            self.browser, self.handle = _browser, None
            return
        self.browser = self
        self.lock = threading.RLock()
        self.current = None
        self.pages = []
        binary = next((b for b in MINIBROWSER if os.path.exists(b)), None)
        if not shutil.which("WebKitWebDriver") or not binary:
            raise SystemExit("web: no WebKitWebDriver or MiniBrowser (install the Debian package webkit2gtk-driver)")
        self.port = free_port()
        env = dict(os.environ)
        if display:
            env["DISPLAY"] = display
        self.proc = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, env=env)
        try:
            deadline = time.monotonic() + 30
            while True:
                try:
                    reply = self._http("POST", "/session", {"capabilities": {"alwaysMatch": {
                        "browserName": "MiniBrowser", "pageLoadStrategy": "none",
                        "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]}}}})
                    break
                except OSError:
                    if time.monotonic() > deadline:
                        raise
                    time.sleep(0.2)
            self.sid = reply["sessionId"]
            self.handle = self._http("GET", f"/session/{self.sid}/window")
            self.current = self.handle
            self.pages.append(self)
            self.set_viewport(*size)
        except Exception:
            self.close()
            raise
        self.polling = threading.Thread(target=self._poll, daemon=True)
        self.polling.start()

    def _http(self, method, path, body=None, timeout=120):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.browser.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as f:
                return json.loads(f.read())["value"]
        except urllib.error.HTTPError as e:
            value = json.loads(e.read() or b"{}").get("value", {})
            raise RuntimeError(f"{method} {path}: {value.get('error')}: {value.get('message')}") from None

    def _command(self, method, what, body=None):
        b = self.browser
        with b.lock:
            if b.current != self.handle:
                b._http("POST", f"/session/{b.sid}/window", {"handle": self.handle})
                b.current = self.handle
            return b._http(method, f"/session/{b.sid}/{what}", body)

    def _poll(self):
        while not self.closed:
            for page in list(self.pages):
                try:
                    for text in page._command("POST", "execute/sync", {
                            "script": "return window.__bimsyConsole ? window.__bimsyConsole.splice(0) : [];",
                            "args": []}) or []:
                        page._console(text)
                except (RuntimeError, OSError, ValueError):
                    pass  # between two documents
            time.sleep(0.25)

    def new_tab(self):
        tab = WebKit(None, self.size, _browser=self)
        # A window of its own: MiniBrowser takes no input in a tab behind another.
        tab.handle = self._command("POST", "window/new", {"type": "window"})["handle"]
        self.pages.append(tab)
        tab.set_viewport(*self.size)
        return tab

    def activate(self):
        with self.browser.lock:
            self.browser._http("POST", f"/session/{self.browser.sid}/window", {"handle": self.handle})
            self.browser.current = self.handle

    def navigate(self, url):
        self._command("POST", "url", {"url": url})

    def evaluate(self, expression):
        return self._command("POST", "execute/sync", {"script": f"return ({expression});", "args": []})

    def set_viewport(self, width, height):
        """The window made as much larger than the page as its own frame takes."""
        self._command("POST", "window/rect", {"width": width, "height": height})
        inner = self.evaluate("[window.innerWidth, window.innerHeight]")
        if inner and inner != [width, height]:
            self._command("POST", "window/rect", {"width": 2 * width - inner[0], "height": 2 * height - inner[1]})

    def tap(self, x, y):
        # MiniBrowser has no touch screen: a touch pointer arrives as the mouse.
        self._command("POST", "actions", {"actions": [{
            "type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"},
            "actions": [{"type": "pointerMove", "x": int(x), "y": int(y)}, {"type": "pointerDown", "button": 0},
                        {"type": "pause", "duration": 150}, {"type": "pointerUp", "button": 0}]}]})
        self._command("DELETE", "actions")

    def drag(self, x0, y0, x1, y1, seconds=0.5):
        self._command("POST", "actions", {"actions": [_touch_drag(x0, y0, x1, y1, seconds)]})
        self._command("DELETE", "actions")

    def screenshot(self, out):
        with open(out, "wb") as f:
            f.write(base64.b64decode(self._command("GET", "screenshot")))

    def restart(self):
        """The same browser on a blank page (its storage lasts as long as it)."""
        self.navigate("about:blank")
        with self.changed:
            self.lines.clear()
        return self

    def close(self):
        b = self.browser
        if b is not self:
            try:
                self._command("DELETE", "window")
                b.current = None
                b.pages.remove(self)
            except (RuntimeError, OSError, ValueError):
                pass
            return
        self.closed = True
        try:
            if hasattr(self, "sid"):
                self._http("DELETE", f"/session/{self.sid}", timeout=30)
        except (RuntimeError, OSError):
            pass
        self.proc.terminate()
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


ENGINES = {"chromium": DevTools, "webkit": WebKit, "firefox": Firefox}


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

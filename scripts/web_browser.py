"""Runs the browser version in headless Chromium: a static server on
127.0.0.1 for the site, Chromium with the page's console on its standard
error, and a PNG reader for screenshots. Used by the browser test and the
browser benchmark."""

import base64
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import threading
import time
import zlib

CONSOLE = re.compile(r':INFO:CONSOLE[^\]]*\] "(.*)", source: ')


class Server:
    """The site on 127.0.0.1 at a free port, in a thread of this process."""

    def __init__(self, site):
        handler = functools.partial(_QuietHandler, directory=site)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, query=""):
        return f"http://127.0.0.1:{self.port}/" + (f"?{query}" if query else "")

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                      ".js": "text/javascript"}

    def log_message(self, *args):
        pass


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


def screenshot(url, profile, out, size=(1024, 768), ready=r"first frame drawn", settle=1.5, timeout=120):
    """Opens url and saves a PNG of the page once a console line matches
    `ready` and `settle` seconds more have passed. Drives Chromium over its
    DevTools pipe (file descriptors 3 and 4), so the picture is taken when
    the app has drawn, however long loading takes on a busy machine."""
    to_chrome_r, to_chrome_w = os.pipe()
    from_chrome_r, from_chrome_w = os.pipe()

    def child_fds():
        os.dup2(to_chrome_r, 3)
        os.dup2(from_chrome_w, 4)

    args = base_args(profile) + [f"--window-size={size[0]},{size[1]}", "--remote-debugging-pipe", "about:blank"]
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=child_fds,
                            close_fds=False)
    os.close(to_chrome_r)
    os.close(from_chrome_w)
    writer = os.fdopen(to_chrome_w, "wb", buffering=0)
    reader = os.fdopen(from_chrome_r, "rb", buffering=0)
    pending = b""
    next_id = [0]
    deadline = time.monotonic() + timeout

    def receive():
        nonlocal pending
        while b"\0" not in pending:
            chunk = reader.read(65536)
            if not chunk:
                raise RuntimeError("Chromium closed its DevTools pipe")
            pending += chunk
        message, pending = pending.split(b"\0", 1)
        return json.loads(message)

    def call(method, params=None, session=None, events=None):
        next_id[0] += 1
        message = {"id": next_id[0], "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        writer.write(json.dumps(message).encode() + b"\0")
        while True:
            reply = receive()
            if reply.get("id") == next_id[0]:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            if events is not None:
                events.append(reply)

    try:
        target = call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        call("Runtime.enable", session=session)
        call("Page.enable", session=session)
        events = []
        call("Page.navigate", {"url": url}, session=session, events=events)
        drawn = None
        while drawn is None or time.monotonic() < drawn + settle:
            if time.monotonic() > deadline:
                return False
            if drawn is None:
                event = events.pop(0) if events else receive()
                if event.get("method") == "Runtime.consoleAPICalled":
                    texts = [str(a.get("value", "")) for a in event["params"].get("args", [])]
                    if re.search(ready, " ".join(texts)):
                        drawn = time.monotonic()
            else:
                time.sleep(0.1)
        shot = call("Page.captureScreenshot", {"format": "png"}, session=session)
        with open(out, "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        return True
    finally:
        try:
            call("Browser.close")
        except (RuntimeError, OSError, ValueError):
            pass
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        writer.close()
        reader.close()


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

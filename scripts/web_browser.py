"""Runs the browser version in headless Chromium: a static server on
127.0.0.1 for the site, Chromium with the page's console on its standard
error, and a PNG reader for screenshots. Used by the browser test and the
browser benchmark."""

import functools
import http.server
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


def screenshot(url, profile, out, size=(1024, 768), budget_ms=15000, timeout=120):
    args = base_args(profile) + [f"--window-size={size[0]},{size[1]}", f"--screenshot={out}",
                                 f"--virtual-time-budget={budget_ms}", url]
    subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout, check=False)
    return os.path.exists(out)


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

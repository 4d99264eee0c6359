#!/usr/bin/env python3
"""Figures of the browser version (build it first: bash scripts/web --build):
  - bytes sent for the page, its scripts and the wasm, gzip-compressed;
  - navigation to the first drawn frame in headless Chromium (median of 5,
    a fresh profile each time), and the desktop build's launch to its first
    frame on the same machine (median of 5; a window under Xvfb when there
    is one, else headless);
  - the browser's frame times over 600 frames of autoplayed puzzles (p50, p99).

Usage: bench/web_bench.py [SITE [DESKTOP_BINARY]]"""

import gzip
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import web_browser  # noqa: E402

RUNS = 5


def transfer_size(site):
    total = 0
    for name in ("index.html", "boot.js", "bimsy-toddlers.js", "bimsy-toddlers.wasm"):
        with open(os.path.join(site, name), "rb") as f:
            raw = f.read()
        packed = len(gzip.compress(raw, compresslevel=9))
        print(f"  {name:22} {len(raw):>9} bytes, gzip {packed:>9}")
        total += packed
    print(f"page + scripts + wasm, gzip: {total} bytes ({total / 1e6:.2f} MB)")


def browser_first_frames(server, work):
    times = []
    for i in range(RUNS):
        profile = os.path.join(work, f"first-{i}")
        lines, _ = web_browser.console_run(server.url("screen=KIPO_Home&seed=3&frames=30"), profile,
                                           r"^bimsy-exit ", timeout=120)
        for _, s in lines:
            m = re.search(r"first frame drawn (\d+) ms after navigation", s)
            if m:
                times.append(int(m.group(1)))
    print(f"browser, navigation to first drawn frame: median {statistics.median(times)} ms "
          f"over {len(times)} runs {times}")


def desktop_first_frames(binary, work):
    windowed = shutil.which("xvfb-run") is not None
    times = []
    for i in range(RUNS):
        data = os.path.join(work, f"desktop-{i}")
        args = [binary, "--screen", "KIPO_Home", "--seed", "3", "--frames", "30", "--data-dir", data]
        if windowed:
            args = ["xvfb-run", "-a", "-s", "-screen 0 1024x768x24"] + args
        else:
            args.append("--headless")
        started = time.monotonic()
        proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        for line in proc.stderr:
            if "first frame drawn" in line:
                times.append(round((time.monotonic() - started) * 1000))
        proc.wait()
    mode = "a window under Xvfb (xvfb-run's own start-up included)" if windowed else "headless"
    print(f"desktop, launch to first drawn frame ({mode}): median {statistics.median(times)} ms "
          f"over {len(times)} runs {times}")


def browser_frame_times(server, work):
    lines, _ = web_browser.console_run(server.url("theme=1&autoplay=50&seed=3&frames=600"),
                                       os.path.join(work, "frames"), r"^bimsy-exit ", timeout=300)
    for _, s in lines:
        if s.startswith("[info] web: ") and "steps;" in s:
            print("browser, " + s[len("[info] web: "):])
        if s.startswith("[info] loop: "):
            print("browser, the app's own count: " + s[len("[info] loop: "):])


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    site = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build-web", "site")
    binary = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "build", "bimsy-toddlers")
    transfer_size(site)
    work = tempfile.mkdtemp(prefix="bimsy-web-bench.")
    server = web_browser.Server(site)
    try:
        browser_first_frames(server, work)
        desktop_first_frames(binary, work)
        browser_frame_times(server, work)
    finally:
        server.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Figures of the browser version (build it first: bash scripts/web --build):
  - bytes sent for the page, its scripts and the wasm, gzip-compressed;
  - navigation to the first drawn frame in headless Chromium (median of 5,
    a fresh profile each time), and the desktop build's launch to its first
    drawn frame on the same machine (median of 5; a window on one Xvfb server
    started beforehand when there is one, else headless);
  - the browser's frame times over 600 frames of autoplayed puzzles.
Ends with one table of the figures and the machine's load (uptime).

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
FRAMES = 600
SITE_FILES = ("index.html", "boot.js", "bimsy-toddlers.js", "bimsy-toddlers.wasm")


def uptime():
    return subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()


def transfer_size(site):
    total = 0
    for name in SITE_FILES:
        with open(os.path.join(site, name), "rb") as f:
            raw = f.read()
        packed = len(gzip.compress(raw, compresslevel=9))
        print(f"  {name:22} {len(raw):>9} bytes, gzip -9 {packed:>9}")
        total += packed
    return total


def browser_first_frames(server, work):
    times = []
    for i in range(RUNS):
        lines, _ = web_browser.console_run(server.url("screen=KIPO_Home&seed=3&frames=30"),
                                           os.path.join(work, f"first-{i}"), r"^bimsy-exit ", timeout=120)
        for _, s in lines:
            m = re.search(r"first frame drawn (\d+) ms after navigation", s)
            if m:
                times.append(int(m.group(1)))
                print(f"  browser run {i + 1}: {m.group(1)} ms")
    return times


class Xvfb:
    """One X server for every desktop run, so its start-up is not counted."""

    def __init__(self):
        self.proc = None
        self.display = None
        if not shutil.which("Xvfb"):
            return
        for n in range(90, 110):
            if os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
                continue
            proc = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if os.path.exists(f"/tmp/.X11-unix/X{n}") or proc.poll() is not None:
                    break
                time.sleep(0.05)
            if proc.poll() is None and os.path.exists(f"/tmp/.X11-unix/X{n}"):
                self.proc, self.display = proc, f":{n}"
                return
            proc.kill()
            proc.wait()

    def close(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()


def desktop_first_frames(binary, work):
    x = Xvfb()
    times = []
    try:
        for i in range(RUNS):
            args = [binary, "--screen", "KIPO_Home", "--seed", "3", "--frames", "30", "--windowed",
                    "--data-dir", os.path.join(work, f"desktop-{i}")]
            env = dict(os.environ)
            if x.display:
                env["DISPLAY"] = x.display
            else:
                args.append("--headless")
            started = time.monotonic()
            proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env)
            for line in proc.stderr:
                if "first frame drawn" in line and len(times) == i:
                    times.append(round((time.monotonic() - started) * 1000))
                    print(f"  desktop run {i + 1}: {times[-1]} ms")
            proc.wait()
    finally:
        x.close()
    return times, ("a window under Xvfb" if x.display else "headless")


def browser_frame_times(server, work):
    lines, _ = web_browser.console_run(server.url(f"theme=1&autoplay=50&seed=3&frames={FRAMES}"),
                                       os.path.join(work, "frames"), r"^bimsy-exit ", timeout=600)
    for _, s in lines:
        m = re.search(r"web: (\d+) steps; work p50 ([\d.]+) ms, p99 ([\d.]+) ms; "
                      r"interval between steps p50 ([\d.]+) ms, p99 ([\d.]+) ms", s)
        if m:
            print("  " + s)
            return int(m.group(1)), [float(v) for v in m.groups()[1:]]
    return 0, None


def main():
    began = time.monotonic()
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    site = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build-web", "site")
    binary = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "build", "bimsy-toddlers")
    load_before = uptime()
    print("transfer size:")
    total = transfer_size(site)
    work = tempfile.mkdtemp(prefix="bimsy-web-bench.")
    server = web_browser.Server(site)
    try:
        print("browser, navigation to first drawn frame:")
        browser = browser_first_frames(server, work)
        print("desktop, launch to first drawn frame:")
        desktop, mode = desktop_first_frames(binary, work)
        print(f"browser, {FRAMES} frames of autoplay:")
        steps, frames = browser_frame_times(server, work)
    finally:
        server.close()
        shutil.rmtree(work, ignore_errors=True)

    def median(v):
        return f"{statistics.median(v):.0f} ms" if v else "not measured"

    rows = [
        ("transfer, page + scripts + wasm (gzip -9)", f"{total / 1e6:.2f} MB ({total} bytes)", "<= 3 MB",
         "met" if total <= 3e6 else "NOT MET"),
        (f"browser: navigation -> first frame, median of {len(browser)}", median(browser),
         " ".join(map(str, browser)), ""),
        (f"desktop ({mode}): launch -> first frame, median of {len(desktop)}", median(desktop),
         " ".join(map(str, desktop)), ""),
    ]
    if frames:
        rows += [
            (f"browser: frame work p50 / p99 over {steps} frames", f"{frames[0]:.2f} / {frames[1]:.2f} ms", "", ""),
            (f"browser: frame interval p50 / p99 over {steps} frames", f"{frames[2]:.2f} / {frames[3]:.2f} ms",
             "", ""),
        ]
    else:
        rows.append(("browser: frame times", "not measured", "", ""))
    width = max(len(r[0]) for r in rows)
    print()
    print(f"{'figure':{width}}  {'value':24} {'runs / limit':26}")
    for name, value, extra, verdict in rows:
        print(f"{name:{width}}  {value:24} {extra:26} {verdict}".rstrip())
    print(f"load before: {load_before}")
    print(f"load after:  {uptime()}")
    print(f"benchmark took {time.monotonic() - began:.0f} s")
    ok = total <= 3e6 and len(browser) == RUNS and len(desktop) == RUNS and steps >= FRAMES
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Figures of the browser version (build it first: bash scripts/web --build),
in headless Chromium driven over DevTools, on throttled profiles: a 4G-like
link (9 Mbit/s down, 170 ms), a 4x slower CPU and both, with the
viewports of a tablet held either way, a 1280x800 tablet and a phone held
either way:
  - a first visit (fresh profile): navigation to the first drawn frame, and
    the bytes (as sent, compressed) and requests the page made before it;
  - a warm visit (the same profile again once the offline copy is in);
  - the whole offline copy (the bytes the service worker keeps);
  - frame work and intervals over 600 frames of autoplayed puzzles, at full
    speed and at CPU x4.
Ends with the tables and the machine's load (uptime).

Usage: bench/web_bench.py [--quick] [SITE]
  --quick: the iPad-landscape row only"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import web_browser  # noqa: E402

FRAMES = 600
VIEWPORTS = [("iPad landscape", 1024, 768), ("iPad portrait", 768, 1024), ("tablet 1280x800", 1280, 800),
             ("phone portrait", 390, 844), ("phone landscape", 844, 390)]
# name: (network conditions or None, CPU slow-down)
FOURG = {"offline": False, "latency": 170, "downloadThroughput": 9e6 / 8, "uploadThroughput": 9e6 / 8 / 4}
PROFILES = [("none", None, 1), ("4G", FOURG, 1), ("CPU x4", None, 4), ("4G + CPU x4", FOURG, 4)]
GOALS = {"first frame, 4G + CPU x4": 2500, "warm": 1000, "bytes": 2e6, "requests": 20, "offline": 20e6}

OFFLINE_BYTES = """(async () => {
  let total = 0, files = 0;
  for (const name of await caches.keys()) {
    const cache = await caches.open(name);
    for (const req of await cache.keys()) {
      const r = await cache.match(req);
      total += (await r.blob()).size; files += 1;
    }
  }
  return total + ' ' + files;
})()"""


def uptime():
    return subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()


def throttle(page, network, cpu):
    page.enable_network(network)
    page.call("Emulation.setCPUThrottlingRate", {"rate": cpu})


def visit(page, url, timeout):
    """(ms to the first frame, bytes and requests before it) or None."""
    v = page.visit(url, timeout)
    return (v[0], v[1], len(v[2])) if v else None


def first_visit(server, work, tag, size, network, cpu, warm=False):
    """One cold visit (and a warm one after the offline copy is in, if asked)."""
    profile = os.path.join(work, tag)
    with web_browser.DevTools(profile, size) as page:
        page.set_viewport(*size)
        throttle(page, network, cpu)
        cold = visit(page, server.url("screen=KIPO_Home&seed=3"), 300)
        result = {"cold": cold}
        if warm and cold:
            ready = page.wait_console(r"^bimsy-offline-ready", 400) is not None
            if ready:
                time.sleep(1.0)
                result["offline"] = page.evaluate_async(OFFLINE_BYTES)
                result["warm"] = visit(page, server.url("screen=KIPO_Home&seed=3"), 120)
        return result


def frame_times(server, work, tag, cpu):
    with web_browser.DevTools(os.path.join(work, tag), (1024, 768)) as page:
        page.set_viewport(1024, 768)
        throttle(page, None, cpu)
        page.navigate(server.url(f"theme=1&autoplay=50&seed=3&frames={FRAMES}"))
        page.wait_console(r"^bimsy-exit ", 900)
        for _, s in page.lines:
            m = re.search(r"web: (\d+) steps; work p50 ([\d.]+) ms, p99 ([\d.]+) ms; "
                          r"interval between steps p50 ([\d.]+) ms, p99 ([\d.]+) ms", s)
            if m:
                return int(m.group(1)), [float(v) for v in m.groups()[1:]]
    return 0, None


def fmt_visit(v):
    if not v:
        return "not drawn"
    return f"{v[0]:>6} ms {v[1] / 1e6:6.2f} MB {v[2]:>4} req"


def main():
    began = time.monotonic()
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    quick = "--quick" in sys.argv
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    site = args[0] if args else os.path.join(root, "build-web", "site")
    load_before = uptime()
    work = tempfile.mkdtemp(prefix="bimsy-web-bench.")
    server = web_browser.Server(site)
    rows, warm, offline = [], {}, None
    ok = True
    try:
        for vname, w, h in VIEWPORTS[:1] if quick else VIEWPORTS:
            cells = []
            for pname, network, cpu in PROFILES:
                tag = f"{vname}-{pname}".replace(" ", "_").replace("+", "")
                want_warm = vname == VIEWPORTS[0][0]
                r = first_visit(server, work, tag, (w, h), network, cpu, warm=want_warm)
                print(f"  {vname:16} {pname:12} first visit {fmt_visit(r['cold'])}"
                      + (f"; warm {fmt_visit(r.get('warm'))}" if want_warm else ""), flush=True)
                cells.append(r["cold"])
                ok = ok and r["cold"] is not None
                if want_warm:
                    warm[pname] = r.get("warm")
                    if r.get("offline") and not offline:
                        offline = r["offline"]
            rows.append((vname, cells))
        frames = {}
        for cpu in (1, 4):
            frames[cpu] = frame_times(server, work, f"frames-{cpu}", cpu)
            steps, f = frames[cpu]
            print(f"  autoplay at CPU x{cpu}: " + (f"{steps} steps, work p50 {f[0]:.1f} p99 {f[1]:.1f} ms, "
                                                   f"interval p50 {f[2]:.1f} p99 {f[3]:.1f} ms" if f else
                                                   "not measured"), flush=True)
    finally:
        server.close()
        shutil.rmtree(work, ignore_errors=True)

    print()
    print("first visit: first frame / bytes / requests before it")
    print(f"{'viewport':16} " + " ".join(f"{p[0]:28}" for p in PROFILES))
    for vname, cells in rows:
        print(f"{vname:16} " + " ".join(f"{fmt_visit(c):28}" for c in cells))
    print("warm visit (iPad landscape): " + ", ".join(f"{p}: {fmt_visit(v)}" for p, v in warm.items()))
    if offline:
        total, files = (int(x) for x in offline.split())
        print(f"whole offline copy: {total / 1e6:.2f} MB in {files} files "
              f"({'met' if total <= GOALS['offline'] else 'NOT MET'}: <= 20 MB)")
    else:
        print("whole offline copy: not measured (no offline copy)")
    for cpu, (steps, f) in frames.items():
        if f:
            verdict = "" if cpu != 4 else (" (met: <= 50 ms)" if f[3] <= 50 else " (NOT MET: <= 50 ms)")
            print(f"frames at CPU x{cpu} over {steps} steps: work p50 {f[0]:.2f} / p99 {f[1]:.2f} ms, "
                  f"interval p50 {f[2]:.2f} / p99 {f[3]:.2f} ms{verdict}")
    goal = [c for c in (rows[0][1][3],) if c]
    if goal:
        ms, b, n = goal[0]
        print(f"goals on {rows[0][0]}, 4G + CPU x4: first frame {ms} ms "
              f"({'met' if ms <= GOALS['first frame, 4G + CPU x4'] else 'NOT MET'}: <= 2500), "
              f"{b / 1e6:.2f} MB ({'met' if b <= GOALS['bytes'] else 'NOT MET'}: <= 2 MB), "
              f"{n} requests ({'met' if n <= GOALS['requests'] else 'NOT MET'}: <= 20)")
    w4 = warm.get("4G + CPU x4")
    if w4:
        print(f"warm visit, 4G + CPU x4: {w4[0]} ms ({'met' if w4[0] <= GOALS['warm'] else 'NOT MET'}: <= 1000)")
    print(f"load before: {load_before}")
    print(f"load after:  {uptime()}")
    print(f"benchmark took {time.monotonic() - began:.0f} s")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

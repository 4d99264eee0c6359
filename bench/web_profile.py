#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Where the time goes from navigation to the first drawn frame of the
browser version (build it first: bash scripts/web --build): one visit in
headless Chromium, traced (DevTools Tracing), on a fresh profile or a warm
one, optionally on the benchmark's 4G-like link and a slower CPU. Prints
  - the page's own milestones (performance marks bimsy-…, from pre.js and
    the app) and every file fetched, with when it started and ended;
  - the page's main thread: busy and idle time, and the time spent in each
    kind of work (self time, by trace event name);
  - the other threads of the page's renderer (wasm compile, decoders).
--samples adds the JavaScript and wasm functions sampled on the main thread
(self and total time; wasm functions have names in a build linked with
--profiling-funcs). --trace FILE keeps the whole trace (chrome://tracing, DevTools' Performance
panel load it).

Usage: bench/web_profile.py [--cpu N] [--4g] [--warm] [--lang CODE] [--size WxH]
                            [--trace FILE] [SITE]"""

import argparse
import json
import os
import shutil
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import web_browser  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_bench import FOURG  # noqa: E402

CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "v8", "v8.wasm", "v8.execute",
              "disabled-by-default-v8.compile", "blink.user_timing", "loading", "toplevel", "blink",
              "disabled-by-default-devtools.timeline.frame", "gpu"]

ENTRIES = """JSON.stringify({
  marks: performance.getEntriesByType('mark').map(m => [m.name, m.startTime]),
  files: performance.getEntriesByType('resource').map(r => [r.name.replace(location.origin + '/', ''),
    r.startTime, r.responseStart, r.responseEnd, r.transferSize, r.encodedBodySize, r.decodedBodySize]),
  nav: (performance.getEntriesByType('navigation')[0] || {}).responseEnd || 0,
})"""


class Trace:
    def __init__(self, page):
        self.events, self.done = [], threading.Event()
        self.page = page
        page.on_event = self._event

    def _event(self, message):
        if message["method"] == "Tracing.dataCollected":
            self.events.extend(message["params"]["value"])
        elif message["method"] == "Tracing.tracingComplete":
            self.done.set()

    def start(self):
        self.page.call("Tracing.start", {"transferMode": "ReportEvents", "traceConfig": {
            "includedCategories": CATEGORIES, "recordMode": "recordAsMuchAsPossible"}}, browser=True)

    def stop(self):
        self.page.call("Tracing.end", browser=True)
        self.done.wait(120)
        return self.events


def threads_of(events):
    names = {}
    for e in events:
        if e.get("ph") == "M" and e.get("name") == "thread_name":
            names[(e["pid"], e["tid"])] = e["args"]["name"]
    return names


def self_times(events, start, end):
    """Self time (ms) by event name of complete events between start and end (us),
    and the thread's busy time: the top-level events' total."""
    spans = []
    for e in events:
        if e.get("ph") == "X" and "dur" in e:
            s, d = e["ts"], e["dur"]
            if s + d < start or s > end:
                continue
            s0, s1 = max(s, start), min(s + d, end)
            spans.append((s0, -(s1 - s0), s1, e["name"], e.get("args", {})))
        elif e.get("ph") in ("B", "E"):
            pass  # the renderer writes complete events for what matters here
    spans.sort()
    totals, stack, busy = {}, [], 0.0
    for s0, _, s1, name, args in spans:
        while stack and stack[-1][1] <= s0:
            stack.pop()
        if stack:
            parent = stack[-1]
            totals[parent[2]] = totals.get(parent[2], 0.0) - (s1 - s0)
        else:
            busy += s1 - s0
        label = name
        if name in ("EvaluateScript", "v8.compile") and args.get("data", {}).get("url"):
            label = f"{name} {args['data']['url'].rsplit('/', 1)[-1][:40]}"
        totals[label] = totals.get(label, 0.0) + (s1 - s0)
        stack.append((s0, s1, label))
    return {k: v / 1000 for k, v in totals.items()}, busy / 1000


def sampled(events, pid, start, end):
    """Self and total ms by function of the CPU samples of the page's main thread."""
    nodes, samples = {}, []
    chunks = [e for e in events if e.get("pid") == pid and e.get("name") == "ProfileChunk"]
    t = None
    for c in chunks:
        data = c["args"]["data"]
        prof = data.get("cpuProfile", {})
        for n in prof.get("nodes", []):
            nodes[n["id"]] = (n["callFrame"].get("functionName") or "(anonymous)", n.get("parent"))
        deltas = data.get("timeDeltas", [])
        if t is None:
            starts = [e["args"]["data"].get("startTime") for e in events
                      if e.get("pid") == pid and e.get("name") == "Profile" and e["id"] == c["id"]]
            t = starts[0] if starts and starts[0] else c["ts"]
        for sample, delta in zip(prof.get("samples", []), deltas):
            t += delta
            samples.append((t, sample))
    selfs, totals = {}, {}
    samples.sort()
    for i, (ts, node) in enumerate(samples):
        if not start <= ts <= end:
            continue
        dt = (samples[i + 1][0] - ts) if i + 1 < len(samples) else 0
        dt = min(dt, 10000)
        name = nodes.get(node, ("?", None))[0]
        selfs[name] = selfs.get(name, 0) + dt
        seen, n = set(), node
        while n is not None and n in nodes:
            fn = nodes[n][0]
            if fn not in seen:
                seen.add(fn)
                totals[fn] = totals.get(fn, 0) + dt
            n = nodes[n][1]
    return {k: v / 1000 for k, v in selfs.items()}, {k: v / 1000 for k, v in totals.items()}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("site", nargs="?")
    ap.add_argument("--cpu", type=float, default=4)
    ap.add_argument("--4g", dest="fourg", action="store_true")
    ap.add_argument("--warm", action="store_true")
    ap.add_argument("--lang")
    ap.add_argument("--size", default="1024x768")
    ap.add_argument("--trace")
    ap.add_argument("--samples", action="store_true")
    ap.add_argument("--top", type=int, default=25)
    a = ap.parse_args()
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    site = a.site or os.path.join(root, "build-web", "site")
    w, h = (int(x) for x in a.size.split("x"))
    work = tempfile.mkdtemp(prefix="bimsy-web-profile.")
    server = web_browser.Server(site)
    query = "screen=KIPO_Home&seed=3" + (f"&lang={a.lang}" if a.lang else "")
    try:
        with web_browser.DevTools(os.path.join(work, "p"), (w, h)) as page:
            page.set_viewport(w, h)
            page.enable_network(FOURG if a.fourg else None)
            page.call("Emulation.setCPUThrottlingRate", {"rate": a.cpu})
            if a.warm:
                if page.visit(server.url(query), 300) is None or \
                        page.wait_console(r"^bimsy-offline-ready", 400) is None:
                    print("web_profile: no offline copy for the warm visit", file=sys.stderr)
                    return 1
                time.sleep(1.0)
                page.navigate("about:blank")
                time.sleep(1.0)
            if a.samples:
                CATEGORIES.append("disabled-by-default-v8.cpu_profiler")
            trace = Trace(page)
            trace.start()
            v = page.visit(server.url(query), 300)
            entries = json.loads(page.evaluate(ENTRIES) or "{}")
            events = trace.stop()
            lines = list(page.lines)
    finally:
        server.close()
        shutil.rmtree(work, ignore_errors=True)
    if v is None:
        print("web_profile: no first frame; the page said:\n" + "\n".join(s for _, s in lines[-30:]), file=sys.stderr)
        return 1
    if a.trace:
        with open(a.trace, "w") as f:
            json.dump({"traceEvents": events}, f)

    print(f"first frame {v[0]} ms after navigation, {v[1] / 1e6:.2f} MB in {len(v[2])} requests "
          f"(CPU x{a.cpu:g}{', 4G' if a.fourg else ''}{', warm' if a.warm else ''}, {w}x{h})")
    print("\nmilestones (ms after navigation):")
    timeline = [(t, "mark  " + n) for n, t in entries.get("marks", [])]
    for name, start, first_byte, end, sent, body, size in entries.get("files", []):
        timeline.append((start, f"fetch {name[:60]:60} until {end:7.0f} (first byte {first_byte:6.0f}), "
                                f"{sent / 1e3:7.1f} kB sent, {size / 1e3:7.1f} kB"))
    for t, what in sorted(timeline):
        print(f"  {t:7.0f}  {what}")

    # The page's renderer: the process whose main thread has our marks.
    names = threads_of(events)
    origin = first = None
    pid = None
    for e in events:
        if e.get("cat", "").startswith("blink.user_timing") and e.get("name") == "bimsy-first-frame":
            first, pid = e["ts"], e["pid"]
    for e in events:
        if e.get("pid") == pid and e.get("name") == "navigationStart" and (origin is None or e["ts"] > origin):
            if first is None or e["ts"] <= first:
                origin = e["ts"]
    if first is None or origin is None:
        print("\nno bimsy-first-frame mark or navigationStart in the trace")
        return 0
    print(f"\nrenderer threads, navigation to the first frame ({(first - origin) / 1000:.0f} ms):")
    by_thread = {}
    for e in events:
        if e.get("pid") == pid:
            by_thread.setdefault(e["tid"], []).append(e)
    rows = []
    for tid, evs in by_thread.items():
        totals, busy = self_times(evs, origin, first)
        if busy >= 1:
            rows.append((busy, names.get((pid, tid), str(tid)), totals))
    for busy, name, totals in sorted(rows, reverse=True):
        print(f"  {name}: busy {busy:.0f} ms")
        for label, ms in sorted(totals.items(), key=lambda kv: -kv[1])[:a.top if name == "CrRendererMain" else 8]:
            if ms >= 1:
                print(f"      {ms:7.0f} ms  {label}")
    # The browser's code cache of the wasm: a hit brings the optimised code of
    # the functions a last visit ran hot, so fewer are compiled on first call.
    wasm = [e for e in events if e.get("pid") == pid and origin <= e.get("ts", 0) <= first]
    hits = [e for e in wasm if e.get("name") == "v8.wasm.moduleCacheHit"]
    invalid = [e for e in wasm if e.get("name", "").startswith("v8.wasm.moduleCacheInvalid")]
    lazy = [e for e in wasm if e.get("name") == "wasm.CompileLazy"]
    print("\nwasm code cache: " + (f"hit, {hits[0]['args'].get('consumedCacheSize', 0) / 1e6:.2f} MB"
                                   if hits else "no entry") + (", found invalid" if invalid else "") +
          f"; {len(lazy)} functions compiled on first call before the first frame "
          f"({sum(e.get('dur', 0) for e in lazy) / 1000:.0f} ms)")
    if a.samples:
        selfs, totals = sampled(events, pid, origin, first)
        for title, table in (("self", selfs), ("total", totals)):
            print(f"\nmain thread samples, {title} time:")
            for name, ms in sorted(table.items(), key=lambda kv: -kv[1])[:a.top * 2]:
                print(f"  {ms:7.0f} ms  {name[:110]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

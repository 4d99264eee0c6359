#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The browser version in Chromium, WebKit and Firefox: two puzzles solved by
autoplay, the progress still there in a second run of the same profile (read
back with ?dump-data=1), the home screen drawn in a screenshot, the page
turned between landscape and portrait while it plays, a finger opening a
puzzle, the sound started by the first touch, a second tab waiting behind
"already open" until play moves there, the site playing from its offline
copy once the server has stopped, each script the app writes in (a puzzle
played by touch, then the parents' corner through its gate, tab by tab,
without a character no face has), and children named in Arabic and Chinese
on an English page; in Chromium, whose DevTools give
the network, also what a first visit downloads before its first frame (in
German, and in Chinese with its face cut to its texts), a
Playtime picture that arrives late, a new build reaching a returning
visitor, and a hidden page pausing its frames and sound.

A scenario is a function of a Run (its engine, server, work folder and
pages); add one to SCENARIOS and it runs in every engine.

Usage: browser_test.py SITE WORKDIR [--engines chromium,webkit,firefox] [--only NAME,...]"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time
import traceback
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import web_browser  # noqa: E402

failures = []
printing = threading.Lock()


class Run:
    """One scenario in one engine: its own server (the offline one stops it)
    and profiles under its own folder."""

    def __init__(self, engine, site, work, display):
        self.engine, self.display = engine, display
        self.server = web_browser.Server(site, console_shim=engine == "webkit")
        self.work = work
        os.makedirs(work, exist_ok=True)

    def open(self, name="profile", size=(1024, 768)):
        return web_browser.ENGINES[self.engine](os.path.join(self.work, name), size, self.display)

    def path(self, name):
        return os.path.join(self.work, name)

    def check(self, ok, what, lines=None):
        what = f"[{self.engine}] {what}"
        with printing:
            print(("ok   " if ok else "FAIL ") + what, flush=True)
            if not ok:
                failures.append(what)
                if lines:
                    print("  console (last 40 lines):")
                    for t, s in list(lines)[-40:]:
                        print(f"  {t:7.2f} {s}")
        return ok


CANVAS = "[document.getElementById('canvas').width, document.getElementById('canvas').height].join('x')"


def dark(p):
    return 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2] < 110


def dark_share(rows):
    h, w = len(rows), len(rows[0])
    points = [rows[y][x] for y in range(0, h, 4) for x in range(0, w, 4)]
    return sum(dark(p) for p in points) / len(points)


def dark_box(rows, cell=16):
    """The box (x0, y0, x1, y1) of the largest patch of wholly dark cells: on
    the home screen, the Space button's night sky (texts are too thin to fill
    a cell)."""
    h, w = len(rows), len(rows[0])
    cells = {(cx, cy) for cy in range(0, h - cell + 1, cell) for cx in range(0, w - cell + 1, cell)
             if all(dark(rows[y][x]) for y in range(cy, cy + cell, 4) for x in range(cx, cx + cell, 4))}
    best = []
    while cells:
        patch, todo = [], [cells.pop()]
        while todo:
            cx, cy = todo.pop()
            patch.append((cx, cy))
            for n in ((cx + cell, cy), (cx - cell, cy), (cx, cy + cell), (cx, cy - cell)):
                if n in cells:
                    cells.remove(n)
                    todo.append(n)
        if len(patch) > len(best):
            best = patch
    if not best:
        return None
    xs, ys = [x for x, _ in best], [y for _, y in best]
    return min(xs), min(ys), max(xs) + cell, max(ys) + cell


def turn(run, page, width, height, what):
    page.set_viewport(width, height)
    follows = page.wait_true(f"{CANVAS} === '{width}x{height}'", 20)
    run.check(follows, f"{what}: the canvas follows to {width}x{height} ({page.evaluate(CANVAS)})")
    return follows


def errors_in(lines):
    return [s for _, s in lines if s.startswith("[error]")]


def turning_in_a_puzzle(run):
    """A tablet turned while a child plays a puzzle: the canvas follows and
    autoplay goes on to solve it in portrait."""
    with run.open("profile-turn") as page:
        page.navigate(run.server.url("theme=1&autoplay=1&seed=3"))
        drawn = page.wait_console(r"first frame drawn", 120)
        run.check(drawn is not None, "turning in a puzzle: the puzzle drawn in landscape", page.lines)
        if drawn is None:
            return
        time.sleep(1.0)  # its pieces come in
        turn(run, page, 768, 1024, "turning to portrait during a puzzle")
        ended = page.wait_console(r"^bimsy-exit ", 240)
        texts = [s for _, s in page.lines]
        run.check(any("puzzle 1 of 1 solved" in s for s in texts) and ended == "bimsy-exit 0",
                  "turning in a puzzle: it is solved after the turn and the run ends with bimsy-exit 0", page.lines)
        run.check(not errors_in(page.lines), "turning in a puzzle: no errors on the console", page.lines)


def turning_at_home(run):
    """Turned to portrait at home, every theme button is whole on the screen
    and a finger on the Space one opens its puzzle; turned back, the puzzle
    fills the landscape page."""
    with run.open("profile-home-turn") as page:
        page.navigate(run.server.url("screen=KIPO_Home&seed=3"))
        run.check(page.wait_console(r"first frame drawn", 120) is not None, "turning at home: the home screen drawn",
                  page.lines)
        if not turn(run, page, 768, 1024, "turning the home screen to portrait"):
            return
        shot = run.path("home-portrait.png")
        box = None
        for _ in range(30):  # the first frame at the new size may take a moment on a busy machine
            time.sleep(0.5)
            page.screenshot(shot)
            w, h, rows = web_browser.read_png(shot)
            box = dark_box(rows)
            if box is not None:
                break
        run.check((w, h) == (768, 1024) and box is not None and box[0] > 0 and box[1] > 0,
                  f"turning at home: in portrait the Space button is whole on the screen ({w}x{h}, box {box}, {shot})")
        if box is None:
            return
        page.tap((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
        opened = 0.0
        shot = run.path("puzzle-portrait.png")
        for _ in range(40):
            time.sleep(0.5)
            page.screenshot(shot)
            opened = dark_share(web_browser.read_png(shot)[2])
            if opened > 0.6:
                break
        run.check(opened > 0.6,
                  f"turning at home: a finger on it in portrait opens the Space puzzle ({opened:.0%} night sky, {shot})")
        if not turn(run, page, 1024, 768, "turning the puzzle back to landscape"):
            return
        time.sleep(1.5)
        shot = run.path("puzzle-landscape.png")
        page.screenshot(shot)
        w, h, rows = web_browser.read_png(shot)
        share = dark_share(rows)
        run.check((w, h) == (1024, 768) and share > 0.6,
                  f"turning at home: back in landscape the puzzle fills the page ({w}x{h}, {share:.0%} night sky, {shot})")


def progress(run):
    """Two puzzles solved, then read back by a second run of the same profile
    (a browser started again, where the engine keeps its profile)."""
    page = run.open("profile")
    try:
        page.navigate(run.server.url("theme=1&autoplay=2&seed=3"))
        page.wait_console(r"^bimsy-exit ", 300)
        texts = [s for _, s in page.lines]
        solved = [s for s in texts if re.search(r"autoplay: puzzle \d+ of 2 solved", s)]
        run.check(len(solved) == 2, f"two puzzles solved in the browser ({len(solved)})", page.lines)
        run.check("bimsy-exit 0" in texts, "the run ends with bimsy-exit 0", page.lines)
        errors = errors_in(page.lines)
        run.check(not errors, "no errors on the console: " + "; ".join(errors[:3]), page.lines)

        page = page.restart()
        page.navigate(run.server.url("dump-data=1"))
        page.wait_console(r"^bimsy-exit ", 120)
        dump = "\n".join(s for _, s in page.lines)
        again = "a second run" + ("" if page.keeps_profile else " in the same browser")
        for scene in ("Space_01", "Space_02"):
            run.check(re.search(re.escape(scene) + r"[^\n;]*Scene Completed", dump) is not None,
                      f"{again} reads {scene} as \"Scene Completed\"", page.lines)
        run.check(re.search(r'"LastPuzzleSolvedInTheme\d+"\s*:\s*2\b', dump) is not None,
                  f"{again} reads the resume point 2", page.lines)
        run.check("bimsy-exit 0" in dump, "the dump ends with bimsy-exit 0", page.lines)
    finally:
        page.close()


def home_screenshot(run):
    shot = run.path("home.png")
    with run.open("profile-shot") as page:
        page.navigate(run.server.url("screen=KIPO_Home&seed=3"))
        made = page.wait_console(r"first frame drawn", 120) is not None
        if made:
            time.sleep(1.5)
            page.screenshot(shot)
    run.check(made, f"a screenshot of the page ({shot})")
    if not made:
        return
    w, h, rows = web_browser.read_png(shot)
    colours = set()
    background = rows[0][0]
    differing = 0
    for y in range(0, h, 4):
        for x in range(0, w, 4):
            p = rows[y][x]
            colours.add(p)
            differing += p != background
    share = differing / ((h // 4) * (w // 4))
    # The home screen: a picture of many colours over most of the page.
    run.check(len(colours) > 200 and share > 0.3,
              f"the screenshot shows a drawn screen ({len(colours)} colours, {share:.0%} off the corner's)")


AUDIO_STATE = "(window.Module && Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none')"


def sound_on_first_touch(run):
    """Browsers start sound only after a touch: the first one starts it,
    with the engine's own autoplay policy."""
    with run.open("profile-sound") as page:
        page.navigate(run.server.url("screen=KIPO_Home&seed=3"))
        drawn = page.wait_console(r"first frame drawn", 120) is not None
        run.check(drawn, "sound: the home screen drawn", page.lines)
        if not drawn:
            return
        before = page.evaluate(AUDIO_STATE)
        page.tap(8, 8)  # the corner of the sky, away from the buttons
        running = page.wait_true(f"{AUDIO_STATE} === 'running'", 20)
        run.check(running, f"sound: the first touch starts it ({before} before, {page.evaluate(AUDIO_STATE)} after)",
                  page.lines)


def offline(run):
    """Once the service worker has its copy, and with the server gone, the site plays."""
    page = run.open("profile-offline")
    try:
        # A run that ends at once leaves the machine to the worker's copying.
        page.navigate(run.server.url("dump-data=1"))
        ready = page.wait_console(r"^bimsy-offline-ready", 240) is not None
        run.check(ready, "the service worker has the offline copy", page.lines)
        run.server.close()
        page = page.restart()
        page.navigate(run.server.url("screen=KIPO_Home&frames=60"))
        page.wait_console(r"^bimsy-exit ", 120)
        texts = [s for _, s in page.lines]
        run.check("bimsy-exit 0" in texts and not errors_in(page.lines),
                  "with the server stopped the site still plays from the offline copy", page.lines)
    finally:
        page.close()


def first_visit(run):
    """Before its first frame a first visit in German gets the program, one
    bundle of the first screen's files and the German clips, compressed:
    no WAV and no other language's clips, at most 2 MB in at most 20 requests."""
    server, work, check = run.server, run.work, run.check
    with web_browser.DevTools(os.path.join(work, "profile-first")) as page:
        page.enable_network()
        encodings = {}
        v = page.visit(server.url("screen=KIPO_Home&seed=3&lang=de"), 120)
        check(v is not None, "first visit: the home screen drawn", page.lines)
        if v is None:
            return
        ms, sent, urls = v
        names = [u.split("/", 3)[-1] for u in urls]
        check(sent <= 2e6 and len(urls) <= 20,
              f"first visit: {sent / 1e6:.2f} MB in {len(urls)} requests before the first frame "
              f"(at most 2 MB, 20): {' '.join(names)}")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not any("lang-de." in u for _, m, p in page.network
                                                       if m == "Network.requestWillBeSent"
                                                       for u in [p["request"]["url"]]):
            time.sleep(0.2)
        fetched = [p["request"]["url"] for _, m, p in page.network if m == "Network.requestWillBeSent"]
        for _, m, p in page.network:
            if m == "Network.responseReceived":
                encodings[p["response"]["url"]] = {k.lower(): v for k, v in p["response"]["headers"].items()}
        voices = sorted({re.sub(r"\.[0-9a-f]{16}\.bin$", "", u.rsplit("/", 1)[-1]) for u in fetched
                         if "/lang-" in u})
        check(voices == ["lang-de"], f"first visit: only the German clips are fetched ({voices})")
        check(not [u for u in fetched if u.endswith(".wav")], "first visit: no WAV is fetched")
        texts = [int(m.group(1)) for _, line in page.lines for m in [re.search(r"languages: de \((\d+) texts\)", line)]
                 if m]
        check(texts and texts[-1] > 0, f"first visit: the German texts are read from their bundle ({texts})",
              page.lines)
        packed = [u for u, h in encodings.items() if re.search(r"\.(wasm|js|bin|json)$", u)]
        plain = [u for u in packed if encodings[u].get("content-encoding") not in ("br", "gzip")]
        check(packed and not plain, f"first visit: the program, scripts and bundles come compressed ({plain})")


def chinese_first_visit(run):
    """A first visit in Chinese gets its face cut to the language's texts (the
    whole one is 5 MB) and stays under 2 MB before its first frame; the whole
    face follows with the rest of the site and the app takes it in."""
    with web_browser.DevTools(os.path.join(run.work, "profile-zh")) as page:
        page.enable_network()
        v = page.visit(run.server.url("screen=KIPO_Home&seed=3&lang=zh_CN"), 120)
        run.check(v is not None, "Chinese first visit: the home screen drawn", page.lines)
        if v is None:
            return
        whole = re.compile(r"/wqy-microhei\.[0-9a-f]{16}\.ttc$")
        early = [u for u in v[2] if whole.search(u)]
        run.check(v[1] <= 2e6 and not early, f"Chinese first visit: {v[1] / 1e6:.2f} MB before the first frame "
                  f"(at most 2 MB), without the whole face ({early})")
        # The rest comes 15 s after start on the home screen.
        taken = page.wait_console(r"text: the whole WenQuanYi Micro Hei is here", 90)
        run.check(taken is not None, "Chinese first visit: the whole face arrives later and is taken in", page.lines)


def late_playtime_picture(run):
    """A Playtime background held back by the server is drawn once it comes."""
    server, work, check = run.server, run.work, run.check
    server.delays.append((r"background_space\.", 6.0))
    with web_browser.DevTools(os.path.join(work, "profile-late")) as page:
        page.navigate(server.url("screen=PlayTime_Space&seed=3"))
        drawn = page.wait_console(r"first frame drawn", 120)
        check(drawn is not None, "late picture: the Playtime screen drawn", page.lines)
        if drawn is None:
            return

        def spread(name):
            shot = os.path.join(work, name)
            page.screenshot(shot)
            rows = web_browser.read_png(shot)[2]
            points = [rows[y][x] for y in range(0, len(rows), 8) for x in range(0, len(rows[0]), 8)]
            common = max(set(points), key=points.count)
            return points.count(common) / len(points), shot

        before, shot = spread("late-before.png")
        check(before > 0.5, f"late picture: before it arrives the background is flat ({before:.0%} one colour, {shot})")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and not [p for _, p in server.served if "background_space." in p]:
            time.sleep(0.2)
        time.sleep(2.0)
        after, shot = spread("late-after.png")
        check(after < 0.3, f"late picture: once it has come it is drawn ({after:.0%} one colour, {shot})", page.lines)
        check(not [s for _, s in page.lines if s.startswith("[error]")], "late picture: no errors", page.lines)


def pictures_again(run):
    """A puzzle opened a second time draws its backdrop again: by then its file
    is in the page's file system, sent as WebP, which only the browser decodes."""
    with run.open("profile-again") as page:
        page.navigate(run.server.url("screen=KIPO_Home&seed=3"))
        for visit in ("first", "second"):
            home = until(page, lambda s: s.name == "KIPO_Home" and s.has("ButtonTheme1"), 120)
            if not run.check(home is not None, f"again: the home screen before the {visit} visit", page.lines):
                return
            home.tap("ButtonTheme1")
            share, shot = 0.0, run.path(f"again-{visit}.png")
            for _ in range(40):
                time.sleep(0.5)
                page.screenshot(shot)
                share = dark_share(web_browser.read_png(shot)[2])
                if share > 0.6:
                    break
            run.check(share > 0.6, f"again: the {visit} visit draws the Space backdrop ({share:.0%} night sky, {shot})")
            puzzle = until(page, lambda s: s.name == "Puzzles" and s.has("ButtonHomeInvisible"), 30)
            if not run.check(puzzle is not None, "again: the puzzle's home button" +
                             ("" if puzzle else f" (controls {sorted(Screen(page).state.get('controls', {}))})")):
                return
            puzzle.tap("ButtonHomeInvisible")
            panel = until(page, lambda s: s.has("ButtonMenuPanel_Home"), 10)
            if not run.check(panel is not None, "again: its menu opens" +
                             ("" if panel else f" (controls {sorted(Screen(page).state.get('controls', {}))})")):
                return
            panel.tap("ButtonMenuPanel_Home")
        errors = errors_in(page.lines)
        run.check(not errors, "again: no errors on the console: " + "; ".join(errors[:3]), page.lines)


def returning_visitor(run):
    """A file changed in a new build reaches a visitor who comes back online,
    on that visit, without any version number changing by hand."""
    server, work, check = run.server, run.work, run.check
    site = server.site
    stage = os.path.join(os.path.dirname(os.path.abspath(site)), "stage")
    profile = os.path.join(work, "profile-return")
    read = "FS.readFile('/content/CREDITS.txt', {encoding: 'utf8'})"
    with web_browser.DevTools(profile) as page:
        page.navigate(server.url("theme=1&autoplay=1&seed=3"))
        ready = page.wait_console(r"^bimsy-offline-ready", 300)
        check(ready is not None, "returning visitor: the first visit has its offline copy", page.lines)
        if ready is None:
            return
    marker = f"changed for the returning-visitor test {os.getpid()}"
    new_stage, new_site = os.path.join(work, "stage-2"), os.path.join(work, "site-2")
    shutil.copytree(stage, new_stage)
    with open(os.path.join(new_stage, "content", "CREDITS.txt"), "a") as f:
        f.write("\n" + marker + "\n")
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    subprocess.run([sys.executable, os.path.join(root, "scripts", "web_site.py"), new_stage, new_site,
                    os.path.join(root, "src", "engine", "web", "sw.js"), "",
                    os.path.join(os.path.dirname(os.path.abspath(site)), "convert-cache")],
                   check=True, stderr=subprocess.DEVNULL)
    server.site = new_site
    with web_browser.DevTools(profile) as page:
        page.navigate(server.url("screen=KIPO_Home&seed=3"))
        drawn = page.wait_console(r"first frame drawn", 120)
        text = page.evaluate(read) if drawn else ""
        check(drawn is not None and marker in (text or ""),
              "returning visitor: the changed file is there on the next visit", page.lines)


def hidden_page(run):
    """A hidden page stops its frames and its sound; both come back with it."""
    server, work, check = run.server, run.work, run.check
    frame = "Browser.mainLoop.currentFrameNumber"
    sound = "Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'"

    def show(hidden):
        # What the browser does when the tab goes to the background or comes back.
        page.evaluate("Object.defineProperty(document, 'hidden', {configurable: true, get: () => %s});"
                      "Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => '%s'});"
                      "document.dispatchEvent(new Event('visibilitychange'))"
                      % ("true" if hidden else "false", "hidden" if hidden else "visible"))

    with web_browser.DevTools(os.path.join(work, "profile-hidden")) as page:
        page.navigate(server.url("screen=KIPO_Home&seed=3"))
        check(page.wait_console(r"first frame drawn", 120) is not None, "hidden page: drawn", page.lines)
        page.wait_true(f"{sound} === 'running'", 10)
        was = page.evaluate(sound)
        show(True)
        time.sleep(0.5)
        a = page.evaluate(frame)
        time.sleep(1.0)
        b = page.evaluate(frame)
        muted = page.wait_true(f"{sound} !== 'running'", 10)
        check(a == b and muted, f"hidden page: no frames ({a} then {b}) and the sound stopped ({page.evaluate(sound)})")
        show(False)
        moved = page.wait_true(f"{frame} > {b + 10}", 10)
        back = page.wait_true(f"{sound} === 'running'", 10) if was == "running" else True
        check(moved and back, f"hidden page: shown again, frames and sound go on ({page.evaluate(frame)}, "
              f"{page.evaluate(sound)}, before hiding {was})", page.lines)


COVER = "!!document.getElementById('already-open')"
STARTED = "!!(window.Module && Module.calledRun)"


def two_tabs(run):
    """One running copy per profile: a second tab waits behind "already
    open" without starting, so it cannot overwrite what the first one writes;
    its button moves play there and the first tab waits in its turn, until
    its own button takes play back. Every puzzle either tab solved is kept."""
    with run.open("profile-tabs") as a:
        a.navigate(run.server.url("theme=1&autoplay=1&seed=3"))
        run.check(a.wait_console(r"^bimsy-exit ", 240) == "bimsy-exit 0",
                  "two tabs: the first tab solves a puzzle", a.lines)
        b = a.new_tab()
        b.navigate(run.server.url("theme=2&autoplay=1&seed=3"))
        waits = b.wait_true(COVER, 60)
        run.check(waits and not b.evaluate(STARTED) and not [s for _, s in b.lines if s.startswith("app:")],
                  "two tabs: the second tab shows \"already open\" and has not started", b.lines)
        if not waits:
            return
        b.activate()
        run.check(b.tap_element("#play-here"), "two tabs: the second tab's button is shown")
        run.check(b.wait_console(r"^bimsy-exit ", 240) == "bimsy-exit 0" and
                  any("puzzle 1 of 1 solved" in s for _, s in b.lines),
                  "two tabs: with play moved there the second tab solves a puzzle", b.lines)
        run.check(a.wait_true(COVER, 30), "two tabs: the first tab now shows \"already open\"", a.lines)
        a.activate()
        mark = len(a.lines)
        a.tap_element("#play-here")
        run.check(a.wait_console(r"^bimsy-exit ", 240, after=mark) == "bimsy-exit 0",
                  "two tabs: its button takes play back and the first tab solves another puzzle", a.lines)
        run.check(b.wait_true(COVER, 30), "two tabs: the second tab waits again", b.lines)
        b.close()
        mark = len(a.lines)
        a.navigate(run.server.url("dump-data=1"))
        a.wait_console(r"^bimsy-exit ", 120, after=mark)
        dump = "\n".join(s for _, s in a.lines[mark:])
        solved = sorted(set(re.findall(r"(\w+_\d+)[^\n;]*Scene Completed", dump)))
        run.check(len(solved) == 3, f"two tabs: the three puzzles the two tabs solved are kept ({', '.join(solved)})",
                  a.lines)


ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SHOTS = os.environ.get("BIMSY_WEB_SHOTS")  # where screenshots to look at are kept, if given


def po_text(code, msgid):
    """A text's translation in po/CODE.po."""
    with open(os.path.join(ROOT, "po", code + ".po"), encoding="utf-8") as f:
        m = re.search(r'^msgid "' + re.escape(msgid) + r'"\nmsgstr "((?:[^"\\]|\\.)*)"', f.read(), re.M)
    return m.group(1) if m else None


COVER_TEXTS = ("JSON.stringify((() => { const c = document.getElementById('already-open'), p = c.querySelector('p');"
               " return [p.textContent, document.getElementById('play-here').textContent,"
               " getComputedStyle(p).direction, c.lang]; })())")


def cover_language(run):
    """A second tab's "already open" speaks the app's language: German when
    asked for, Arabic read right to left, and when nothing is asked the
    language the running tab speaks (the browser's own is English)."""
    message, button = "Bimsy Toddlers is already open in another tab.", "Play here"
    with run.open("profile-cover") as a:
        a.navigate(run.server.url("screen=KIPO_Home&lang=de&seed=3"))
        drawn = a.wait_console(r"first frame drawn", 120) is not None
        run.check(drawn, "cover language: the first tab plays in German", a.lines)
        if not drawn:
            return
        for query, code, rtl in (("lang=de&", "de", False), ("lang=ar&", "ar", True), ("", "de", False)):
            what = f"cover language: a second tab with ?{query or '(no language)'}"
            b = a.new_tab()
            try:
                b.navigate(run.server.url(query + "screen=KIPO_Home&seed=3"))
                shown = b.wait_true(COVER, 60) and b.wait_true(
                    "document.getElementById('play-here').textContent !== ''", 10)
                run.check(shown, f"{what}: the cover is shown", b.lines)
                if not shown:
                    continue
                time.sleep(0.5)  # its texts come with its file
                got = json.loads(b.evaluate(COVER_TEXTS))
                want = [po_text(code, message), po_text(code, button)]
                run.check(got[:2] == want and got[3] == code,
                          f"{what}: its texts are in {code} ({got[:2]}, lang {got[3]!r}; want {want})", b.lines)
                if rtl:
                    run.check(got[2] == "rtl", f"{what}: it reads right to left ({got[2]})")
                if SHOTS and rtl and run.engine == "chromium":
                    b.screenshot(os.path.join(SHOTS, "cover-ar.png"))
            finally:
                b.close()


ICONS = r"""(async () => {
  const link = document.querySelector('link[rel=manifest]');
  const manifest = await (await fetch(link.href)).json();
  const files = await (await fetch(document.querySelector('meta[name=bimsy-files]').content)).json();
  const kept = new Set(files.shell.map(u => new URL(u, location.href).href));
  const list = (manifest.icons || []).map(i => ({src: new URL(i.src, link.href).href, sizes: i.sizes, purpose: i.purpose || 'any'}));
  for (const l of document.querySelectorAll('link[rel=apple-touch-icon], link[rel=icon]')) {
    list.push({src: l.href, sizes: l.getAttribute('sizes'), purpose: l.rel});
  }
  const out = [];
  for (const i of list) {
    const r = await fetch(i.src);
    const e = {name: i.src.split('/').pop(), sizes: i.sizes, purpose: i.purpose, status: r.status, kept: kept.has(i.src)};
    if (r.ok) {
      const bmp = await createImageBitmap(await r.blob());
      const c = document.createElement('canvas');
      c.width = bmp.width; c.height = bmp.height;
      const g = c.getContext('2d');
      g.drawImage(bmp, 0, 0);
      const d = g.getImageData(0, 0, c.width, c.height).data;
      // The face (yellow to brown: far more red than blue) inside or outside the central 80 % circle.
      let clear = 0, faceIn = 0, faceOut = 0;
      for (let y = 0; y < c.height; y++) for (let x = 0; x < c.width; x++) {
        const k = 4 * (y * c.width + x);
        if (d[k + 3] < 255) clear++;
        if (d[k + 3] > 128 && d[k] - d[k + 2] > 60) {
          if (Math.hypot(x + 0.5 - c.width / 2, y + 0.5 - c.height / 2) > 0.4 * c.width) faceOut++; else faceIn++;
        }
      }
      Object.assign(e, {size: c.width + 'x' + c.height, clear: clear, faceIn: faceIn, faceOut: faceOut});
    }
    out.push(e);
  }
  window.bimsyIcons = JSON.stringify(out);
})().catch(e => { window.bimsyIcons = JSON.stringify({error: String(e)}); })"""


def web_app_icons(run):
    """The icons a home screen takes the site by: the manifest's 192 and 512
    (any) and a maskable 512 whose face stays in the central 80 % circle, and
    an opaque apple-touch-icon (iOS would fill transparency with black);
    each at its stated size, named by hash and in the offline copy."""
    with run.open("profile-icons") as page:
        page.navigate(run.server.url("screen=KIPO_Home&frames=30"))
        page.wait_true("!!document.querySelector('meta[name=bimsy-files]')", 60)
        page.evaluate(ICONS)
        done = page.wait_true("!!window.bimsyIcons", 60)
        got = json.loads(page.evaluate("window.bimsyIcons")) if done else {"error": "no answer"}
        run.check(isinstance(got, list), f"icons: read ({got if not isinstance(got, list) else len(got)})")
        if not isinstance(got, list):
            return
        for i in got:
            what = f"icons: {i['purpose']} {i['name']}"
            run.check(i["status"] == 200 and i.get("size") == i["sizes"] and i["kept"] and
                      re.search(r"\.[0-9a-f]{16}\.png$", i["name"]) is not None,
                      f"{what} is there at its stated size, named by hash, kept offline ({i})")
            if i["purpose"] in ("maskable", "apple-touch-icon"):
                run.check(i.get("clear") == 0, f"{what} is opaque ({i.get('clear')} pixels not)")
            if i["purpose"] == "maskable":
                run.check(i.get("faceOut") == 0 and i.get("faceIn", 0) > 0,
                          f"{what}: the face is within the central 80 % circle ({i.get('faceIn')} in, "
                          f"{i.get('faceOut')} out)")
        listed = sorted((i["purpose"], i["sizes"]) for i in got)
        want = sorted([("any", "192x192"), ("any", "512x512"), ("maskable", "512x512"),
                       ("apple-touch-icon", "180x180"), ("icon", "192x192")])
        run.check(listed == want, f"icons: the manifest and the page name {listed} (want {want})")


def shift_of(before, after, box, span):
    """The move (dx, dy) within +-span (x0, x1, y0, y1) that best carries what
    `before` shows in box (x0, y0, x1, y1) onto `after`; its mean difference,
    and the difference where it stood."""
    x0, y0, x1, y1 = box
    h, w = len(after), len(after[0])

    def diff(dx, dy):
        total = n = 0
        for y in range(y0, y1, 2):
            for x in range(x0, x1, 2):
                if 0 <= x + dx < w and 0 <= y + dy < h:
                    a, b = before[y][x], after[y + dy][x + dx]
                    total += abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2])
                    n += 1
        return total / max(1, n)

    best = min(((dx, dy) for dx in range(span[0], span[1] + 1) for dy in range(span[2], span[3] + 1)),
               key=lambda d: diff(*d))
    return best, diff(*best), diff(0, 0)


def bar_bottom(rows, w):
    """The row of the star bar's lower edge (light on the dark sky): the
    median over columns of its middle of the lowest light pixel near the
    bottom, so a piece lying on it does not count; None if not found."""
    h = len(rows)
    found = []
    for x in range(int(w * 0.3), int(w * 0.7), 3):
        for y in range(h - 1, max(0, h - 90), -1):
            if min(rows[y][x]) > 180:
                found.append(y)
                break
    return sorted(found)[len(found) // 2] if len(found) > 20 else None


INSETS = {"top": 0, "right": 47, "bottom": 21, "left": 47}  # a phone held landscape, notch on the left


def set_insets(run, page, insets):
    """The safe area as the browser gives it: through DevTools where the
    engine has that (Chromium), else on the page's probe element itself.
    Says which."""
    if run.engine == "chromium":
        try:
            page.call("Emulation.setSafeAreaInsetsOverride", {"insets": insets})
            return "the browser's env(safe-area-inset-*)"
        except RuntimeError:
            pass
    page.evaluate("document.getElementById('bimsy-safe-area').style.padding = '%(top)dpx %(right)dpx %(bottom)dpx "
                  "%(left)dpx'" % insets)
    return "the page's probe element"


def safe_area(run):
    """A phone with a notch, held landscape: once the browser reports its
    safe-area insets, the corner buttons at home move in by them, and in a
    puzzle the star bar rises clear of the home bar (what fills the screen
    is checked by the desktop test: it does not move)."""
    w, h = 844, 390
    line = "web: safe area insets %(top)d %(right)d %(bottom)d %(left)d px" % INSETS
    with run.open("profile-safe", size=(w, h)) as page:
        page.set_viewport(w, h)
        for query, what, boxes in (
                # The parents' button in the top left corner, the sound one in the top right.
                ("screen=KIPO_Home&seed=3", "home",
                 [("the parents' button", (10, 10, 54, 54), (INSETS["left"], 0)),
                  ("the sound button", (w - 54, 10, w - 10, 54), (-INSETS["right"], 0))]),
                # The star bar along the bottom edge: measured by its lower edge (below).
                ("theme=1&seed=3", "a puzzle", [])):
            mark = len(page.lines)
            page.navigate(run.server.url(query))
            drawn = page.wait_console(r"first frame drawn", 120, after=mark) is not None
            run.check(drawn, f"safe area: {what} drawn", page.lines)
            if not drawn:
                return
            time.sleep(3.0)  # pieces and buttons settle
            before = run.path(f"safe-{what.replace(' ', '-')}-none.png")
            page.screenshot(before)
            how = set_insets(run, page, INSETS)
            told = page.wait_console(re.escape(line), 20, after=mark) is not None
            run.check(told, f"safe area: {what}: the app is told the insets through {how}", page.lines)
            time.sleep(1.0)
            after = run.path(f"safe-{what.replace(' ', '-')}-insets.png")
            page.screenshot(after)
            if SHOTS and run.engine == "chromium":
                shutil.copy(after, os.path.join(SHOTS, f"safe-area-{what.replace(' ', '-')}-844x390.png"))
            a, b = web_browser.read_png(before)[2], web_browser.read_png(after)[2]
            for name, box, want in boxes:
                span = (min(0, want[0]) - 8, max(0, want[0]) + 8, min(0, want[1]) - 8, max(0, want[1]) + 8)
                moved, d_moved, d_still = shift_of(a, b, box, span)
                run.check(abs(moved[0] - want[0]) <= 2 and abs(moved[1] - want[1]) <= 2 and d_moved < d_still * 0.6,
                          f"safe area: {what}: {name} moved by {moved} (want {want}; difference {d_moved:.0f} "
                          f"moved, {d_still:.0f} in place; {before}, {after})")
            if not boxes:
                low, high = bar_bottom(a, w), bar_bottom(b, w)
                run.check(low is not None and high is not None and abs(low - high - INSETS["bottom"]) <= 2,
                          f"safe area: {what}: the star bar's lower edge rose from row {low} to {high} "
                          f"(by the bottom inset, {INSETS['bottom']} px; {before}, {after})")
            set_insets(run, page, {k: 0 for k in INSETS})


PROBE = "(window.Module && Module.bimsy && Module._bimsy_probe ? JSON.stringify(Module.bimsy.probe()) : 'null')"
CANVAS_BOX = ("(function () { var r = document.getElementById('canvas').getBoundingClientRect(); "
              "return [r.left, r.top, r.width, r.height]; })()")


class Screen:
    """What the app says is on its screen (src/app/WebProbe.cpp), with its
    points turned into the page's CSS pixels."""

    def __init__(self, page):
        self.page = page
        self.refresh()

    def refresh(self):
        self.state = json.loads(self.page.evaluate(PROBE) or "null") or {}
        box = self.page.evaluate(CANVAS_BOX) or [0, 0, 1, 1]
        w, h = self.state.get("size") or (1, 1)
        self.at = lambda p: (box[0] + p[0] * box[2] / w, box[1] + p[1] * box[3] / h)
        return self

    @property
    def name(self):
        return self.state.get("screen")

    def has(self, control):
        return control in self.state.get("controls", {})

    def tap(self, control):
        point = self.state.get("controls", {}).get(control)
        if point:
            self.page.tap(*self.at(point))
        return point is not None

    def text(self, name):
        return next((t["text"] for t in self.state.get("texts", []) if t["name"] == name), None)

    def boxes(self):
        """Texts with characters no face at hand has: drawn as empty boxes."""
        return [(t["name"], t["text"], "".join(chr(c) for c in t["undrawn"]))
                for t in self.state.get("texts", []) if t["undrawn"]]


def until(page, test, timeout, step=0.3):
    """The screen once test(screen) holds, or None when the time is up."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            screen = Screen(page)
            if test(screen):
                return screen
        except (RuntimeError, ValueError, TypeError):
            pass  # between two documents, or before the app started
        if time.monotonic() > deadline:
            return None
        time.sleep(step)


def no_font_lines(lines):
    return [s for _, s in lines if "no font has" in s]


def open_parents_corner(run, page, what):
    """Through the gate as a parent would: the question read off the screen
    and its answer typed on the keypad, then the information panel's button."""
    home = until(page, lambda s: s.name == "KIPO_Home" and s.has("ButtonParents"), 60)
    if not home:
        return run.check(False, f"{what}: the home screen's parents' button", page.lines)
    home.tap("ButtonParents")
    gate = until(page, lambda s: s.has("Button9") and re.search(r"\d+ x \d+", s.text("calcTextQuestion") or ""), 30)
    if not gate:
        return run.check(False, f"{what}: the gate asks its question", page.lines)
    a, b = map(int, re.search(r"(\d+) x (\d+)", gate.text("calcTextQuestion")).groups())
    for digit in str(a * b):
        gate.tap("Button" + digit)
        time.sleep(0.3)
    panel = until(page, lambda s: s.has("ButtonParentCorner"), 30)
    if not panel:
        return run.check(False, f"{what}: the gate opens on the right answer {a * b}", page.lines)
    panel.tap("ButtonParentCorner")
    corner = until(page, lambda s: s.name == "ParentCorner" and s.has("Button5"), 60)
    return run.check(corner is not None, f"{what}: the parents' corner opens through the gate", page.lines)


def play_by_touch(run, page, what):
    """The first theme's puzzle, every piece dragged by a finger onto its place."""
    home = until(page, lambda s: s.name == "KIPO_Home" and s.has("ButtonTheme1"), 120)
    if not home:
        return run.check(False, f"{what}: the home screen", page.lines)
    mark = len(page.lines)
    home.tap("ButtonTheme1")
    puzzle = until(page, lambda s: s.name == "Puzzles" and s.state["pieces"], 60)
    if not puzzle:
        return run.check(False, f"{what}: a finger on the first theme opens its puzzle", page.lines)
    deadline = time.monotonic() + 90
    while puzzle and puzzle.state["pieces"] and time.monotonic() < deadline:
        start, place = puzzle.state["pieces"][0]
        page.drag(*puzzle.at(start), *puzzle.at(place))
        time.sleep(0.6)
        puzzle = until(page, lambda s: s.name != "Puzzles" or s.state["pieces"] != puzzle.state["pieces"], 10)
    # Solved: the theme's next puzzle is made ready.
    solved = puzzle is not None and not puzzle.state["pieces"] and \
        page.wait_console(r"m_nCurrentSceneIndex=1;", 20, after=mark) is not None
    run.check(solved, f"{what}: every piece dragged onto its place by touch", page.lines)
    if not solved:
        return False
    time.sleep(2.0)  # the praise and the star
    # The hidden home button shows the menu, whose home button leads home.
    def menu_shown(screen):
        return screen.tap("ButtonHomeInvisible") and until(page, lambda m: m.has("ButtonMenuPanel_Home"), 3)

    if until(page, menu_shown, 30, step=1.0):
        until(page, lambda s: s.has("ButtonMenuPanel_Home"), 5).tap("ButtonMenuPanel_Home")
    home = until(page, lambda s: s.name == "KIPO_Home", 30)
    return run.check(home is not None, f"{what}: the puzzle menu's home button leads home", page.lines)


# Every script the app writes in; the engines other than Chromium take a few.
SCRIPT_LANGUAGES = ("ar", "he", "zh_CN", "zh_TW", "ja", "hi", "th", "ru")
SCRIPT_LANGUAGES_EVERYWHERE = ("ar", "zh_TW", "hi")


def one_script(run, code):
    """Played in the language, then the parents' corner tab by tab: no text
    with a character no face has, no "no font has" on the console."""
    with run.open("profile-" + code) as page:
        page.navigate(run.server.url(f"lang={code}&seed=3"))
        if page.wait_console(r"first frame drawn", 120) is None:
            return run.check(False, f"{code}: the first frame drawn", page.lines)
        seen = []

        def look(screen, where):
            seen.extend(f"{where} {name}: {chars!r} in {text[:40]!r}" for name, text, chars in screen.boxes())

        look(Screen(page), "home")
        if not play_by_touch(run, page, code) or not open_parents_corner(run, page, code):
            return False
        shots = SHOTS
        for tab in (1, 2, 3, 4, 5, 6):
            corner = until(page, lambda s: s.has(f"Button{tab}"), 20)
            if not corner:
                run.check(False, f"{code}: tab {tab} of the parents' corner", page.lines)
                break
            corner.tap(f"Button{tab}")
            time.sleep(1.0)
            look(Screen(page), f"tab {tab}")
            if shots and tab in (3, 5) and run.engine == "chromium":
                os.makedirs(shots, exist_ok=True)
                page.screenshot(os.path.join(shots, f"web-lang-{code}-tab{tab}.png"))
        run.check(not seen, f"{code}: every text drawn in a face that has it: " + "; ".join(seen[:4]))
        lines = no_font_lines(page.lines)
        run.check(not lines, f"{code}: no \"no font has\" on the console: " + "; ".join(lines[:4]), page.lines)
        return run.check(not errors_in(page.lines), f"{code}: no errors on the console", page.lines)


def scripts(run):
    """Each script in turn, one browser at a time: side by side they would
    crowd the machine for the other scenarios."""
    for code in SCRIPT_LANGUAGES if run.engine == "chromium" else SCRIPT_LANGUAGES_EVERYWHERE:
        one_script(run, code)


FAMILY = {"children": [{"animal": "cat", "name": "سامي", "folder": ""},
                       {"animal": "panda", "name": "小明", "folder": "child2"}]}


def names_in_other_scripts(run):
    """On an English page, children named in Arabic and in Chinese: the faces
    their names need are fetched, and the picker draws them whole."""
    with run.open("profile-names") as page:
        # A first run makes the data folder; the family is written into it.
        page.navigate(run.server.url("dump-data=1"))
        if page.wait_console(r"^bimsy-exit ", 120) is None:
            return run.check(False, "names: a first run", page.lines)
        wrote = page.evaluate("(function () { FS.writeFile('/bimsy-data/family.json', %s); "
                              "FS.syncfs(false, function (e) { window.__bimsyWritten = e ? String(e) : 'ok'; }); "
                              "return true; })()" % json.dumps(json.dumps(FAMILY)))
        run.check(wrote and page.wait_true("window.__bimsyWritten === 'ok'", 30), "names: the family written")
        mark = len(page.lines)
        page.navigate(run.server.url("lang=en&seed=3"))
        names = [c["name"] for c in FAMILY["children"]]
        picker = until(page, lambda s: s.has("TextChild2") and s.state["facesOnTheirWay"] == 0 and
                       [s.text("TextChild1"), s.text("TextChild2")] == names and not s.boxes(), 120)
        now = Screen(page)
        run.check(picker is not None, f"names: the picker shows {names} drawn whole "
                  f"({now.text('TextChild1')!r}, {now.text('TextChild2')!r}, boxes {now.boxes()}, "
                  f"{now.state.get('facesOnTheirWay')} faces on their way)", page.lines)
        fetched = [s for _, s in page.lines[mark:] if "text: fetching" in s]
        run.check(len(fetched) == 2, f"names: the Arabic and the Chinese faces fetched ({fetched})", page.lines)
        if picker and SHOTS and run.engine == "chromium":
            time.sleep(0.5)
            page.screenshot(os.path.join(SHOTS, "web-lang-names-picker.png"))
        lines = no_font_lines(page.lines[mark:])
        run.check(not lines, "names: no \"no font has\" on the console: " + "; ".join(lines[:4]), page.lines)


# The character events a keyboard sends while typing, as the page's window receives them.
TYPE_KEYS = ("(function (text) { for (const ch of text) { const code = ch.codePointAt(0); "
             "const e = new KeyboardEvent('keypress', {key: ch, bubbles: true, cancelable: true}); "
             "for (const f of ['charCode', 'keyCode', 'which']) Object.defineProperty(e, f, {get: () => code}); "
             "window.dispatchEvent(e); } return true; })(%s)")


def child_name_typed(run):
    """The Family tab: the name field shows its hint, a tap on it and a name
    typed on a keyboard fill it, a tap elsewhere keeps the name, and a second
    run reads it back from the family file."""
    name = "Mia Zoë"
    page = run.open("profile-family")
    try:
        page.navigate(run.server.url("lang=en&seed=3"))
        if page.wait_console(r"first frame drawn", 120) is None:
            return run.check(False, "family: the first frame drawn", page.lines)
        if not open_parents_corner(run, page, "family"):
            return False
        corner = until(page, lambda s: s.has("Button5"), 20)
        corner.tap("Button5")
        tab = until(page, lambda s: s.has("InputName1") and s.text("TextPlaceholder"), 20)
        if not run.check(tab is not None, "family: the tab's name field shows its hint", page.lines):
            return False
        mark = len(page.lines)
        tab.tap("InputName1")
        run.check(page.wait_console(r"ui: typing into InputName1", 10, after=mark) is not None,
                  "family: a tap on the name field starts typing", page.lines)
        page.evaluate(TYPE_KEYS % json.dumps(name))
        typed = until(page, lambda s: s.text("InputName1") == name and not s.text("TextPlaceholder"), 10)
        now = Screen(page)
        run.check(typed is not None, f"family: the typed name shows in the field ({now.text('InputName1')!r})",
                  page.lines)
        now.tap("TextChildrenTitle")
        time.sleep(1.0)
        kept = until(page, lambda s: s.text("InputName1") == name, 5)
        run.check(kept is not None, "family: a tap elsewhere keeps the name", page.lines)
        run.check(not errors_in(page.lines), "family: no errors on the console", page.lines)
        time.sleep(1.0)  # the family file written and the profile synced

        page = page.restart()
        page.navigate(run.server.url("dump-data=1"))
        page.wait_console(r"^bimsy-exit ", 120)
        dump = "\n".join(s for _, s in page.lines)
        run.check(re.search(r'"name"\s*:\s*' + re.escape(json.dumps(name, ensure_ascii=False)), dump) is not None
                  or json.dumps(name) in dump, "family: a second run reads the name from the family file", page.lines)
    finally:
        page.close()


SCENARIOS = (scripts, progress, home_screenshot, turning_in_a_puzzle, turning_at_home, sound_on_first_touch, offline,
             two_tabs, first_visit, chinese_first_visit, late_playtime_picture, returning_visitor, hidden_page,
             cover_language, web_app_icons, safe_area, names_in_other_scripts, pictures_again,
             child_name_typed)
# Measured through Chromium's DevTools (its network events, a held-back file).
CHROMIUM_ONLY = {first_visit, chinese_first_visit, late_playtime_picture, returning_visitor, hidden_page}


def run_one(scenario, engine, site, work):
    started = time.monotonic()
    run = display = None
    try:
        # WebKit and Firefox draw WebGL only in a window: an Xvfb display of
        # the scenario's own, since Firefox hides a page whose window others
        # cover (its frames then stop) and windows without a manager pile up.
        display = web_browser.Display() if engine != "chromium" else None
        run = Run(engine, site, os.path.join(work, engine, scenario.__name__), display and display.name)
        scenario(run)
    except Exception:  # a broken scenario is a failure, not the end of the others
        with printing:
            failures.append(f"[{engine}] {scenario.__name__} stopped")
            print(f"FAIL [{engine}] {scenario.__name__} stopped:\n{traceback.format_exc()}", flush=True)
    finally:
        if run:
            run.server.close()
        if display:
            display.close()
        with printing:
            print(f"     [{engine}] {scenario.__name__} took {time.monotonic() - started:.0f} s", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("work")
    parser.add_argument("--engines", default=os.environ.get("BIMSY_WEB_ENGINES", ",".join(web_browser.ENGINES)))
    parser.add_argument("--only", default="", help="scenario names, comma-separated")
    parser.add_argument("--parallel", type=int, default=int(os.environ.get("BIMSY_WEB_PARALLEL", "9")))
    args = parser.parse_args()
    engines = [e for e in args.engines.split(",") if e]
    scenarios = [s for s in SCENARIOS if not args.only or s.__name__ in args.only.split(",")]
    os.makedirs(args.work, exist_ok=True)
    sound = web_browser.SilentSound(os.path.join(args.work, "sound")) if "firefox" in engines else None
    web_browser.Firefox.sound = sound and sound.server
    started = time.monotonic()
    try:
        # Independent profiles and servers: the scenarios run side by side,
        # the engines interleaved so that a slow one does not come last.
        jobs = [(s, e) for s in scenarios for e in engines if e == "chromium" or s not in CHROMIUM_ONLY]
        with ThreadPoolExecutor(max(1, args.parallel)) as pool:
            for f in [pool.submit(run_one, s, e, args.site, args.work) for s, e in jobs]:
                f.result()
    finally:
        if sound:
            sound.close()
    print(f"browser test: {len(engines)} engines, {len(scenarios)} scenarios in {time.monotonic() - started:.0f} s",
          flush=True)
    if failures:
        print(f"browser test: {len(failures)} failed", flush=True)
        return 1
    print("browser test: passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The browser version in headless Chromium: two puzzles solved by autoplay,
the progress still there in a second run of the same profile (read back with
?dump-data=1), the home screen drawn in a screenshot, the page turned between
landscape and portrait while it plays, and the site playing from its offline
copy once the server has stopped.

Usage: browser_test.py SITE WORKDIR"""

import os
import re
import sys
import threading
import time
import traceback
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import web_browser  # noqa: E402

failures = []
printing = threading.Lock()


def check(ok, what, lines=None):
    with printing:
        print(("ok   " if ok else "FAIL ") + what, flush=True)
        if not ok:
            failures.append(what)
            if lines:
                print("  console (last 40 lines):")
                for t, s in list(lines)[-40:]:
                    print(f"  {t:7.2f} {s}")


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


def turn(page, width, height, what):
    page.set_viewport(width, height)
    follows = page.wait_true(f"{CANVAS} === '{width}x{height}'", 20)
    check(follows, f"{what}: the canvas follows to {width}x{height} ({page.evaluate(CANVAS)})")
    return follows


def turning_in_a_puzzle(server, work):
    """A tablet turned while a child plays a puzzle: the canvas follows and
    autoplay goes on to solve it in portrait."""
    with web_browser.DevTools(os.path.join(work, "profile-turn")) as page:
        page.set_viewport(1024, 768)
        page.navigate(server.url("theme=1&autoplay=1&seed=3"))
        drawn = page.wait_console(r"first frame drawn", 120)
        check(drawn is not None, "turning in a puzzle: the puzzle drawn in landscape", page.lines)
        if drawn is None:
            return
        time.sleep(1.0)  # its pieces come in
        turn(page, 768, 1024, "turning to portrait during a puzzle")
        ended = page.wait_console(r"^bimsy-exit ", 240)
        texts = [s for _, s in page.lines]
        check(any("puzzle 1 of 1 solved" in s for s in texts) and ended == "bimsy-exit 0",
              "turning in a puzzle: it is solved after the turn and the run ends with bimsy-exit 0", page.lines)
        check(not [s for s in texts if s.startswith("[error]")], "turning in a puzzle: no errors on the console",
              page.lines)


def turning_at_home(server, work):
    """Turned to portrait at home, every theme button is whole on the screen
    and a finger on the Space one opens its puzzle; turned back, the puzzle
    fills the landscape page."""
    with web_browser.DevTools(os.path.join(work, "profile-home-turn")) as page:
        page.set_viewport(1024, 768)
        page.navigate(server.url("screen=KIPO_Home&seed=3"))
        check(page.wait_console(r"first frame drawn", 120) is not None, "turning at home: the home screen drawn",
              page.lines)
        if not turn(page, 768, 1024, "turning the home screen to portrait"):
            return
        time.sleep(1.5)
        shot = os.path.join(work, "home-portrait.png")
        page.screenshot(shot)
        w, h, rows = web_browser.read_png(shot)
        box = dark_box(rows)
        check((w, h) == (768, 1024) and box is not None and box[0] > 0 and box[1] > 0,
              f"turning at home: in portrait the Space button is whole on the screen ({w}x{h}, box {box}, {shot})")
        if box is None:
            return
        page.tap((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
        opened = 0.0
        shot = os.path.join(work, "puzzle-portrait.png")
        for _ in range(40):
            time.sleep(0.5)
            page.screenshot(shot)
            opened = dark_share(web_browser.read_png(shot)[2])
            if opened > 0.6:
                break
        check(opened > 0.6,
              f"turning at home: a finger on it in portrait opens the Space puzzle ({opened:.0%} night sky, {shot})")
        if not turn(page, 1024, 768, "turning the puzzle back to landscape"):
            return
        time.sleep(1.5)
        shot = os.path.join(work, "puzzle-landscape.png")
        page.screenshot(shot)
        w, h, rows = web_browser.read_png(shot)
        share = dark_share(rows)
        check((w, h) == (1024, 768) and share > 0.6,
              f"turning at home: back in landscape the puzzle fills the page ({w}x{h}, {share:.0%} night sky, {shot})")


def progress(server, work):
    """Two puzzles solved, then read back by a second run of the same profile."""
    profile = os.path.join(work, "profile")
    lines, ended = web_browser.console_run(server.url("theme=1&autoplay=2&seed=3"), profile,
                                           r"^bimsy-exit ", timeout=300)
    texts = [s for _, s in lines]
    solved = [s for s in texts if re.search(r"autoplay: puzzle \d+ of 2 solved", s)]
    check(len(solved) == 2, f"two puzzles solved in the browser ({len(solved)})", lines)
    check("bimsy-exit 0" in texts, "the run ends with bimsy-exit 0", lines)
    errors = [s for s in texts if s.startswith("[error]")]
    check(not errors, "no errors on the console: " + "; ".join(errors[:3]), lines)

    lines, ended = web_browser.console_run(server.url("dump-data=1"), profile, r"^bimsy-exit ", timeout=120)
    dump = "\n".join(s for _, s in lines)
    for scene in ("Space_01", "Space_02"):
        check(re.search(re.escape(scene) + r"[^\n;]*Scene Completed", dump) is not None,
              f"the second run reads {scene} as \"Scene Completed\"", lines)
    check(re.search(r'"LastPuzzleSolvedInTheme\d+"\s*:\s*2\b', dump) is not None,
          "the second run reads the resume point 2", lines)
    check("bimsy-exit 0" in dump, "the dump ends with bimsy-exit 0", lines)


def home_screenshot(server, work):
    shot = os.path.join(work, "home.png")
    made = web_browser.screenshot(server.url("screen=KIPO_Home&seed=3"), os.path.join(work, "profile-shot"),
                                  shot, size=(1024, 768))
    check(made, f"a screenshot of the page ({shot})")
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
    check(len(colours) > 200 and share > 0.3,
          f"the screenshot shows a drawn screen ({len(colours)} colours, {share:.0%} off the corner's)")


def offline(server, work):
    """Once the service worker has its copy, and with the server gone, the site plays."""
    profile = os.path.join(work, "profile-offline")
    # A run that ends at once leaves the machine to the worker's copying.
    lines, ready = web_browser.console_run(server.url("dump-data=1"), profile,
                                           r"^bimsy-offline-ready", timeout=240)
    check(ready, "the service worker has the offline copy", lines)
    server.close()
    lines, ended = web_browser.console_run(server.url("screen=KIPO_Home&frames=60"), profile,
                                           r"^bimsy-exit ", timeout=120)
    texts = [s for _, s in lines]
    check("bimsy-exit 0" in texts and not [s for s in texts if s.startswith("[error]")],
          "with the server stopped the site still plays from the offline copy", lines)


def run(scenario, site, work):
    """One scenario with a server of its own (the offline one stops it)."""
    server = web_browser.Server(site)
    started = time.monotonic()
    try:
        scenario(server, work)
    except Exception:  # a broken scenario is a failure, not the end of the others
        check(False, f"{scenario.__name__} stopped:\n{traceback.format_exc()}")
    finally:
        server.close()
        with printing:
            print(f"     {scenario.__name__} took {time.monotonic() - started:.0f} s", flush=True)


def main():
    site, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    # Independent profiles and servers: the scenarios run side by side.
    scenarios = (progress, home_screenshot, turning_in_a_puzzle, turning_at_home, offline)
    with ThreadPoolExecutor(len(scenarios)) as pool:
        for f in [pool.submit(run, s, site, work) for s in scenarios]:
            f.result()
    if failures:
        print(f"browser test: {len(failures)} failed", flush=True)
        return 1
    print("browser test: passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The browser version in headless Chromium: two puzzles solved by autoplay,
the progress still there in a second run of the same profile (read back with
?dump-data=1), the home screen drawn in a screenshot, and the site playing
from its offline copy once the server has stopped.

Usage: browser_test.py SITE WORKDIR"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import web_browser  # noqa: E402

failures = []


def check(ok, what, lines=None):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
        if lines:
            print("  console (last 40 lines):")
            for t, s in lines[-40:]:
                print(f"  {t:7.2f} {s}")


def main():
    site, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    profile = os.path.join(work, "profile")
    server = web_browser.Server(site)
    port = server.port
    try:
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

        shot = os.path.join(work, "home.png")
        if os.path.exists(shot):
            os.remove(shot)
        made = web_browser.screenshot(server.url("screen=KIPO_Home&seed=3"), os.path.join(work, "profile-shot"),
                                      shot, size=(1024, 768))
        check(made, f"a screenshot of the page ({shot})")
        if made:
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

        # Offline: once the service worker has its copy, and with the server gone, the site plays.
        lines, ready = web_browser.console_run(server.url("screen=KIPO_Home&seed=3"), profile,
                                               r"^bimsy-offline-ready", timeout=240)
        check(ready, "the service worker has the offline copy", lines)
        server.close()
        server = None
        lines, ended = web_browser.console_run("http://127.0.0.1:%d/?screen=KIPO_Home&frames=60" % port, profile,
                                               r"^bimsy-exit ", timeout=120)
        texts = [s for _, s in lines]
        check("bimsy-exit 0" in texts and not [s for s in texts if s.startswith("[error]")],
              "with the server stopped the site still plays from the offline copy", lines)
    finally:
        if server:
            server.close()
    if failures:
        print(f"browser test: {len(failures)} failed", flush=True)
        return 1
    print("browser test: passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

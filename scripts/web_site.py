#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the site out of a staging folder (the page, its scripts, the program,
assets/, content/ and fonts/ at the paths the app reads them from):

  - clips as Ogg Vorbis instead of WAV, pictures with 8-bit palettes, and
    the large opaque ones (backdrops, thumbnails, Playtime's backgrounds) as
    lossy WebP under their PNG names (only the browser's decoder reads them);
  - the files the first screen opens (found by running the desktop build on
    it under strace) and every text in one bundle, fetched before main, but
    its clips in a bundle fetched once the first frame is drawn (a browser
    plays nothing before the first touch anyway); the
    spoken clips of each language (a folder under content/sounds/) in a bundle
    of their own, fetched only when the app speaks that language; puzzle
    pictures when asked for; the rest after the first puzzle has started
    (the faces a language names go with its clips; a face over 1 MB goes
    cut to the characters of that language's texts, the whole one later);
  - every URL but the page's and its manifest's named by its content's
    hash, so a changed file is a new URL and a cached one never goes stale;
  - a .br and a .gz beside every file that compresses, for the server to send
    (docs/web-server.md);
  - files.HASH.json saying what is where, and sw.js with the build's version.

Usage: web_site.py STAGE SITE SW_SOURCE [DESKTOP_BINARY [CACHE]]"""

import gettext
import gzip
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import threading
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

TEXT = (".json", ".xml", ".txt", ".mo", ".js", ".html", ".webmanifest")
# Already compressed: a server would not compress them again either.
PACKED = (".png", ".jpg", ".ogg", ".webp")
# Opaque pictures here go as WebP: every engine's own decoder reads it, and
# soft gradients and starfields take a tenth of their palette PNG's bytes.
WEBP_UNDER = ("content/puzzles/", "content/thumbnails/", "content/playtime/")
# At 85 a pale gradient shows its blocks when enlarged; 90 costs a quarter more, still a tenth.
WEBP_QUALITY = ["-q", "90", "-m", "6", "-sharp_yuv", "-metadata", "none"]


FACES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "engine", "TextLayout.cpp")
TAB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "engine", "web", "tab.js")


def log(msg):
    print("web: " + msg, file=sys.stderr, flush=True)


def short_hash(data):
    return hashlib.sha256(data).hexdigest()[:16]


def hashed_name(rel, digest):
    base, ext = os.path.splitext(rel)
    return f"{base}.{digest}{ext}"


def is_webp(data):
    return data[:4] == b"RIFF" and data[8:12] == b"WEBP"


def opaque_png(data):
    """Whether a PNG has no alpha: grey or RGB, without a tRNS chunk."""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[25] not in (0, 2):
        return False
    at = 8
    while at + 8 <= len(data):
        size, kind = struct.unpack_from(">I4s", data, at)
        if kind in (b"tRNS", b"IDAT"):
            return kind == b"IDAT"
        at += 12 + size
    return False


def make_smaller(stage, cache):
    """Clips to Ogg Vorbis, pictures to 8-bit palettes (pngquant, where it
    keeps the quality), large opaque ones to WebP where that is smaller still.
    Results are kept in `cache` by the input's hash, so a rebuild converts only
    what changed. Returns (clips, pictures, of them WebP) converted."""
    os.makedirs(cache, exist_ok=True)
    todo = [os.path.join(d, n) for d, _, names in os.walk(os.path.join(stage, "content"))
            for n in names if n.endswith((".wav", ".png"))]

    def one(path):
        with open(path, "rb") as f:
            data = f.read()
        key = short_hash(data)
        clip = path.endswith(".wav")
        out = path[:-4] + ".ogg" if clip else path
        webp = not clip and os.path.relpath(path, stage).startswith(WEBP_UNDER) and opaque_png(data)
        made = ".webp-" + short_hash(" ".join(WEBP_QUALITY).encode())[:8] + ".png"  # new settings, new results
        kept = os.path.join(cache, key + (".ogg" if clip else made if webp else ".png"))
        if not os.path.exists(kept):
            # Two identical files reach here at once: each thread writes its own temporary.
            tmp = kept + f".{os.getpid()}.{threading.get_ident()}.tmp"
            if clip:
                # Quality 2 of mono 22.05 kHz speech and tunes: about a tenth of the WAV.
                subprocess.run(["oggenc", "-Q", "-q", "2", "-o", tmp, path], check=True)
            else:
                r = subprocess.run(["pngquant", "--quality", "70-95", "--speed", "3", "--strip", "--force",
                                    "--output", tmp, path], stderr=subprocess.DEVNULL)
                # Too few colours for the quality, or no smaller: the picture as it is.
                if r.returncode != 0 or os.path.getsize(tmp) >= os.path.getsize(path):
                    shutil.copy(path, tmp)
                if webp:
                    lossy = tmp + ".webp"
                    subprocess.run(["cwebp", "-quiet", *WEBP_QUALITY, path, "-o", lossy], check=True)
                    if os.path.getsize(lossy) < os.path.getsize(tmp) * 0.9:
                        os.replace(lossy, tmp)
                    else:
                        os.remove(lossy)
            os.replace(tmp, kept)
            if not clip:
                # A picture made already maps to itself (a staging folder made into a site twice).
                with open(kept, "rb") as f:
                    done = os.path.join(cache, short_hash(f.read()) + ".png")
                if not os.path.exists(done):
                    shutil.copy(kept, done)
        shutil.copy(kept, out)
        if clip:
            os.remove(path)
            return "clip"
        with open(out, "rb") as f:
            return "webp" if is_webp(f.read(12)) else "picture"

    with ThreadPoolExecutor(os.cpu_count() or 4) as pool:
        kinds = list(pool.map(one, todo))
    return kinds.count("clip"), len(todo) - kinds.count("clip"), kinds.count("webp")


def first_screen_files(stage, desktop):
    """Site paths of the files the desktop build opens while its first screen
    shows (the permission screen passes on to the home screen), or None."""
    if not desktop or not shutil.which("strace"):
        return None
    with tempfile.TemporaryDirectory(prefix="bimsy-web-trace.") as tmp:
        trace = os.path.join(tmp, "trace")
        # Every file the app looks at and finds: a sound is found when its
        # screen is built, though it is read only when first played.
        run = subprocess.run(["strace", "-f", "-qq", "-e", "trace=%file", "-o", trace, desktop, "--headless",
                              "--frames", "90", "--seed", "3", "--data-dir", os.path.join(tmp, "data")],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        if run.returncode != 0 or not os.path.exists(trace):
            return None
        with open(trace, errors="replace") as f:
            text = f.read()
    # Faces only when opened: the app looks for every face it knows of.
    looked = set(re.findall(r'^\d+\s+\w+\([^"]*"([^"]+)".*= \d', text, re.M))
    opened = set(re.findall(r'^\d+\s+openat\([^"]*"([^"]+)".*= \d', text, re.M))
    found = set()
    for path in {p for p in looked if "/usr/share/fonts/" not in p} | opened:
        for top, marker in (("content", "/content/"), ("assets", "/assets/"), ("fonts", "/usr/share/fonts/")):
            i = path.find(marker)
            if i >= 0:
                rel = top + "/" + path[i + len(marker):]
                if rel.endswith(".wav"):
                    rel = rel[:-4] + ".ogg"
                if os.path.isfile(os.path.join(stage, rel)):
                    found.add(rel)
    return found


def compress(path):
    """Writes .br and .gz beside a file when they are smaller; the bytes of the
    smallest form."""
    with open(path, "rb") as f:
        raw = f.read()
    sizes = [len(raw)]
    if path.endswith(PACKED) or len(raw) < 256:
        return sizes[0]
    packed = gzip.compress(raw, 9, mtime=0)
    if len(packed) < len(raw) * 0.95:
        with open(path + ".gz", "wb") as f:
            f.write(packed)
        sizes.append(len(packed))
        subprocess.run(["brotli", "-f", "-q", "11", "-o", path + ".br", path], check=True)
        sizes.append(os.path.getsize(path + ".br"))
    return min(sizes)


def cover_texts(stage, languages):
    """The texts of the "already open" cover (tab.js's tr("...")) in each
    language that has a catalogue: a second tab shows them before, and
    without, starting the app. {code: {"rtl", "locales", "listed", "texts"}}."""
    with open(TAB) as f:
        wanted = [m.replace("\\'", "'") for m in re.findall(r"\btr\('((?:[^'\\]|\\.)*)'\)", f.read())]
    out = {}
    for lang in languages:
        mo = os.path.join(stage, "content", "locale", lang["code"] + ".mo")
        if not os.path.isfile(mo):
            continue
        with open(mo, "rb") as f:
            catalogue = gettext.GNUTranslations(f)
        out[lang["code"]] = {
            "rtl": lang.get("rightToLeft", False),
            "locales": lang.get("locales", []),
            "listed": lang.get("listed", True),
            "texts": {t: catalogue.gettext(t) for t in wanted if catalogue.gettext(t) != t},
        }
    return out


def face_ranges(path, index=0):
    """The characters a face file has, from its cmap (format 12, else 4), as
    sorted [first, last] ranges; a collection (.ttc) gives its face `index`."""
    with open(path, "rb") as f:
        data = f.read()

    def u16(at):
        return struct.unpack_from(">H", data, at)[0]

    def u32(at):
        return struct.unpack_from(">I", data, at)[0]

    base = u32(12 + 4 * index) if data[:4] == b"ttcf" else 0
    cmap = next(u32(base + 12 + 16 * i + 8) for i in range(u16(base + 4))
                if data[base + 12 + 16 * i:base + 16 + 16 * i] == b"cmap")
    subtables = {(u16(cmap + 4 + 8 * i), u16(cmap + 6 + 8 * i)): cmap + u32(cmap + 8 + 8 * i)
                 for i in range(u16(cmap + 2))}
    ranges = []
    full = next((subtables[k] for k in ((3, 10), (0, 4), (0, 6)) if k in subtables and u16(subtables[k]) == 12), None)
    if full is not None:
        for g in range(u32(full + 12)):
            first, last, glyph = struct.unpack_from(">III", data, full + 16 + 12 * g)
            ranges.append([first + (glyph == 0), last])
    else:
        t = next(subtables[k] for k in ((3, 1), (0, 3), (0, 1)) if k in subtables and u16(subtables[k]) == 4)
        segs = u16(t + 6) // 2
        ends, starts = t + 14, t + 16 + 2 * segs
        deltas, offsets = starts + 2 * segs, starts + 4 * segs
        for i in range(segs):
            first, last, delta, offset = u16(starts + 2 * i), u16(ends + 2 * i), u16(deltas + 2 * i), u16(offsets + 2 * i)
            if first == 0xFFFF:
                continue
            for c in range(first, last + 1):
                glyph = (c + delta) & 0xFFFF if offset == 0 else u16(offsets + 2 * i + offset + 2 * (c - first))
                if glyph:
                    ranges.append([c, c])
    merged = []
    for first, last in sorted(r for r in ranges if r[0] <= r[1]):
        if merged and first <= merged[-1][1] + 1:
            merged[-1][1] = max(merged[-1][1], last)
        else:
            merged.append([first, last])
    return merged


def covers(ranges, c):
    lo, hi = 0, len(ranges)
    while lo < hi:
        mid = (lo + hi) // 2
        if ranges[mid][1] < c:
            lo = mid + 1
        else:
            hi = mid
    return lo < len(ranges) and ranges[lo][0] <= c


SUBSET_ABOVE = 1_000_000  # a face this large travels cut to a language's texts


def catalogue_chars(path):
    """Every character of the translations in a .mo file."""
    with open(path, "rb") as f:
        data = f.read()
    order = "<" if data[:4] == b"\xde\x12\x04\x95" else ">"
    count, _, translations = struct.unpack_from(order + "III", data, 8)
    chars = set()
    for i in range(count):
        size, at = struct.unpack_from(order + "II", data, translations + 8 * i)
        chars.update(data[at:at + size].decode("utf-8", "replace"))
    return {ord(c) for c in chars if ord(c) >= 0x20}


def cut_faces(stage, groups, languages, index_of):
    """A face over SUBSET_ABOVE bytes in a language's bundle is replaced there
    by the face cut to the characters of that language's catalogue, the
    languages' names, ASCII and the CJK and full-width punctuation (pyftsubset,
    Debian's fonttools), as FILE.CODE.subset beside it (where the app looks,
    src/engine/TextLayout.cpp); the whole face is fetched later, for a
    child's name, when the language is spoken (group "later:CODE"). Returns {(code, face): (whole bytes, cut bytes)}."""
    if not shutil.which("pyftsubset"):
        log("no pyftsubset (install the Debian package fonttools): large faces travel whole")
        return {}
    names = "".join(lang.get("name", "") for lang in languages)
    extra = {chr(c) for c in range(0x20, 0x7F)} | {chr(c) for c in range(0x3000, 0x3040)} | \
        {chr(c) for c in range(0xFF00, 0xFF70)} | set(names)
    done = {}
    for key in sorted(k for k in groups if k.startswith("voice:")):
        code = key[6:]
        mo = os.path.join(stage, "content", "locale", code + ".mo")
        for rel in list(groups[key]):
            if not rel.startswith("fonts/") or os.path.getsize(os.path.join(stage, rel)) <= SUBSET_ABOVE:
                continue
            chars = ({chr(c) for c in catalogue_chars(mo)} if os.path.isfile(mo) else set()) | extra
            cut = rel + "." + code + ".subset"
            with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
                f.write("".join(sorted(c for c in chars if c.isprintable())))
            try:
                subprocess.run(["pyftsubset", os.path.join(stage, rel), f"--font-number={index_of.get(rel, 0)}",
                                f"--text-file={f.name}", f"--output-file={os.path.join(stage, cut)}",
                                "--layout-features=*", "--no-hinting", "--desubroutinize"],
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            finally:
                os.remove(f.name)
            groups[key][groups[key].index(rel)] = cut
            groups.setdefault("later:" + code, []).append(rel)
            done[(code, rel)] = (os.path.getsize(os.path.join(stage, rel)), os.path.getsize(os.path.join(stage, cut)))
    return done


def fs_path(rel):
    """Where the app reads a file: fonts where the desktop has them."""
    return "/usr/share/" + rel if rel.startswith("fonts/") else "/" + rel


def main():
    stage, site, sw_source = sys.argv[1:4]
    desktop = sys.argv[4] if len(sys.argv) > 4 and sys.argv[4] else None
    cache = sys.argv[5] if len(sys.argv) > 5 else os.path.join(stage, "..", "convert-cache")
    if not shutil.which("cwebp"):
        raise SystemExit("web: no cwebp (install the Debian package webp)")
    clips, pictures, webps = make_smaller(stage, cache)
    first = first_screen_files(stage, desktop)
    if first is None:
        log("no trace of the first screen (strace or the desktop build missing): its pictures are guessed")

    files = []  # site-relative paths of the content the app reads
    for top in ("assets", "content", "fonts"):
        for d, _, names in sorted(os.walk(os.path.join(stage, top))):
            for n in sorted(names):
                files.append(os.path.relpath(os.path.join(d, n), stage))

    def kind(rel):
        parts = rel.split("/")
        if parts[0] == "content" and len(parts) > 3 and parts[1] == "sounds":
            return "voice:" + parts[2]  # a language's spoken clips
        if parts[0] == "content" and parts[1] == "locale" and len(parts) == 3 and rel.endswith(".mo"):
            return "voice:" + parts[2][:-3]  # a language's texts go with its clips
        if parts[0] == "content" and parts[1] == "puzzles":
            return "demand"
        if rel.endswith(TEXT):
            return "start"  # texts are read at once, from any screen
        if first is not None:
            if rel in first:
                return "after" if rel.endswith(".ogg") else "start"
            return "later"
        # Without a trace: the interface and the mascot, and the Latin faces.
        if parts[0] == "fonts":
            return "start" if "comic-neue" in rel else "later"
        return "start" if parts[0] == "content" and parts[1] in ("ui", "mascot", "atlases") else "later"

    groups = {}
    for rel in files:
        groups.setdefault(kind(rel), []).append(rel)
    # Each language's faces (assets/languages.json, by the family names of
    # src/engine/TextLayout.cpp) go with its clips, unless the first screen
    # has them already; a face no language names stays with the rest.
    with open(FACES) as f:
        known = re.findall(r'\{"([^"]+)",\s*"([^"]*)",\s*"([^"]*)"(?:,\s*(\d+))?\}', f.read())
    faces = {fam: [p for p in (reg, bold) if p] for fam, reg, bold, _ in known}
    index_of = {"fonts/" + reg: int(i or 0) for _, reg, _, i in known}
    with open(os.path.join(stage, "assets", "languages.json")) as f:
        languages = json.load(f)["languages"]
    named = set()
    for lang in languages:
        for fam in lang.get("fonts", []):
            for p in faces.get(fam, []):
                rel = "fonts/" + p
                if os.path.isfile(os.path.join(stage, rel)):
                    named.add(rel)
                    if rel not in groups.get("start", []) and rel not in groups.get("voice:" + lang["code"], []):
                        groups.setdefault("voice:" + lang["code"], []).append(rel)
    # The faces on the site, in the app's order, with the characters each has.
    on_site = []  # (site paths of regular and bold, ranges)
    for paths in faces.values():
        rels = ["fonts/" + p for p in paths if os.path.isfile(os.path.join(stage, "fonts", p))]
        if rels and rels[0] == "fonts/" + paths[0]:
            on_site.append((rels, face_ranges(os.path.join(stage, rels[0]))))
    # A language whose named faces are not on the site (Noto Sans CJK is too
    # large) takes the first faces that have the characters of its texts.
    for lang in languages:
        mo = os.path.join(stage, "content", "locale", lang["code"] + ".mo")
        if not os.path.isfile(mo):
            continue
        key = "voice:" + lang["code"]
        have = set(groups.get("start", [])) | set(groups.get(key, []))
        need = {c for c in catalogue_chars(mo) if not any(covers(r, c) for rels, r in on_site if rels[0] in have)}
        for rels, r in on_site:
            if need and rels[0] not in have and any(covers(r, c) for c in need):
                groups.setdefault(key, []).extend(rels)
                named.update(rels)
                need = {c for c in need if not covers(r, c)}
        if need:
            log(f"{lang['code']}: no face on the site has " + " ".join(f"U+{c:04X}" for c in sorted(need)[:8]))
    groups["later"] = [rel for rel in groups.get("later", []) if rel not in named]
    for (code, rel), (whole, part) in sorted(cut_faces(stage, groups, languages, index_of).items()):
        log(f"{code}: {rel} cut to its texts, {whole / 1e6:.2f} MB to {part / 1e6:.2f} MB; the whole face later")

    os.makedirs(site)
    digest = hashlib.sha256()
    index = {"start": None, "after": None, "voices": {}, "later": [], "demand": []}
    stored = {}  # URL -> smallest bytes sent

    by_bytes = {}  # full hash -> URL: a file at two paths (a piece in two themes) is sent and kept once

    def put(rel, data):
        full = hashlib.sha256(data).hexdigest()
        if full in by_bytes:
            digest.update(rel.encode() + b"\0")
            return by_bytes[full]
        # A picture sent as WebP keeps the path the app reads it by, but its
        # URL says what it is (a server then sends image/webp).
        url = hashed_name(os.path.splitext(rel)[0] + ".webp" if is_webp(data) else rel, full[:16])
        by_bytes[full] = url
        out = os.path.join(site, url)
        os.makedirs(os.path.dirname(out) or site, exist_ok=True)
        with open(out, "wb") as f:
            f.write(data)
        digest.update(url.encode() + b"\0")
        return url

    def read(rel):
        with open(os.path.join(stage, rel), "rb") as f:
            return f.read()

    def bundle(name, rels):
        """One file of several: the index gives each one's path, offset and size."""
        parts, entries, offset = [], [], 0
        for rel in rels:
            data = read(rel)
            entries.append([fs_path(rel), offset, len(data)])
            parts.append(data)
            offset += len(data)
        return {"url": put(name + ".bin", b"".join(parts)), "files": entries}

    index["start"] = bundle("start", groups.get("start", []))
    if groups.get("after"):
        index["after"] = bundle("after", groups["after"])
    for key in sorted(k for k in groups if k.startswith("voice:")):
        index["voices"][key[6:]] = bundle("lang-" + key[6:], groups[key])
        if groups.get("later:" + key[6:]):
            index["voices"][key[6:]]["later"] = [[put(rel, read(rel)), fs_path(rel)] for rel in groups["later:" + key[6:]]]
    for g in ("later", "demand"):
        index[g] = [[put(rel, read(rel)), fs_path(rel)] for rel in groups.get(g, [])]
    # For a text in another script than the language's (a child's name): the
    # faces the page can fetch, each from the smallest bundle that has it.
    index["faces"] = []
    for rels, r in on_site:
        if rels[0] in groups.get("start", []):
            continue
        holders = [k[6:] for k in groups if k.startswith("voice:") and rels[0] in groups[k]]
        entry = {"files": [fs_path(rel) for rel in rels], "ranges": r}
        if holders:
            entry["bundle"] = min(holders, key=lambda code: sum(f[2] for f in index["voices"][code]["files"]))
        index["faces"].append(entry)

    # The program and the page's scripts, by hash too; the page names them.
    names = {}
    for name in ("boot.js", "decode.js", "bimsy-toddlers.js", "bimsy-toddlers.wasm"):
        names[name] = put(name, read(name))
    index["wasm"] = names["bimsy-toddlers.wasm"]
    # The page and the manifest are not hashed, fetched fresh when online (a
    # browser knows an installed site by its manifest's URL). The icons they
    # name are, and named so in both.
    icons = {}
    for d, _, ns in os.walk(os.path.join(stage, "icons")):
        for n in sorted(ns):
            rel = os.path.relpath(os.path.join(d, n), stage)
            icons[rel] = put(rel, read(rel))
    index["cover"] = put("cover.json", json.dumps(cover_texts(stage, languages), ensure_ascii=False,
                                                  sort_keys=True, separators=(",", ":")).encode())
    version = digest.hexdigest()[:16]
    index["version"] = version

    def with_hashed_icons(text):
        return re.sub(r'\b(icons/[\w.-]+\.png)\b', lambda m: icons.get(m.group(1), m.group(1)), text)

    with open(os.path.join(stage, "manifest.webmanifest")) as f:
        manifest = with_hashed_icons(f.read())
    with open(os.path.join(site, "manifest.webmanifest"), "w") as f:
        f.write(manifest)
    index["shell"] = ["./", "index.html", "manifest.webmanifest"] + sorted(icons.values())
    files_url = put("files.json", json.dumps(index, separators=(",", ":")).encode())

    with open(os.path.join(stage, "index.html")) as f:
        page = with_hashed_icons(f.read())
    page = page.replace('src="boot.js"', f'src="{names["boot.js"]}"')
    page = page.replace('src="bimsy-toddlers.js"', f'src="{names["bimsy-toddlers.js"]}"')
    # The files before the first frame are asked for as soon as the page is
    # read, side by side, rather than one after another as the script gets to them.
    preload = "".join(f'<link rel="preload" href="{u}" as="fetch" crossorigin>\n'
                      for u in (files_url, names["bimsy-toddlers.wasm"], index["start"]["url"]))
    meta = (preload + f'<meta name="bimsy-files" content="{files_url}">\n'
            f'<meta name="bimsy-wasm" content="{names["bimsy-toddlers.wasm"]}">\n'
            f'<meta name="bimsy-cover" content="{index["cover"]}">\n'
            f'<meta name="bimsy-decoder" content="{names["decode.js"]}">\n')
    page = page.replace("</head>", meta + "</head>", 1)
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write(page)
    with open(sw_source) as f:
        sw = f.read().replace("@BIMSY_SITE_VERSION@", version)
    with open(os.path.join(site, "sw.js"), "w") as f:
        f.write(sw)

    every = [os.path.join(d, n) for d, _, ns in os.walk(site) for n in ns]
    with ThreadPoolExecutor(os.cpu_count() or 4) as pool:
        sent = dict(zip(every, pool.map(compress, every)))
    start_bytes = sum(sent[os.path.join(site, p)] for p in
                      [index["start"]["url"], names["bimsy-toddlers.wasm"], names["bimsy-toddlers.js"],
                       names["boot.js"], files_url, "index.html"])
    voices_only = {b["url"] for b in index["voices"].values()} | \
        {f[0] for b in index["voices"].values() for f in b.get("later", [])}
    total = sum(sent.values()) - sum(sent[os.path.join(site, u)] for u in voices_only)
    after = (f", its {len(index['after']['files'])} clips ({sent[os.path.join(site, index['after']['url'])] / 1e6:.2f} MB) "
             "after the first frame" if index["after"] else "")
    log(f"site version {version}: {clips} clips made Ogg, {pictures} pictures palettes where they keep ({webps} WebP); before the first screen "
        f"{len(index['start']['files'])} files in one bundle, {start_bytes / 1e6:.2f} MB sent with the "
        f"program{after}; {len(index['voices'])} languages' clips; {len(index['later'])} files behind it, "
        f"{len(index['demand'])} when asked for; {total / 1e6:.1f} MB sent in all without other languages")


if __name__ == "__main__":
    main()

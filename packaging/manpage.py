#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the manual page bimsy-toddlers.6 (and its .gz) from the option table of docs/app.md.

The table under "## Command line" is the one list of options, so an option
documented there is in the manual page without anyone touching this script.

  manpage.py --app-md docs/app.md --themes assets/themes.json --version 0.1.0 --date 2026-12-23
             --out build/bimsy-toddlers.6
"""
import argparse
import gzip
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import themes  # noqa: E402

DESCRIPTION = """\
Picture puzzles for toddlers that train mental imagery. A child drags each
loose piece onto its place: a piece dropped on its place is drawn in, a wrong
drop glides back, the mascot Smilik reacts, a star fills the bar, and every few
puzzles comes a bubble-bursting Playtime. {count} themes grow step by step from
one shadow to match up to a missing part to choose. Parents have a gallery, a
parents' corner and a multiplication gate in front of the grown-up pages.
"""

ENVIRONMENT = [
    ("BIMSY_DATA_DIR", "The user's data folder, unless `--data-dir` is given."),
    ("XDG_DATA_HOME", "Without `BIMSY_DATA_DIR`, the data folder is `$XDG_DATA_HOME/bimsy-toddlers`."),
    ("BIMSY_CONTENT_DIR", "The generated content folder, unless `--content-dir` is given."),
    ("BIMSY_ASSETS_DIR", "The folder of layouts, templates and texts, unless `--assets-dir` is given."),
]

FILES = [
    ("~/.local/share/bimsy-toddlers/",
     "Settings (`settings.json`), the puzzle statuses (`PlayerHash.txt`), statistics and the log."),
    ("../share/games/bimsy-toddlers/ (beside the executable)",
     "The installed `assets/` and `content/` folders."),
    ("/usr/share/doc/bimsy-toddlers/", "Licences and credits of the pictures, sounds and font."),
]

EXIT_STATUS = [
    ("0", "The app ended normally."),
    ("2", "A bad option, a missing data folder, no display without `--headless`, an unknown screen or a bad script."),
    ("3", "Another copy of the app is running on the same data folder."),
    ("other", "Start-up failed for another reason, said in one line on standard error."),
]

SPECIAL = {
    "\u00d7": r"\(mu", "\u2013": r"\(en", "\u2014": r"\(em", "\u2026": "...", "\u2264": r"\(<=",
    "\u2265": r"\(>=", "\u2018": "'", "\u2019": "'", "\u201c": '"', "\u201d": '"', "\u2212": r"\-",
}


def escape(text):
    text = text.replace("\\", r"\e")
    for k, v in SPECIAL.items():
        text = text.replace(k, v)
    return "".join(ch if ord(ch) < 128 else r"\[u%04X]" % ord(ch) for ch in text)


def code(text):
    """A code span: options and their parts in bold, hyphens unbreakable minus signs."""
    return r"\fB" + escape(text).replace("-", r"\-") + r"\fR"


def inline(md):
    """Markdown inline text to roff: code spans bold, links as their text, emphasis italic."""
    md = re.sub(r"\[([^\]]+)\]\([^)]+\)", r"\1", md)
    out = []
    for i, part in enumerate(re.split(r"`([^`]*)`", md)):
        if i % 2:
            out.append(code(part))
        else:
            part = escape(part)
            part = re.sub(r"\*\*([^*]+)\*\*", r"\\fB\1\\fR", part)
            part = re.sub(r"(?<![\w*])\*([^*]+)\*(?![\w*])", r"\\fI\1\\fR", part)
            out.append(part)
    return "".join(out)


def option_head(cell):
    """`--size WxH` -> bold option name, italic argument; several spans joined by commas."""
    spans = re.findall(r"`([^`]*)`", cell) or [cell.strip()]
    heads = []
    for span in spans:
        words = span.split()
        head = code(words[0])
        if len(words) > 1:
            head += " " + r"\fI" + escape(" ".join(words[1:])) + r"\fR"
        heads.append(head)
    return ", ".join(heads)


def options_table(app_md):
    """Rows of the first table under '## Command line' whose first cell is an option."""
    lines = app_md.splitlines()
    try:
        start = next(i for i, l in enumerate(lines) if l.strip().lower() == "## command line")
    except StopIteration:
        sys.exit("manpage.py: no '## Command line' section in the app's documentation")
    rows = []
    in_table = False
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        s = line.strip()
        if s.startswith("|"):
            in_table = True
            cells = [c.strip().replace("\\|", "|") for c in re.split(r"(?<!\\)\|", s.strip("|"))]
            if len(cells) >= 2 and cells[0].startswith("`-"):
                rows.append((cells[0], "|".join(cells[1:])))
        elif in_table and s:
            break
    if not rows:
        sys.exit("manpage.py: the option table of the app's documentation is empty")
    return rows


def textline(roff):
    """A text line that starts with a dot or quote would be read as a request."""
    return "\\&" + roff if roff[:1] in (".", "'") else roff


def paragraph(text):
    return [textline(escape(line)) for line in text.strip().splitlines()]


def tagged(items):
    out = []
    for tag, text in items:
        out += [".TP", r"\fB" + escape(tag).replace("-", r"\-") + r"\fR", textline(inline(text))]
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--app-md", required=True)
    ap.add_argument("--themes", required=True, help="the theme table, assets/themes.json")
    ap.add_argument("--version", required=True)
    ap.add_argument("--date", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    with open(a.app_md, encoding="utf-8") as f:
        rows = options_table(f.read())

    page = [
        r'.\" Made by packaging/manpage.py from docs/app.md; edit that file, not this one.',
        '.TH BIMSY\\-TODDLERS 6 "%s" "bimsy\\-toddlers %s" "Games"' % (a.date, escape(a.version)),
        ".nh",
        ".SH NAME",
        r"bimsy\-toddlers \- picture puzzles for toddlers",
        ".SH SYNOPSIS",
        r".B bimsy\-toddlers",
        r"[\fIoptions\fR]",
        ".SH DESCRIPTION",
        *paragraph(DESCRIPTION.format(count=themes.count(a.themes, True))),
        ".PP",
        "Without options it opens a window; a grown-up's choices (sound, full screen) are kept between starts.",
        ".SH OPTIONS",
    ]
    for head, meaning in rows:
        page += [".TP", option_head(head), textline(inline(meaning))]
    page += [".SH ENVIRONMENT", *tagged(ENVIRONMENT), ".SH FILES", *tagged(FILES),
             ".SH EXIT STATUS", *tagged(EXIT_STATUS),
             ".SH SEE ALSO",
             r"The script format for \fB\-\-script\fR is described in docs/app.md of the source.", ""]
    text = "\n".join(page)
    with open(a.out, "w", encoding="ascii") as f:
        f.write(text)
    with open(a.out + ".gz", "wb") as raw:
        with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as gz:
            gz.write(text.encode("ascii"))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The theme table (assets/themes.json) as the packaging texts name it: how
many themes, in words, and their names. The manual page imports it; the build
runs it to write a CMake script for the metainfo and the package description.

  themes.py THEMES.json OUT.cmake
"""
import json
import sys
import textwrap

WORDS = ["no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve",
         "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"]


def names(path):
    with open(path, encoding="utf-8") as f:
        return [row["name"] for row in json.load(f)["themes"]]


def count(path, capital=False):
    """"twelve", or the figure past twenty."""
    n = len(names(path))
    word = WORDS[n] if n < len(WORDS) else str(n)
    return word[:1].upper() + word[1:] if capital else word


def listed(path):
    """"Space, Animals and Kids"."""
    n = names(path)
    return n[0] if len(n) == 1 else ", ".join(n[:-1]) + " and " + n[-1]


def main():
    table, out = sys.argv[1], sys.argv[2]
    with open(out, "w", encoding="utf-8") as f:
        f.write('set(BIMSY_THEMES_COUNT "%s")\n' % count(table, True))
        f.write('set(BIMSY_THEMES_COUNT_LOWER "%s")\n' % count(table))
        f.write('set(BIMSY_THEMES_NAMES "%s")\n' % listed(table))
        # The package description's paragraph, in lines Debian's tools read well.
        text = ("%s themes (%s) grow step by step from one shadow to match up to a missing part to choose."
                % (count(table, True), listed(table)))
        f.write('set(BIMSY_THEMES_PARAGRAPH "%s")\n' % textwrap.fill(text, 78))


if __name__ == "__main__":
    main()

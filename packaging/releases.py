#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads packaging/changelog (Debian's format, the one changelog of the project)
and writes what the build takes from it: the release date of the newest entry
and the AppStream <releases> element of every entry, as a CMake script.

  releases.py CHANGELOG OUT.cmake
"""
import email.utils
import re
import sys
from xml.sax.saxutils import escape


def entries(text):
    head = re.compile(r"^bimsy-toddlers \(([^)]+)\) ")
    tail = re.compile(r"^ -- .+?  (.+)$")
    out, cur = [], None
    for line in text.splitlines():
        m = head.match(line)
        if m:
            cur = {"version": m.group(1), "items": []}
            continue
        if cur is None:
            continue
        m = tail.match(line)
        if m:
            cur["date"] = email.utils.parsedate_to_datetime(m.group(1)).date().isoformat()
            out.append(cur)
            cur = None
        elif line.startswith("  * "):
            cur["items"].append(line[4:].strip())
        elif line.startswith("    ") and cur["items"]:
            cur["items"][-1] += " " + line.strip()
    return out


def main():
    changelog, out = sys.argv[1], sys.argv[2]
    with open(changelog, encoding="utf-8") as f:
        rel = entries(f.read())
    if not rel:
        sys.exit(f"releases.py: no entry in {changelog}")
    xml = ["<releases>"]
    for r in rel:
        xml.append(f'    <release version="{escape(r["version"])}" date="{r["date"]}">')
        xml.append("      <description>")
        xml.append(f"        <p>Version {escape(r['version'])}:</p>")
        xml.append("        <ul>")
        xml += [f"          <li>{escape(i)}</li>" for i in r["items"]]
        xml.append("        </ul>")
        xml.append("      </description>")
        xml.append("    </release>")
    xml.append("  </releases>")
    body = "\n".join(xml).replace("\\", "\\\\").replace('"', '\\"').replace("$", "\\$")
    with open(out, "w", encoding="utf-8") as f:
        f.write(f'set(BIMSY_RELEASE_VERSION "{rel[0]["version"]}")\n')
        f.write(f'set(BIMSY_RELEASE_DATE "{rel[0]["date"]}")\n')
        f.write(f'set(BIMSY_RELEASES_XML "{body}")\n')


if __name__ == "__main__":
    main()

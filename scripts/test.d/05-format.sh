#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The code follows .clang-format, and commit subjects stay short (≤ 72
# characters) from the commit that brought in this check onwards.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/need format clang-format git
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' \
  'bench/*.cpp' 'bench/*.h')
clang-format --dry-run --Werror "${files[@]}"
echo "format: ${#files[@]} files follow .clang-format"

base=$(git log --diff-filter=A --format=%H -1 -- scripts/test.d/05-format.sh 2>/dev/null || true)
if [ -n "$base" ]; then
  long=$(git log --format='%h %s' "$base"..HEAD | awk '{ s = $0; sub(/^[^ ]+ /, "", s); if (length(s) > 72) print }')
  if [ -n "$long" ]; then
    echo "format: commit subjects over 72 characters:" >&2
    echo "$long" >&2
    exit 1
  fi
fi

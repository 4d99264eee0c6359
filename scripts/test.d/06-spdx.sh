#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file carries its SPDX licence line.
set -euo pipefail
cd "$(dirname "$0")/../.."
python3 scripts/spdx

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what fitlens needs, builds it and runs every test. `--preset sanitize` uses the ASan/UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=default
[ "${1:-}" = "--preset" ] && preset="$2"
bash scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --preset "$preset" -j "$(nproc)"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what fitlens needs, builds it and starts the viewer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target fitlens
exec build/bin/fitlens "$@"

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
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
QT_QPA_PLATFORM=offscreen ctest --preset "$preset" -j "$(nproc)" | tee "$log" || status=$?
# One word at the end on the tests that did not run, taken from ctest's own summary of them.
skipped=$(sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$log")
if [ -n "$skipped" ]; then
  count=$(printf '%s\n' "$skipped" | wc -l)
  build=build
  [ "$preset" = default ] || build="build-$preset"
  corpus=$(sed -n 's/^FITLENS_CORPUS_DIR:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
  echo
  echo "note: $count test(s) did not run: $(printf '%s\n' "$skipped" | paste -sd, - | sed 's/,/, /g')."
  if [ -n "$corpus" ] && [ ! -d "$corpus" ]; then
    echo "The real listings in $corpus (../shared/fitdata beside the project, or wherever the cache"
    echo "variable FITLENS_CORPUS_DIR points) are absent, so the tests over them skip themselves; everything"
    echo "else ran on the project's own fixtures. CI has the listings and fails on any test that does not run."
  fi
  echo "Each one says why in its output: ctest --preset $preset -V -R <name>."
fi
exit "$status"

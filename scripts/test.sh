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
# One word at the end on the tests that did not run and why, each reason as the test gave it (ctest's
# log of the run holds the tests' output), those over the absent real listings together.
skipped=$(sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$log" | sed -E 's/ +# GetParam\(\).*//')
if [ -n "$skipped" ]; then
  build=build
  [ "$preset" = default ] || build="build-$preset"
  corpus=$(sed -n 's/^FITLENS_CORPUS_DIR:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
  # The reason a test gave: the line after its "Skipped".
  reasons=$(awk '/^\[ RUN      \] /{name=$4} skip{print name "\t" $0; skip=0} / Skipped$/{skip=1}' \
    "$build/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u || true)
  corpus_tests=() other=()
  while IFS= read -r t; do
    why=$(printf '%s\n' "$reasons" | awk -F'\t' -v t="$t" '$1 == t {print $2; exit}')
    if [ -n "$corpus" ] && [ ! -d "$corpus" ] && { [[ "$why" == *"$corpus"* ]] || [[ "$why" == *"real listings"* ]]; }; then
      corpus_tests+=("$t")
    else
      other+=("$t: ${why:-see its output}")
    fi
  done <<< "$skipped"
  echo
  echo "note: $(printf '%s\n' "$skipped" | wc -l) test(s) did not run."
  if [ ${#corpus_tests[@]} -gt 0 ]; then
    echo "${#corpus_tests[@]} read the real listings, and $(realpath -m "$corpus") is absent (../shared/fitdata"
    echo "beside the project, or set the cache variable FITLENS_CORPUS_DIR); everything else ran on the"
    echo "project's own fixtures. CI has the listings and fails on any test that does not run:"
    # The cases of one parameterised test as one name with their count.
    printf '%s\n' "${corpus_tests[@]}" |
      awk '{n = $0; if (match(n, /\.[^\/]*\//)) n = substr(n, 1, RSTART + RLENGTH - 1) "*"; if (!(n in c)) o[++k] = n; c[n]++}
           END {for (i = 1; i <= k; i++) print o[i] (c[o[i]] > 1 ? " (" c[o[i]] ")" : "")}' |
      paste -sd, - | sed 's/,/, /g' | fold -s -w 100 | sed 's/^/  /'
  fi
  if [ ${#other[@]} -gt 0 ]; then
    echo "Skipped for another reason:"
    printf '  %s\n' "${other[@]}"
  fi
  echo "Each one's output: ctest --preset $preset -V -R <name>."
fi
exit "$status"

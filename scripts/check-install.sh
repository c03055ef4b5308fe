#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a build into a temporary prefix, moves the installed tree elsewhere and starts the viewer
# from there headless: it must find its panel resource from its own place, not from the build or a
# path fixed when it was compiled. Then the same tree without the resource must fail, naming where it
# looked. Usage: check-install.sh BUILD_DIR [FIXTURE.fit [BINDIR DATADIR MANDIR]]
set -euo pipefail
build=$(cd "${1:?usage: check-install.sh BUILD_DIR [FIXTURE.fit [BINDIR DATADIR MANDIR]]}" && pwd)
fixture=${2:+$(realpath "$2")}
bindir=${3:-bin}
datadir=${4:-share}
mandir=${5:-share/man}
# How long the viewer must stay up: a missing or broken resource ends it within a fraction of this.
alive_seconds=${FITLENS_ALIVE_SECONDS:-5}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/xdg"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The installed program keeps its settings here, not in the user's configuration.
export FITLENS_SETTINGS_DIR="$work/settings"

fail() {
  echo "check-install: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" || {
  cat "$work/install.log"
  fail "cmake --install failed"
}
app=org.fitlens.fitlens
for f in "$bindir/fitlens" "$bindir/fitlens-table" "$datadir/fitlens/vorl.uir" \
         "$datadir/applications/$app.desktop" "$datadir/mime/packages/$app.xml" "$datadir/icons/hicolor/scalable/apps/$app.svg" \
         "$datadir/metainfo/$app.metainfo.xml" "$mandir/man1/fitlens.1" "$mandir/man1/fitlens-table.1"; do
  [ -f "$work/prefix/$f" ] || fail "the install has no $f"
done
[ -x "$work/prefix/$bindir/fitlens" ] || fail "$bindir/fitlens is not executable"

# A moved tree proves that nothing points back at the prefix it was installed under.
mv "$work/prefix" "$work/moved"
tree="$work/moved"
mkdir "$work/elsewhere"

if [ -n "$fixture" ]; then
  (cd "$work/elsewhere" && "$tree/$bindir/fitlens-table" --nqn 3 --summary "$fixture") > "$work/table.csv" ||
    fail "the installed fitlens-table could not read $fixture"
  head -n 1 "$work/table.csv" | grep -qx 'iteration,rows,rms,sigma' || fail "fitlens-table printed no summary"
  # The viewer opens a listing named on its command line (and quits at once for the check); under
  # LeakSanitizer, fontconfig's cache kept to the end is not a leak of ours.
  printf 'leak:libfontconfig.so\n' > "$work/lsan.supp"
  out=$(cd "$work/elsewhere" && LSAN_OPTIONS=suppressions="$work/lsan.supp" FITLENS_QUIT_AFTER_OPEN=1 \
    "$tree/$bindir/fitlens" "$fixture" 2>&1) ||
    { echo "$out"; fail "the installed fitlens could not open $fixture"; }
  echo "$out" | grep -q '^lines: [1-9]' || { echo "$out"; fail "the installed fitlens did not open $fixture"; }
fi

set +e
(cd "$work/elsewhere" && exec timeout "$alive_seconds" "$tree/$bindir/fitlens") > "$work/run.log" 2>&1
rc=$?
set -e
if [ "$rc" -ne 124 ]; then
  cat "$work/run.log"
  fail "the installed fitlens ended by itself (exit $rc) instead of showing its window"
fi
if grep -q 'panel resource' "$work/run.log"; then
  cat "$work/run.log"
  fail "the installed fitlens complained about its panel resource"
fi

# The control: without the resource the same start fails at once and names the place it looked in.
rm "$tree/$datadir/fitlens/vorl.uir"
set +e
(cd "$work/elsewhere" && exec timeout 120 "$tree/$bindir/fitlens") > "$work/missing.log" 2>&1
rc=$?
set -e
[ "$rc" -eq 1 ] || { cat "$work/missing.log"; fail "without its resource fitlens exited $rc, not 1"; }
grep -qF "panel resource not found" "$work/missing.log" || { cat "$work/missing.log"; fail "no reason given"; }
grep -qF "$tree/$datadir/fitlens/vorl.uir" "$work/missing.log" ||
  { cat "$work/missing.log"; fail "the reason does not name $tree/$datadir/fitlens/vorl.uir"; }

echo "check-install: the tree installed from $build starts from a moved prefix and finds its resource"

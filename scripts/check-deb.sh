#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a build folder, installs it with apt on this machine, starts the
# installed /usr/bin/fitlens headless, opens a listing with it and reads one with /usr/bin/fitlens-table,
# then removes the package again. Needs root (or sudo) and Debian's apt. Usage: check-deb.sh BUILD_DIR FIXTURE.fit
set -euo pipefail
build=$(cd "${1:?usage: check-deb.sh BUILD_DIR FIXTURE.fit}" && pwd)
fixture=$(realpath "${2:?usage: check-deb.sh BUILD_DIR FIXTURE.fit}")
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

fail() {
  echo "check-deb: $*" >&2
  exit 1
}

rm -f "$build"/fitlens_*.deb
(cd "$build" && cpack -G DEB > cpack.log 2>&1) || { cat "$build/cpack.log"; fail "cpack -G DEB failed"; }
debs=("$build"/fitlens_*.deb)
[ -f "${debs[0]}" ] || fail "cpack wrote no fitlens_*.deb"
deb=${debs[0]}
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "the package does not depend on Qt's widgets"
for f in ./usr/share/applications/org.fitlens.fitlens.desktop ./usr/share/mime/packages/org.fitlens.fitlens.xml; do
  dpkg-deb -c "$deb" | awk '{print $NF}' | grep -qxF "$f" || fail "the package does not hold $f"
done

work=$(mktemp -d)
cleanup() {
  DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y -q fitlens > /dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get install -y -q "$deb" > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt could not install $deb"; }

[ -x /usr/bin/fitlens ] && [ -x /usr/bin/fitlens-table ] || fail "the package put no programs in /usr/bin"
/usr/bin/fitlens-table --nqn 3 --summary "$fixture" | head -n 1 | grep -qx 'iteration,rows,rms,sigma' ||
  fail "/usr/bin/fitlens-table did not read $fixture"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/xdg"
mkdir -m 700 "$XDG_RUNTIME_DIR"
set +e
(cd "$work" && exec timeout "${FITLENS_ALIVE_SECONDS:-5}" /usr/bin/fitlens) > "$work/run.log" 2>&1
rc=$?
set -e
[ "$rc" -eq 124 ] || { cat "$work/run.log"; fail "/usr/bin/fitlens ended by itself (exit $rc)"; }
if grep -q 'panel resource' "$work/run.log"; then
  cat "$work/run.log"
  fail "/usr/bin/fitlens complained about its panel resource"
fi
# shared-mime-info's trigger rebuilds the system's database from the package's MIME file.
if [ -d /usr/share/mime/packages ]; then
  [ -f /usr/share/mime/text/x-fit-listing.xml ] || fail "the system MIME database has no text/x-fit-listing"
fi
out=$(cd "$work" && FITLENS_QUIT_AFTER_OPEN=1 /usr/bin/fitlens "$fixture" 2>&1) ||
  { echo "$out"; fail "/usr/bin/fitlens $fixture failed"; }
echo "$out" | grep -q '^lines: [1-9]' || { echo "$out"; fail "/usr/bin/fitlens did not open $fixture"; }
echo "check-deb: $(basename "$deb") installs with apt, and its programs run from /usr/bin"

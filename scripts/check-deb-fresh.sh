#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian package of a build folder into a fresh minimal Debian 12 (debootstrap, as root)
# and checks that apt pulls in what it needs: the viewer stays up headless without a complaint about
# its panel, fitlens-table reads a listing, and the package removes cleanly. Not part of CI: it
# downloads a base system (about 100 MB) from Debian's mirror.
# Usage: check-deb-fresh.sh BUILD_DIR [ROOT_FOLDER]
set -euo pipefail
build=$(cd "${1:?usage: check-deb-fresh.sh BUILD_DIR [ROOT_FOLDER]}" && pwd)
root=${2:-$(mktemp -d)/bookworm}
[ "$(id -u)" -eq 0 ] || { echo "check-deb-fresh: run as root (debootstrap and chroot)" >&2; exit 1; }
command -v debootstrap > /dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -q debootstrap > /dev/null
(cd "$build" && rm -f fitlens_*.deb && cpack -G DEB > /dev/null)
[ -d "$root/usr" ] || debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian > /dev/null
cp "$build"/fitlens_*.deb "$root/tmp/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
trap 'umount "$root/proc"' EXIT
chroot "$root" bash -s << 'INSIDE'
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -q > /dev/null
apt-get install -y -q /tmp/fitlens_*.deb > /tmp/apt.log
echo "apt set up $(grep -c '^Setting up' /tmp/apt.log) packages for fitlens"
printf 'LINES REQUESTED= 1 NUMBER OF PARAMETERS= 1 NUMBER OF ITERATIONS= 1\n' > /tmp/x.fit
fitlens-table --nqn 3 --summary /tmp/x.fit | head -n 1 | grep -qx 'iteration,rows,rms,sigma'
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/xdg
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
set +e
(cd /tmp && timeout 5 fitlens) > /tmp/run.log 2>&1
rc=$?
set -e
[ "$rc" -eq 124 ] || { cat /tmp/run.log; echo "fitlens ended by itself (exit $rc)"; exit 1; }
! grep -q 'panel resource' /tmp/run.log || { cat /tmp/run.log; exit 1; }
apt-get remove -y -q fitlens > /dev/null
echo "check-deb-fresh: the package installs, runs and removes on a fresh Debian 12"
INSIDE

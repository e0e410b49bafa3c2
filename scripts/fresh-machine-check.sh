#!/usr/bin/env bash
# Runs CI as a fresh Debian 12 machine sees it: a minimal root file system made by debootstrap
# (--variant=minbase bookworm) with git added, a clone of this checkout's HEAD in it, and
# `.ci/run` started there under chroot. Needs root, debootstrap and the network to Debian's
# mirror; the root file system is made once in the folder given (default build/fresh-debian)
# and reused, the clone is made anew each time.
#
#     sudo scripts/fresh-machine-check.sh                  # CI from scratch
#     sudo scripts/fresh-machine-check.sh /tmp/deb12 run   # the start command's build instead
#     sudo scripts/fresh-machine-check.sh /tmp/deb12 ci 4247fd9   # CI of another commit
#
# It first checks, as a user who is not root on that machine (sudo is not there), that the
# set-up script stops with the apt-get line to run instead of failing on a missing sudo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-$root/build/fresh-debian}
what=${2:-ci}
revision=$(git -C "$root" rev-parse "${3:-HEAD}")
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-machine-check: run it as root (it makes and enters a chroot)" >&2
  exit 1
fi
if [ ! -x "$target/usr/bin/apt-get" ]; then
  debootstrap --variant=minbase bookworm "$target" http://deb.debian.org/debian
fi
cp /etc/resolv.conf "$target/etc/resolv.conf"
mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" || true; done
}
trap cleanup EXIT
for m in proc sys dev dev/pts; do
  mkdir -p "$target/$m"
  case $m in
    proc) mount -t proc proc "$target/proc" ;;
    sys) mount -t sysfs sys "$target/sys" ;;
    *) mount --bind "/$m" "$target/$m" ;;
  esac
  mounted+=("$target/$m")
done
mkdir -p "$target/dev/shm"
chroot "$target" /bin/sh -c 'command -v git >/dev/null ||
  (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends git ca-certificates)'
# The clone inside the root file system, at a place of its own.
inside=/srv/pellomar
rm -rf "${target:?}$inside"
mkdir -p "$(dirname "$target$inside")"
git clone -q "$root" "$target$inside"
git -C "$target$inside" checkout -q "$revision"
# A user who is not root, without sudo: the set-up script says what to run.
chroot "$target" /bin/sh -c 'id tester >/dev/null 2>&1 || useradd -m tester'
chroot "$target" /bin/sh -c "chown -R tester $inside"
if out=$(chroot "$target" su tester -c "cd $inside && ./scripts/deps.sh" 2>&1); then
  echo "fresh-machine-check: the set-up script as a user without sudo installed nothing and passed" >&2
else
  echo "$out" | tail -n 1
fi
chroot "$target" /bin/sh -c "chown -R root:root $inside"
case $what in
  ci) chroot "$target" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin CI=true \
        /bin/bash -c "cd $inside && time bash .ci/run" ;;
  run) chroot "$target" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        QT_QPA_PLATFORM=offscreen /bin/bash -c '
        cd "$0"
        ./scripts/run.sh >/tmp/run.log 2>&1 &
        pid=$!
        # run.sh builds, then becomes the program: wait for that, then let it run a while.
        while kill -0 "$pid" 2>/dev/null && [ "$(readlink "/proc/$pid/exe")" != "$PWD/build/release/host/Pellomar" ]; do
          sleep 2
        done
        sleep 10
        if kill -0 "$pid" 2>/dev/null; then
          echo "fresh-machine-check: the program was built and is running; stopping it"
          kill "$pid"
        else
          tail -n 30 /tmp/run.log
          echo "fresh-machine-check: the start command ended early" >&2
          exit 1
        fi' "$inside" ;;
  *) echo "fresh-machine-check: unknown step $what (ci or run)" >&2; exit 2 ;;
esac

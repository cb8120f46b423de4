#!/usr/bin/env bash
# Runs the gates on Debian 13 (trixie, Qt 6.8) as well as on this machine's release: mmdebstrap
# makes a Debian 13 root from Debian's archive, below build/debian13, with the packages of
# tools/debian-packages.txt; the tracked files are copied in and tools/test.sh runs there: the
# format check, the suite with warnings as errors (window systems and screen reader included) and
# the package check. The sanitizer and fuzzing runs stay on this machine's release. The root is
# made anew each run and removed after. As root, or through sudo.
#   tools/test-debian13.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/install-packages.sh
if [[ $(id -u) -ne 0 ]]; then exec sudo --preserve-env=CI "$0" "$@"; fi

work=$PWD/build/debian13
rm -rf --one-file-system "$work"
mkdir -p "$work/src"
trap 'rm -rf --one-file-system "$work"' EXIT
# The tracked files as they are in the work tree, with an index for the tools that list them.
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$work/src"
git -C "$work/src" init -q
git -C "$work/src" add -A

packages=$(tools/install-packages.sh --names 13 | paste -sd, -)
# The tests start the program as an unprivileged user too: /dev/shm must be everyone's. Inside
# the root: the host's variables less the session's, and no other release's build folders.
run_inside='mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$1/dev/shm"
status=0
chroot "$1" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 CI="${CI:-}" \
    bash -c "cd /src && tools/test.sh --no-asan --no-fuzz --no-debian13" || status=$?
umount "$1/dev/shm"
exit $status'
start=$SECONDS
TMPDIR=$work mmdebstrap --mode=root --variant=apt --format=null --quiet \
    --include="$packages" \
    --customize-hook="sync-in '$work/src' /src" \
    --customize-hook="$run_inside" \
    trixie /dev/null
echo "Debian 13 leg passed in $((SECONDS - start)) s"

#!/usr/bin/env bash
# Runs a command on Debian 13 (trixie, Qt 6.8): mmdebstrap makes a Debian 13 root from Debian's
# archive, below build/debian13, with the packages of the given lists (default:
# tools/debian-packages.txt) under their Debian 13 names; the tracked files are copied in and the
# command runs there, in their directory. The root is made anew each run and removed after. As
# root, or through sudo.
#   tools/debian13.sh COMMAND [LIST...]   COMMAND: a line for bash
set -euo pipefail
[[ $# -ge 1 ]] || { echo "usage: tools/debian13.sh COMMAND [LIST...]" >&2; exit 2; }
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/install-packages.sh
if [[ $(id -u) -ne 0 ]]; then exec sudo --preserve-env=CI "$0" "$@"; fi
command=$1
shift

work=$PWD/build/debian13
# Removes the root and what a run that was stopped may have left mounted in it.
clean() {
    local mnt
    while read -r _ mnt _; do
        if [[ "$mnt" == "$work"/* ]]; then umount -l "$mnt"; fi
    done < <(tac /proc/mounts)
    rm -rf --one-file-system "$work"
}
clean
mkdir -p "$work/src"
trap clean EXIT
# The tracked files as they are in the work tree, with an index for the tools that list them.
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$work/src"
git -C "$work/src" init -q
git -C "$work/src" add -A

packages=$(tools/install-packages.sh --names 13 "$@" | paste -sd, -)
# Inside the root as on a machine: a /proc the engine may write to (mmdebstrap mounts it read-only;
# the engine sets its renderers' OOM scores there), and a /dev/shm that is everyone's (the tests
# start the program as an unprivileged user too). Only the variables the command needs go in. The
# command's exit status is written beside the root, for this script to exit with: mmdebstrap would
# report a failed command as its own failure to set up.
run_inside='mount -t proc proc "$1/proc"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$1/dev/shm"
status=0
chroot "$1" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 CI="${CI:-}" \
    bash -c "cd /src && $VEXILDA_COMMAND" || status=$?
umount "$1/dev/shm" "$1/proc"
echo $status >"$VEXILDA_STATUS"'
status_file=$work/status
TMPDIR=$work VEXILDA_COMMAND=$command VEXILDA_STATUS=$status_file \
    mmdebstrap --mode=root --variant=apt --format=null --quiet \
    --include="$packages" \
    --customize-hook='mkdir "$1/src"' \
    --customize-hook="sync-in '$work/src' /src" \
    --customize-hook="$run_inside" \
    trixie /dev/null
[[ -s $status_file ]] || { echo "tools/debian13.sh: the command did not run" >&2; exit 1; }
exit "$(cat "$status_file")"

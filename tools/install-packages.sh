#!/usr/bin/env bash
# Installs whichever packages of the given lists (default: tools/debian-packages.txt) are missing,
# as root or through sudo. A package counts as installed when dpkg says so, its triggers pending
# included; another package manager at work is waited for, not failed on.
#   tools/install-packages.sh [LIST...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[[ $# -gt 0 ]] || set -- "$here/debian-packages.txt"

missing=()
for list in "$@"; do
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null |
            grep -qE '^install ok (installed|triggers-awaited|triggers-pending)$' ||
            missing+=("$pkg")
    done < "$list"
done

[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi
# Up to ten minutes for the lock of another apt or dpkg at work.
wait_lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${wait_lock[@]}" update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait_lock[@]}" install -y -q \
    --no-install-recommends "${missing[@]}"

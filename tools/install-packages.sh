#!/usr/bin/env bash
# Installs whichever packages of the given lists (default: tools/debian-packages.txt) are missing,
# as root or through sudo, under the names this Debian release gives them. A package counts as installed when dpkg says so, its triggers pending
# included; another package manager at work is waited for, not failed on.
#   tools/install-packages.sh [LIST...]
#   tools/install-packages.sh --names RELEASE [LIST...]   prints the names for that release instead
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The release's major version: a list's "13:NAME" entries are for Debian 13 only.
names_only=0
if [[ "${1:-}" == --names ]]; then
    names_only=1 release=$2
    shift 2
else
    release=$(. /etc/os-release && echo "${VERSION_ID%%.*}")
fi
[[ $# -gt 0 ]] || set -- "$here/debian-packages.txt"

missing=()
for list in "$@"; do
    while read -r line; do
        [[ -z "$line" || "$line" == \#* ]] && continue
        pkg=
        for name in $line; do
            if [[ "$name" != *:* ]]; then pkg=$name
            elif [[ "${name%%:*}" == "$release" ]]; then pkg=${name#*:}
            fi
        done
        [[ -n "$pkg" ]] || { echo "$list: no name for Debian $release in: $line" >&2; exit 1; }
        if [[ $names_only -eq 1 ]]; then echo "$pkg"; continue; fi
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null |
            grep -qE '^install ok (installed|triggers-awaited|triggers-pending)$' ||
            missing+=("$pkg")
    done < "$list"
done

[[ $names_only -eq 1 || ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then sudo=(); else sudo=(sudo); fi
# Up to ten minutes for the lock of another apt or dpkg at work.
wait_lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${wait_lock[@]}" update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait_lock[@]}" install -y -q \
    --no-install-recommends "${missing[@]}"

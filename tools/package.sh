#!/usr/bin/env bash
# Builds the Debian package of the program in build/default.
#   --check   then checks it without installing it: its files, that apt could install it here,
#             and that the program it holds starts (on the offscreen platform)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/install-packages.sh
cmake --preset default
cmake --build --preset default
(cd build/default && cpack -G DEB)
deb=$(ls -t build/default/vexilda_*.deb | head -n 1)
echo "package: $deb"
[[ "${1:-}" == "--check" ]] || exit 0

files=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/vexilda ./usr/share/applications/vexilda.desktop \
            ./usr/share/icons/hicolor/16x16/apps/vexilda.xpm ./usr/share/icons/hicolor/32x32/apps/vexilda.xpm; do
    grep -q " $path\$" <<<"$files" || { echo "missing from the package: $path" >&2; exit 1; }
done
dpkg-deb --field "$deb" Depends
apt-get install --simulate --no-install-recommends "$(realpath "$deb")" >/dev/null

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$deb" "$root"
status=0
QT_QPA_PLATFORM=offscreen timeout 8 "$root/usr/bin/vexilda" >/dev/null 2>&1 || status=$?
if [[ $status -ne 124 ]]; then
    echo "the packaged program ended with $status instead of running" >&2
    exit 1
fi
echo "package check passed: files, dependencies, and the program starts and keeps running"

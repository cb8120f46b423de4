#!/usr/bin/env bash
# Builds the Debian package with Debian's own tools (dpkg-buildpackage on debian/), from a copy of
# the tracked files, into build/package/: the source package, vexilda_VERSION_ARCH.deb and its
# debug symbols. The suite's tests that need no display server run in the build.
#   --check   then checks what it built, without installing it: its files, lintian --pedantic on
#             the .changes (source and binary; no error, no warning), hardening-check of every
#             program and library in it, the AppStream metainfo (with and without network) and
#             the desktop entry, that apt could install it here, that the program it holds runs
#             on the offscreen platform (bringing in its own engine module) and shows its window
#             on a headless Weston; and that a second build, from a copy in another folder, gives
#             a byte-identical package
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/install-packages.sh
check=0
[[ "${1:-}" == "--check" ]] && check=1

# dpkg-buildpackage SOURCE-FOLDER DEB_BUILD_OPTIONS: builds in a copy of the tracked files, which
# it puts in the folder; the results land beside the copy.
build_in() {
    local folder=$1
    mkdir -p "$folder/vexilda"
    git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$folder/vexilda"
    (cd "$folder/vexilda" && DEB_BUILD_OPTIONS=$2 dpkg-buildpackage -us -uc >"$folder/build.log" 2>&1) ||
        { tail -40 "$folder/build.log" >&2; echo "dpkg-buildpackage failed in $folder" >&2; exit 1; }
}

out=$PWD/build/package
rm -rf "$out"
mkdir -p "$out"
build_in "$out" ""
deb=$(ls "$out"/vexilda_*_*.deb)
echo "package: $deb"
[[ $check -eq 1 ]] || exit 0

fail() { echo "package check failed: $*" >&2; exit 1; }

files=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/vexilda ./usr/lib/vexilda/modules/vexilda_web.so \
            ./usr/share/applications/vexilda.desktop \
            ./usr/share/metainfo/com.example.vexilda.metainfo.xml \
            ./usr/share/doc/vexilda/copyright ./usr/share/doc/vexilda/changelog.gz \
            ./usr/share/man/man1/vexilda.1.gz ./usr/share/icons/hicolor/scalable/apps/vexilda.svg \
            ./usr/share/icons/hicolor/{16x16,32x32}/apps/vexilda.xpm \
            ./usr/share/icons/hicolor/{48x48,64x64,128x128,256x256}/apps/vexilda.png; do
    grep -q " $path\$" <<<"$files" || fail "missing from the package: $path"
done
dpkg-deb --field "$deb" Depends

# AppStream 1.0 wants a homepage, which the program does not have; it lets a component without
# one lower that warning (0.16 has no such check). lintian cannot be told so: its warning that
# the metainfo fails validation stands where the warning it lowers is the only one (below).
metainfo_in=packaging/com.example.vexilda.metainfo.xml
appstream=()
[[ $(appstreamcli --version) == *"version: 0."* ]] || appstream=(--override=url-homepage-missing=info)
homepage_only=0
if [[ ${#appstream[@]} -gt 0 ]]; then
    report=$(appstreamcli validate --no-net "$metainfo_in" || true)
    grep -E '^(E|W):' <<<"$report" | grep -vq url-homepage-missing || homepage_only=1
fi

# lintian as the package's own user would run it; it refuses nothing as root but warns.
lint=$(lintian --pedantic --info "$out"/vexilda_*.changes 2>&1 |
       grep -v 'running with root privileges' || true)
[[ -n "$lint" ]] && echo "$lint" >&2
if [[ $homepage_only -eq 1 ]]; then
    lint=$(grep -v '^W: vexilda: appstream-metadata-validation-failed' <<<"$lint" || true)
fi
if grep -qE '^(E|W):' <<<"$lint"; then fail "lintian"; fi

root=$(mktemp -d)
cleanup() { rm -rf "$root"; }
trap cleanup EXIT
dpkg-deb --extract "$deb" "$root/tree"
# Not asked for: control-flow protection, which neither Debian 12's nor Debian 13's toolchain
# gives any program (the C library's start files, crt1.o, crti.o and crtn.o, carry no CET mark,
# so the linker drops the mark the program's own objects carry), nor branch protection, which
# hardening-check 2.25 (Debian 13) reads on amd64 from the same mark; and, for the engine's module,
# fortified calls: it makes none whose size fortify could check (its copies go through Qt),
# though it is built with it.
unmarked=(--nocfprotection)
[[ $(hardening-check --help 2>&1) == *--nobranchprotection* ]] && unmarked+=(--nobranchprotection)
while IFS= read -r -d '' elf; do
    skip=("${unmarked[@]}")
    [[ "$elf" == *.so ]] && skip+=(--nofortify)
    hardening-check --quiet "${skip[@]}" "$elf" || fail "hardening of ${elf#"$root/tree"}"
done < <(find "$root/tree" -type f \( -perm -u+x -o -name '*.so' \) -print0)
metainfo="$root/tree/usr/share/metainfo/com.example.vexilda.metainfo.xml"
appstreamcli validate --no-net "${appstream[@]}" "$metainfo" || fail "AppStream metainfo"
appstreamcli validate "${appstream[@]}" "$metainfo" || fail "AppStream metainfo, with network"
desktop-file-validate "$root/tree/usr/share/applications/vexilda.desktop" || fail "desktop entry"
apt-get install --simulate --no-install-recommends "$deb" >/dev/null || fail "apt"

program="$root/tree/usr/bin/vexilda"
# On offscreen: it keeps running, and brings in the engine's module it was packaged with.
module="$root/tree/usr/lib/vexilda/modules/vexilda_web.so"
QT_QPA_PLATFORM=offscreen timeout 8 "$program" >/dev/null 2>&1 &
watch=$!
loaded=0
for _ in $(seq 60); do
    child=$(pgrep -P "$watch" | head -n 1 || true)
    [[ -n "$child" ]] && grep -qF "$module" "/proc/$child/maps" 2>/dev/null && { loaded=1; break; }
    sleep 0.1
done
status=0
wait "$watch" || status=$?
[[ $status -eq 124 ]] || fail "on offscreen the packaged program ended with $status instead of running"
[[ $loaded -eq 1 ]] || fail "the packaged program did not bring in its web engine module"

# A Wayland session without X: a headless Weston of its own.
status=0
tests/support/with_window_system.sh wayland env WAYLAND_DEBUG=client timeout 8 "$program" \
    >"$root/wayland.log" 2>&1 || status=$?
[[ $status -eq 124 ]] || { tail -20 "$root/wayland.log" >&2; fail "on Wayland the program ended with $status"; }
# The client's protocol record names objects as "name@id" (libwayland 1.21) or "name#id" (1.23).
grep -q 'xdg_toplevel[@#][0-9]*\.set_title("Vexilda")' "$root/wayland.log" &&
    grep -q 'wl_surface[@#][0-9]*\.attach(wl_buffer' "$root/wayland.log" ||
    fail "on Wayland the program showed no window"

# The same sources in another folder, without the tests, give the same bytes.
again="$root/elsewhere"
build_in "$again" nocheck
cmp "$deb" "$again/$(basename "$deb")" ||
    fail "a second build in another folder gave another package (diffoscope shows how)"
echo "package check passed: files, lintian, hardening, metainfo, desktop entry, dependencies," \
     "the program runs on offscreen and on Wayland, and two builds give the same bytes"

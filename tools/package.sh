#!/usr/bin/env bash
# Builds the Debian package of the program in build/default: the release build with Debian's
# hardening flags that tools/run.sh starts, stripped.
#   --check   then checks it without installing it: its files, lintian (no error, no warning),
#             the AppStream metainfo and the desktop entry, that apt could install it here, and
#             that the program it holds starts and keeps running on the offscreen platform, with
#             its own web engine module, and on a headless Wayland compositor (Weston), showing
#             its window there
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/install-packages.sh
cmake --preset default
cmake --build --preset default
(cd build/default && cpack -G DEB)
deb=$(ls -t build/default/vexilda_*.deb | head -n 1)
echo "package: $deb"
[[ "${1:-}" == "--check" ]] || exit 0

fail() { echo "package check failed: $*" >&2; exit 1; }

files=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/vexilda ./usr/share/applications/vexilda.desktop \
            ./usr/share/metainfo/com.example.vexilda.metainfo.xml \
            ./usr/lib/vexilda/modules/vexilda_web.so \
            ./usr/share/doc/vexilda/copyright ./usr/share/doc/vexilda/changelog.gz \
            ./usr/share/man/man1/vexilda.1.gz ./usr/share/icons/hicolor/scalable/apps/vexilda.svg \
            ./usr/share/icons/hicolor/{16x16,32x32}/apps/vexilda.xpm \
            ./usr/share/icons/hicolor/{48x48,64x64,128x128,256x256}/apps/vexilda.png; do
    grep -q " $path\$" <<<"$files" || fail "missing from the package: $path"
done
dpkg-deb --field "$deb" Depends

# lintian as the package's own user would run it; it refuses nothing as root but warns.
lint=$(lintian --info "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[[ -n "$lint" ]] && echo "$lint" >&2
if grep -qE '^(E|W):' <<<"$lint"; then fail "lintian"; fi

root=$(mktemp -d)
weston_pid=
cleanup() { [[ -n "$weston_pid" ]] && kill "$weston_pid" 2>/dev/null; rm -rf "$root"; }
trap cleanup EXIT
dpkg-deb --extract "$deb" "$root/tree"
appstreamcli validate --no-net "$root/tree/usr/share/metainfo/com.example.vexilda.metainfo.xml" ||
    fail "AppStream metainfo"
desktop-file-validate "$root/tree/usr/share/applications/vexilda.desktop" || fail "desktop entry"
apt-get install --simulate --no-install-recommends "$(realpath "$deb")" >/dev/null || fail "apt"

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

# A Wayland session without X: a headless Weston on a socket of its own.
export XDG_RUNTIME_DIR="$root/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --socket=vexilda-check --idle-time=0 >"$root/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [[ -S "$XDG_RUNTIME_DIR/vexilda-check" ]] && break; sleep 0.1; done
[[ -S "$XDG_RUNTIME_DIR/vexilda-check" ]] || { cat "$root/weston.log" >&2; fail "Weston did not start"; }
status=0
env -u DISPLAY WAYLAND_DISPLAY=vexilda-check QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    timeout 8 "$program" >"$root/wayland.log" 2>&1 || status=$?
[[ $status -eq 124 ]] || { tail -20 "$root/wayland.log" >&2; fail "on Wayland the program ended with $status"; }
grep -q 'xdg_toplevel@[0-9]*\.set_title("Vexilda")' "$root/wayland.log" &&
    grep -q 'wl_surface@[0-9]*\.attach(wl_buffer' "$root/wayland.log" ||
    fail "on Wayland the program showed no window"
echo "package check passed: files, lintian, metainfo, desktop entry, dependencies, and the program runs on offscreen and on Wayland"

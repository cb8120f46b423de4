#!/usr/bin/env bash
# Benchmarks the shipped program, the build tools/run.sh starts, in the settings users have: the
# offscreen platform, a real X server (Xvfb) without and with a window manager (openbox), and a
# headless Wayland compositor (Weston). Prints every figure, then fails if a target was missed.
#   tools/bench.sh [RUNS]   RUNS: interleaved start-ups of each program, at least 11 (11)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/install-packages.sh tools/debian-packages.txt tools/bench-packages.txt
cmake --preset default
cmake --build --preset default
cmake --preset test
cmake --build --preset test --target vexilda_bench
program=$PWD/build/default/bin/vexilda
bench=(build/test/bin/vexilda_bench --program "$program" --runs "${1:-11}")
screen=(-s "-screen 0 1280x1024x24")
# Each setting on a session bus of its own, as a desktop has one: without, every Qt program
# started on X would start a bus of its own from the display (dbus-launch), which outlives it.
session=(dbus-run-session --)
status=0

"${session[@]}" "${bench[@]}" --setting offscreen --press || status=1
# Page requests to their arrival at a site slow to answer (figures only, no target yet).
QT_QPA_PLATFORM=offscreen "${session[@]}" build/test/bin/request_bench || status=1
"${session[@]}" xvfb-run -a "${screen[@]}" "${bench[@]}" --setting x || status=1
"${session[@]}" xvfb-run -a "${screen[@]}" sh -c 'openbox >/dev/null 2>&1 & exec "$@"' sh \
    "${bench[@]}" --setting x-wm || status=1

# Weston with its protocol record (--debug) for the benchmark to read.
VEXILDA_WESTON_DEBUG=1 "${session[@]}" tests/support/with_window_system.sh wayland \
    "${bench[@]}" --setting wayland || status=1

[[ $status -eq 0 ]] || echo "FAILED: a target was missed (see above)" >&2
exit $status

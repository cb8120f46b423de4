#!/usr/bin/env bash
# Benchmarks the shipped program, the build tools/run.sh starts, in the settings users have: the
# offscreen platform, a real X server (Xvfb) without and with a window manager (openbox), and a
# headless Wayland compositor (Weston). Prints every figure, then fails if a target was missed or a
# setting could not be measured, saying which.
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
missed=() broken=()
# run NAME COMMAND...: the benchmark exits 1 when a target was missed, otherwise when it could not
# measure.
run() {
    local name=$1 code=0
    shift
    "$@" || code=$?
    if [[ $code -eq 1 ]]; then missed+=("$name"); elif [[ $code -ne 0 ]]; then broken+=("$name"); fi
}

run offscreen "${session[@]}" "${bench[@]}" --setting offscreen --press
# Page requests to their arrival at a site slow to answer (figures only, no target yet).
run requests env QT_QPA_PLATFORM=offscreen "${session[@]}" build/test/bin/request_bench
run x "${session[@]}" xvfb-run -a "${screen[@]}" "${bench[@]}" --setting x
run x-wm "${session[@]}" xvfb-run -a "${screen[@]}" sh -c 'openbox >/dev/null 2>&1 & exec "$@"' \
    sh "${bench[@]}" --setting x-wm
# Weston with its protocol record (--debug) for the benchmark to read.
run wayland env VEXILDA_WESTON_DEBUG=1 "${session[@]}" tests/support/with_window_system.sh \
    wayland "${bench[@]}" --setting wayland

[[ ${#missed[@]} -eq 0 ]] || echo "FAILED: a target was missed in ${missed[*]} (see above)" >&2
[[ ${#broken[@]} -eq 0 ]] || echo "FAILED: could not measure ${broken[*]} (see above)" >&2
[[ ${#missed[@]} -eq 0 && ${#broken[@]} -eq 0 ]]

#!/usr/bin/env bash
# Builds the benchmarks and prints their figures: on the offscreen platform everything, then the
# first paint again under a real X server (Xvfb, no window manager). Fails when a target is missed
# or the main window is made more than once.
#   tools/bench.sh [RUNS]   RUNS: interleaved start-ups of each program, at least 11 (21)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/install-packages.sh
cmake --preset test
cmake --build --preset test --target vexilda_bench
runs=${1:-21}
build/test/bench/vexilda_bench "$runs" --target 1.6
xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb \
    build/test/bench/vexilda_bench "$runs" --first-paint-only --target 1.3

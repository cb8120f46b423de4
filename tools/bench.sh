#!/usr/bin/env bash
# Builds the benchmarks and prints their figures.
#   tools/bench.sh [RUNS]   RUNS: start-ups of each program to take the median of (21)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/install-packages.sh
cmake --preset test
cmake --build --preset test --target vexilda_bench
exec build/test/bench/vexilda_bench "$@"

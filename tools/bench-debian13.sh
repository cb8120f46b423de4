#!/usr/bin/env bash
# The benchmark (tools/bench.sh) on Debian 13 (trixie, Qt 6.8), in a Debian 13 root of its own
# (tools/debian13.sh). As root, or through sudo.
#   tools/bench-debian13.sh [RUNS]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
runs=${1:-11}
[[ "$runs" =~ ^[0-9]+$ ]] || { echo "RUNS is a number: $runs" >&2; exit 2; }
tools/debian13.sh "tools/bench.sh $runs" tools/debian-packages.txt tools/bench-packages.txt

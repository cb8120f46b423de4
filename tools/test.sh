#!/usr/bin/env bash
# Builds and runs the whole test suite with warnings as errors.
#   --asan   also build and run it under the address and undefined-behaviour sanitizers
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/install-packages.sh

presets=(test)
for arg in "$@"; do
    case "$arg" in
        --asan) presets+=(asan) ;;
        *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done

for preset in "${presets[@]}"; do
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done

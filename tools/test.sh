#!/usr/bin/env bash
# Builds and runs the whole test suite: a check of the sources' format, the suite with warnings
# as errors, then again under the address and undefined-behaviour sanitizers, a bounded fuzzing
# run of the valuation, a check of the Debian package, and then the same but for the sanitizers
# and the fuzzing on Debian 13 (tools/test-debian13.sh).
#   --no-asan      skip the sanitizer run
#   --no-fuzz      skip the fuzzing run (VEXILDA_FUZZ_SECONDS, default 60 a target)
#   --no-package   skip the package check
#   --no-debian13  skip the Debian 13 leg
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/install-packages.sh

git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "format check passed"

presets=(test asan fuzz)
package=1
debian13=1
for arg in "$@"; do
    case "$arg" in
        --no-asan) presets=("${presets[@]/asan}") ;;
        --no-fuzz) presets=("${presets[@]/fuzz}") ;;
        --no-package) package=0 ;;
        --no-debian13) debian13=0 ;;
        *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done

for preset in "${presets[@]}"; do
    [[ -n "$preset" ]] || continue
    extra=()
    [[ "$preset" == fuzz ]] && extra=(-DVEXILDA_FUZZ_SECONDS="${VEXILDA_FUZZ_SECONDS:-60}")
    cmake --preset "$preset" "${extra[@]}"
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done

if [[ $package -eq 1 ]]; then
    tools/package.sh --check
fi

if [[ $debian13 -eq 1 ]]; then
    tools/test-debian13.sh
fi

#!/usr/bin/env bash
# Runs the gates on Debian 13 (trixie, Qt 6.8) as well as on this machine's release, in a Debian 13
# root of their own (tools/debian13.sh): the format check, the suite with warnings as errors
# (window systems and screen reader included) and the package check. The sanitizer and fuzzing
# runs stay on this machine's release. As root, or through sudo.
#   tools/test-debian13.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
start=$SECONDS
tools/debian13.sh "tools/test.sh --no-asan --no-fuzz --no-debian13"
echo "Debian 13 leg passed in $((SECONDS - start)) s"

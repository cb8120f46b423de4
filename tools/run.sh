#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
tools/install-packages.sh
cmake --preset default
cmake --build --preset default
exec build/default/bin/vexilda

#!/usr/bin/env bash
# Installs what is missing, builds Quorvel and starts it (arguments are passed on).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DQUORVEL_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec build/src/quorvel "$@"

#!/usr/bin/env bash
# Refreshes the README's pictures: the UI tests named *Screenshot* render their windows
# offscreen and save them as PNGs into QUORVEL_SCREENSHOT_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-test -DQUORVEL_BUILD_TESTS=ON >/dev/null
cmake --build build-test -j"$(nproc)" --target ui_tests

mkdir -p docs/screenshots
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1 QUORVEL_SCREENSHOT_DIR="$PWD/docs/screenshots" \
  build-test/tests/ui_tests --gtest_filter='*Screenshot*'
ls -l docs/screenshots

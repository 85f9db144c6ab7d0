#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Refreshes the README's pictures: ui_screenshots renders the windows offscreen and saves
# them as PNGs into QUORVEL_SCREENSHOT_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
cmake -S . -B build-test -DQUORVEL_BUILD_TESTS=ON >/dev/null
cmake --build build-test -j"$(nproc)" --target ui_screenshots

mkdir -p docs/screenshots
# A small laptop's screen, for the main window opening maximised.
screen=$PWD/build-test/screenshot-screen.json
echo '{"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1024, "height": 640,
  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}' >"$screen"
QT_QPA_PLATFORM=offscreen:configfile=$screen QT_SCALE_FACTOR=1 \
  QUORVEL_SCREENSHOT_DIR="$PWD/docs/screenshots" build-test/tests/ui_screenshots
# A full-HD desktop, for the main window maximised on it.
wide=$PWD/build-test/screenshot-screen-wide.json
echo '{"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080,
  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}' >"$wide"
QT_QPA_PLATFORM=offscreen:configfile=$wide QT_SCALE_FACTOR=1 \
  QUORVEL_SCREENSHOT_DIR="$PWD/docs/screenshots" build-test/tests/ui_screenshots \
  --gtest_filter='MainWindowPictures.MainWindowOnAFullHdDesktop'
ls -l docs/screenshots

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and running need and the machine lacks, builds Quorvel (no tests) and
# starts it as the menu entry does: in the home directory, so it works on ~/Quorvdat.Dat.
# Arguments are passed on (scripts/run.sh C checks the reminders).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DQUORVEL_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
program=$PWD/build/src/quorvel
cd "$HOME"
exec "$program" "$@"

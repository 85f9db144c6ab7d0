#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program on a private X server (Xvfb, on a free display) under the openbox window
# manager; both are started here and stopped by their process ids. Where no X server can start,
# the tests are skipped with one line (exit status 77). Usage: with-openbox.sh PROGRAM [ARGS...]
set -uo pipefail
skip() { echo "SKIP: $*"; exit 77; }
command -v Xvfb >/dev/null || skip "Xvfb is not installed, so no X server can start"
command -v openbox >/dev/null || skip "openbox is not installed"

work=$(mktemp -d)
xvfb= wm=
stop() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT

# Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
[ -s "$work/display" ] || { xvfb=; skip "Xvfb could not start: $(tail -n 1 "$work/xvfb.log")"; }
export DISPLAY=:$(head -n 1 "$work/display")

# A clean openbox: no user configuration, no session manager.
HOME=$work XDG_CONFIG_HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
  wmctrl -m >/dev/null 2>&1 && break
  sleep 0.1
done
wmctrl -m >/dev/null 2>&1 || { echo "openbox did not start: $(tail -n 3 "$work/openbox.log")"; exit 1; }

QT_QPA_PLATFORM=xcb "$@"

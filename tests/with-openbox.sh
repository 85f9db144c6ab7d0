#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program on a private X server (Xvfb, on a free display) under the openbox window
# manager; both are started here and stopped by their process ids. Where no X server or no
# window manager can start, the tests are skipped with one line (exit status 77).
# Usage: with-openbox.sh PROGRAM [ARGS...]
set -uo pipefail
skip() { echo "SKIP: $*"; exit 77; }
for tool in Xvfb openbox xdpyinfo wmctrl; do
  command -v "$tool" >/dev/null || skip "$tool is not installed, so the window-manager tests cannot run"
done

work=$(mktemp -d)
xvfb= wm=
stop_servers() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  xvfb= wm=
}
trap 'stop_servers; rm -rf "$work"' EXIT

# Waits up to 10 s for a command to succeed while the process it depends on lives.
wait_until() {
  local pid=$1; shift
  for _ in $(seq 100); do
    "$@" >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Xvfb picks a free display itself and writes its number once it accepts clients; openbox is
# started only once the server answers. Under a heavily loaded machine either may still fail,
# so the pair is tried afresh a few times.
start_servers() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  wait_until "$xvfb" test -s "$work/display" || { why="Xvfb could not start: $(tail -n 1 "$work/xvfb.log")"; return 1; }
  export DISPLAY=:$(head -n 1 "$work/display")
  wait_until "$xvfb" xdpyinfo || { why="Xvfb on $DISPLAY did not answer: $(tail -n 1 "$work/xvfb.log")"; return 1; }
  # A clean openbox: no user configuration, no session manager.
  HOME=$work XDG_CONFIG_HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm=$!
  wait_until "$wm" wmctrl -m || { why="openbox did not start: $(tail -n 1 "$work/openbox.log")"; return 1; }
}
why=
for attempt in 1 2 3; do
  start_servers && break
  stop_servers
  [ "$attempt" = 3 ] && skip "$why"
done

QT_QPA_PLATFORM=xcb "$@"

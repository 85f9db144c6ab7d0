#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test program beside a real notification server: dunst on a private X server (Xvfb,
# on a free display) and a private session bus, and a second private bus that nothing serves
# (its address in NOTIFY_TEST_EMPTY_BUS). All are started here and stopped by their process
# ids. Where one cannot start, the tests are skipped with one line (exit status 77).
# Usage: with-notification-server.sh PROGRAM [ARGS...]
set -uo pipefail
skip() { echo "SKIP: $*"; exit 77; }
for tool in Xvfb dbus-daemon dunst dunstctl; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
pids=()
stop() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null && wait "${pids[i]}" 2>/dev/null
  done
  rm -rf "$work"
}
trap stop EXIT

# Each writes what clients need (display number, bus address) once it accepts them.
wait_for() {
  for _ in $(seq 100); do
    [ -s "$1" ] && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for "$work/display" $! || skip "Xvfb could not start: $(tail -n 1 "$work/xvfb.log")"
export DISPLAY=:$(head -n 1 "$work/display")

# Buses of their own: no services started on demand, so nothing but the dunst started here
# serves notices.
start_bus() {
  cat >"$work/$1.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/$1</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  dbus-daemon --config-file="$work/$1.conf" --nofork --nopidfile --print-address=3 \
    3>"$work/$1.address" 2>"$work/$1.log" &
  pids+=($!)
  wait_for "$work/$1.address" $! || skip "dbus-daemon could not start: $(tail -n 1 "$work/$1.log")"
}
start_bus bus
start_bus empty-bus
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
export NOTIFY_TEST_EMPTY_BUS=$(head -n 1 "$work/empty-bus.address")

# A plain dunst: no user configuration, notices that stay until answered, text as sent, and a
# context menu that picks "Later" as a user would.
mkdir -p "$work/config/dunst"
cat >"$work/config/dunst/dunstrc" <<CONF
[global]
    markup = no
    dmenu = $here/pick-later.sh
[urgency_normal]
    timeout = 0
CONF
HOME=$work XDG_CONFIG_HOME=$work/config dunst -config "$work/config/dunst/dunstrc" >"$work/dunst.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  dunstctl count >/dev/null 2>&1 && break
  kill -0 "${pids[-1]}" 2>/dev/null || break
  sleep 0.1
done
dunstctl count >/dev/null 2>&1 || skip "dunst could not start: $(tail -n 1 "$work/dunst.log")"

"$@"

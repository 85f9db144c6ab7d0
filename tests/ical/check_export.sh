#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Exports reminders of every rule with the built program, without a display, then has another
# reader check the file: "expander" (icalendar and dateutil), "recurring" (recurring-ical-events)
# and "icaljs" (Mozilla's calendar engine, installed from npm into READERS_DIR) compare their
# dates with the program's own; "calcurse" has that calendar import it into a private directory.
# Usage: check_export.sh expander|recurring|icaljs|calcurse QUORVEL CASE_WRITER [READERS_DIR]
set -euo pipefail
check=$1 quorvel=$2 case_writer=$3 readers=${4-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$case_writer" > expected.txt
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$quorvel" --export-ics reminders.ics

case $check in
  expander)
    exec /usr/bin/python3 "$here/expand_and_compare.py" reminders.ics expected.txt
    ;;
  recurring)
    exec /usr/bin/python3 "$here/expand_and_compare.py" --reader recurring-ical-events reminders.ics expected.txt
    ;;
  icaljs)
    command -v node > /dev/null && command -v npm > /dev/null \
      || { echo "SKIP: node and npm are not installed"; exit 77; }
    mkdir -p "$readers"
    if [ ! -f "$readers/node_modules/ical.js/package.json" ]; then
      npm install --prefix "$readers" --no-audit --no-fund --no-save --fetch-retries=0 --fetch-timeout=30000 \
        ical.js > npm.log 2>&1 || { echo "SKIP: npm could not install ical.js (no network?)"; exit 77; }
    fi
    # Node finds packages beside the script it runs.
    cp "$here/expand_with_icaljs.mjs" "$readers/"
    node "$readers/expand_with_icaljs.mjs" reminders.ics 5 > icaljs.txt
    exec /usr/bin/python3 "$here/expand_and_compare.py" --reader listed:icaljs.txt reminders.ics expected.txt
    ;;
  calcurse)
    if ! command -v calcurse > /dev/null; then
      echo "SKIP: calcurse is not installed"
      exit 77
    fi
    mkdir calendar
    # calcurse reports what it could not read on standard error and counts it as skipped.
    calcurse -D calendar -C calendar -i reminders.ics > report.txt 2> errors.txt
    cat report.txt errors.txt
    [ ! -s errors.txt ] || { echo "calcurse reported errors"; exit 1; }
    events=$(wc -l < expected.txt)
    grep -q "/ $events events / 0 todos / 0 skipped" report.txt \
      || { echo "calcurse did not import all $events events"; exit 1; }
    ;;
esac

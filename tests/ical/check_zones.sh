#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Imports a calendar of timed events in other time zones (near midnight there, so that their
# dates here lie a day off) with the built program under several time zones here, and compares
# the dates of the reminders with khal's view of the same file in the same zone. An event the
# import made one-time (and named in its report) is compared by its first date.
# Usage: check_zones.sh QUORVEL IMPORTED_DATES
set -euo pipefail
quorvel=$1 imported_dates=$2
if ! command -v khal > /dev/null; then
  echo "SKIP: khal is not installed"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
from=2025-03-01 to=2026-03-31

la_zone='BEGIN:VTIMEZONE
TZID:America/Los_Angeles
BEGIN:DAYLIGHT
TZOFFSETFROM:-0800
TZOFFSETTO:-0700
DTSTART:20070311T020000
RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU
END:DAYLIGHT
BEGIN:STANDARD
TZOFFSETFROM:-0700
TZOFFSETTO:-0800
DTSTART:20071104T020000
RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU
END:STANDARD
END:VTIMEZONE'
event() {  # title, DTSTART line, RRULE
  printf 'BEGIN:VEVENT\nUID:%s\nSUMMARY:%s\n%s\nDURATION:PT15M\nRRULE:%s\nEND:VEVENT\n' "$1" "$1" "$2" "$3"
}
{
  printf 'BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Test//EN\n%s\n' "$la_zone"
  event "Friday nights" "DTSTART;TZID=America/Los_Angeles:20250314T233000" "FREQ=WEEKLY;BYDAY=FR"
  event "Three nights" "DTSTART;TZID=America/Los_Angeles:20250314T233000" "FREQ=WEEKLY;BYDAY=MO,WE,FR"
  event "The 15th" "DTSTART;TZID=America/Los_Angeles:20250315T233000" "FREQ=MONTHLY;BYMONTHDAY=15"
  event "Month ends" "DTSTART;TZID=America/Los_Angeles:20250331T233000" "FREQ=MONTHLY;BYMONTHDAY=-1"
  event "In UTC" "DTSTART:20250314T233000Z" "FREQ=WEEKLY;BYDAY=FR"
  event "Afternoons" "DTSTART;TZID=America/Los_Angeles:20250314T153000" "FREQ=WEEKLY;BYDAY=FR"
  event "Mornings" "DTSTART;TZID=America/Los_Angeles:20250314T063000" "FREQ=WEEKLY;BYDAY=FR;COUNT=20"
  printf 'END:VCALENDAR\n'
} | sed 's/$/\r/' > "$work/zones.ics"

status=0
for tz in ${ZONES:-Europe/Berlin America/Los_Angeles Pacific/Auckland}; do
  here=$work/${tz//\//-}
  mkdir -p "$here/calendar" "$here/quorvel"
  cat > "$here/config" <<CONFIG
[calendars]
[[main]]
path = $here/calendar
[locale]
local_timezone = $tz
default_timezone = $tz
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
[default]
default_calendar = main
[sqlite]
path = $here/khal.db
CONFIG
  (cd "$here/quorvel" && TZ=$tz "$quorvel" --import-ics "$work/zones.ics" > report.txt)
  TZ=$tz khal -c "$here/config" import --batch "$work/zones.ics"
  sed -n 's/^Imported "\(.*\)" as a one-time reminder.*/\1/p' "$here/quorvel/report.txt" > "$here/one-time.txt"
  TZ=$tz khal -c "$here/config" list --format '{start-date} {title}' --day-format '' "$from" "$to" |
    grep -v '^$' |
    awk 'FILENAME == ARGV[1] { once[$0] = 1; next }
         { title = substr($0, 12) }
         !(title in once) || !(title in seen) { print; seen[title] = 1 }' "$here/one-time.txt" - |
    sort > "$here/khal.txt"
  (cd "$here/quorvel" && "$imported_dates" "$from" "$to") | sort > "$here/quorvel.txt"
  echo "== TZ=$tz: $(wc -l < "$here/quorvel.txt") dates; one-time here: $(paste -sd, "$here/one-time.txt")"
  diff -u "$here/khal.txt" "$here/quorvel.txt" || status=1
done
exit $status

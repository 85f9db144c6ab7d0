#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Expands every event of an exported iCalendar file with an independent reader (icalendar and
dateutil.rrule, counting DTSTART as the first date as RFC 5545 does) and compares the dates with
the program's own, as case_writer printed them: equal up to the end date, or over the listed
dates where the export's limits cut the list."""
import datetime
import sys

try:
    import icalendar
    from dateutil import rrule
except ImportError as missing:
    print(f"SKIP: {missing.name} is missing (python3-icalendar, python3-dateutil)")
    sys.exit(77)


def as_date(value):
    return value.date() if isinstance(value, datetime.datetime) else value


def expand(event, limit):
    start = as_date(event.decoded("DTSTART"))
    dates = {start}
    if "RRULE" in event:
        text = event["RRULE"].to_ical().decode()
        rule = rrule.rrulestr(text, dtstart=datetime.datetime.combine(start, datetime.time()))
        for n, when in enumerate(rule):
            if n > limit:
                break
            dates.add(when.date())
    rdates = event.get("RDATE", [])
    for prop in rdates if isinstance(rdates, list) else [rdates]:
        dates.update(as_date(d.dt) for d in prop.dts)
    return sorted(dates)


def main(ics_path, expected_path):
    with open(ics_path, "rb") as f:
        calendar = icalendar.Calendar.from_ical(f.read())
    events = {str(e["SUMMARY"]): e for e in calendar.walk("VEVENT")}
    failures = 0
    cases = 0
    with open(expected_path) as f:
        for line in f:
            name, how, dates = line.rstrip("\n").split("\t")
            expected = [datetime.date.fromisoformat(d) for d in dates.split()]
            cases += 1
            if name not in events:
                print(f"{name}: not in the exported file")
                failures += 1
                continue
            got = expand(events[name], len(expected) + 1)
            # A list the export's limits cut short is compared as far as it goes.
            if how == "capped":
                got = got[: len(expected)]
            if got != expected:
                first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
                print(f"{name}: date {first + 1} differs: expander {got[first:first + 3]}, "
                      f"program {expected[first:first + 3]} ({len(got)} against {len(expected)} dates)")
                failures += 1
    print(f"{cases - failures} of {cases} reminders expand to the program's own dates")
    return 1 if failures or cases == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))

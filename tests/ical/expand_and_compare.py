#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Expands every event of an exported iCalendar file with a reader that is not the program's
own and compares the dates with the program's, as case_writer printed them.

Readers:
  dateutil              icalendar and dateutil.rrule, counting DTSTART as the first date as
                        RFC 5545 does; compared over the whole list
  recurring-ical-events the python library calendars and servers use; compared over YEARS
  listed:FILE           the dates another program wrote to FILE, one event a line (SUMMARY,
                        tab, dates as yyyy-mm-dd); compared over YEARS

Over YEARS, the reader must give exactly the program's dates from the first date on, none twice;
a list the export's limits cut short ("capped") is compared as far as it goes."""
import argparse
import datetime
import sys

try:
    import icalendar
except ImportError as missing:
    print(f"SKIP: {missing.name} is missing (python3-icalendar)")
    sys.exit(77)


def as_date(value):
    return value.date() if isinstance(value, datetime.datetime) else value


def dateutil_reader(calendar, years):
    from dateutil import rrule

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

    return lambda name, limit: expand(events_of(calendar)[name], limit)


def recurring_reader(calendar, years):
    import recurring_ical_events

    def expand(name, limit):
        event = events_of(calendar)[name]
        alone = icalendar.Calendar()
        alone.add_component(event)
        start = as_date(event.decoded("DTSTART"))
        end = add_years(start, years) + datetime.timedelta(days=1)
        return sorted(as_date(e.decoded("DTSTART")) for e in recurring_ical_events.of(alone).between(start, end))

    return expand


def listed_reader(path):
    lists = {}
    with open(path) as f:
        for line in f:
            name, _, dates = line.rstrip("\n").partition("\t")
            lists[name] = sorted(datetime.date.fromisoformat(d) for d in dates.split())
    return lambda name, limit: lists[name]


def events_of(calendar):
    return {str(e["SUMMARY"]): e for e in calendar.walk("VEVENT")}


def add_years(day, years):
    try:
        return day.replace(year=day.year + years)
    except ValueError:   # February 29
        return day.replace(year=day.year + years, day=28)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", default="dateutil")
    parser.add_argument("--years", type=int, default=5)
    parser.add_argument("ics")
    parser.add_argument("expected")
    args = parser.parse_args()

    with open(args.ics, "rb") as f:
        calendar = icalendar.Calendar.from_ical(f.read())
    whole = args.reader == "dateutil"
    if whole:
        try:
            reader = dateutil_reader(calendar, args.years)
        except ImportError:
            print("SKIP: dateutil is missing (python3-dateutil)")
            return 77
    elif args.reader == "recurring-ical-events":
        try:
            reader = recurring_reader(calendar, args.years)
        except ImportError:
            print("SKIP: recurring_ical_events is missing (python3-recurring-ical-events)")
            return 77
    elif args.reader.startswith("listed:"):
        reader = listed_reader(args.reader[len("listed:"):])
    else:
        parser.error(f"unknown reader {args.reader}")
    names = events_of(calendar)

    failures = 0
    cases = 0
    with open(args.expected) as f:
        for line in f:
            name, how, dates = line.rstrip("\n").split("\t")
            expected = [datetime.date.fromisoformat(d) for d in dates.split()]
            cases += 1
            if name not in names:
                print(f"{name}: not in the exported file")
                failures += 1
                continue
            got = reader(name, len(expected) + 1)
            doubled = sorted({d for d in got if got.count(d) > 1})
            if not whole:
                last = add_years(expected[0], args.years)
                expected = [d for d in expected if d <= last]
                got = [d for d in got if d <= last]
            # A list the export's limits cut short is compared as far as it goes.
            if how == "capped":
                got = got[: len(expected)]
            if doubled:
                print(f"{name}: {args.reader} gives {doubled[:3]} twice")
                failures += 1
            elif got != expected:
                first = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
                print(f"{name}: date {first + 1} differs: {args.reader} {got[first:first + 3]}, "
                      f"program {expected[first:first + 3]} ({len(got)} against {len(expected)} dates)")
                failures += 1
    print(f"{cases - failures} of {cases} reminders expand to the program's own dates with {args.reader}")
    return 1 if failures or cases == 0 else 0


if __name__ == "__main__":
    sys.exit(main())

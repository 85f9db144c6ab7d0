// SPDX-License-Identifier: GPL-3.0-or-later
// Prints, for each event of an iCalendar file, the dates Mozilla's calendar engine (ical.js)
// gives it from its start over the given number of years: its SUMMARY, a tab, the dates as
// yyyy-mm-dd separated by blanks, in the order the engine gives them.
// Usage: node expand_with_icaljs.mjs FILE.ics YEARS   (with ical.js in NODE_PATH's place)
import fs from "node:fs";
import ICAL from "ical.js";

const [file, years] = process.argv.slice(2);
const calendar = new ICAL.Component(ICAL.parse(fs.readFileSync(file, "utf8")));
for (const component of calendar.getAllSubcomponents("vevent")) {
  const event = new ICAL.Event(component);
  const last = event.startDate.clone();
  last.year += Number(years);
  const dates = [];
  const it = event.iterator();
  for (let next = it.next(); next && next.compare(last) <= 0; next = it.next())
    dates.push(next.toString().slice(0, 10));
  console.log(`${event.summary}\t${dates.join(" ")}`);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/ImportIntoTable.h"

#include "Common/CalendarFile.h"
#include "Common/ReminderIdentity.h"
#include "Common/ReminderTable.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace Common {

namespace {

// The fields an event carries; the rest of a stored record (its version, its identity, the
// bytes beyond a text's length) stays as it is.
bool sameReminder(const TReminderRec& a, const TReminderRec& b)
{
    // The fields tested here must stay the same set that update copies. One tested but not copied
    // would count as updated at each import; one copied but not tested would go unnoticed when it
    // alone differs.
    return a.ReminderText.view() == b.ReminderText.view() && a.ReminderType == b.ReminderType
        && a.StartDate.view() == b.StartDate.view() && a.EndDate.view() == b.EndDate.view()
        && a.Frequency == b.Frequency && a.FreqInt == b.FreqInt && a.NoticeDays == b.NoticeDays
        && std::memcmp(a.WeekDays.bytes, b.WeekDays.bytes, sizeof a.WeekDays.bytes) == 0
        && std::memcmp(a.MonthDays.bytes, b.MonthDays.bytes, sizeof a.MonthDays.bytes) == 0
        && a.Notes.view() == b.Notes.view();
}

void update(TReminderRec& stored, const TReminderRec& from)
{
    stored.ReminderText = from.ReminderText.view();
    stored.ReminderType = from.ReminderType;
    stored.StartDate = from.StartDate.view();
    stored.EndDate = from.EndDate.view();
    stored.Frequency = from.Frequency;
    stored.FreqInt = from.FreqInt;
    stored.NoticeDays = from.NoticeDays;
    stored.WeekDays = from.WeekDays;
    stored.MonthDays = from.MonthDays;
    stored.Notes = from.Notes.view();
}

} // namespace

// Reading and parsing are complete before ImportIntoTable looks at the table, so an exception from
// either leaves it untouched.
CalendarImport ImportCalendarFile(const std::string& path, const ImportProgress& progress)
{
    return ImportIntoTable(ParseCalendar(ReadCalendarFile(path), path, progress), path);
}

CalendarImport ImportIntoTable(CalendarImport parsed, const std::string& path)
{
    // The counts the parser made, such as events, oneTime and skipped, travel on in result to
    // ImportSummary.
    CalendarImport result = std::move(parsed);

    // Which slot each reminder goes to: the live one of its identity, or a new one.
    std::unordered_map<Identity, int> slotOf;
    // Slots count from 1, and identity 0 means none. emplace keeps the first entry, so where two
    // live reminders share an identity the lower slot gets the update.
    for (int slot = 1; slot <= RecCount; ++slot)
        if (!Reminders[slot].isDeleted() && IdentityOf(Reminders[slot]) != 0)
            slotOf.emplace(IdentityOf(Reminders[slot]), slot);
    std::vector<int> target;
    int added = 0;
    for (const TReminderRec& r : result.reminders) {
        const auto found = IdentityOf(r) == 0 ? slotOf.end() : slotOf.find(IdentityOf(r));
        // RecCount stays put while slots are handed out. With 10 records, events A, B, A get slots
        // 11, 12 and 11, and added ends at 2. A deleted record's slot is not reused.
        const int slot = found != slotOf.end() ? found->second : RecCount + ++added;
        // A second event of the same identity goes to the same reminder.
        if (IdentityOf(r) != 0)
            slotOf.emplace(IdentityOf(r), slot);
        target.push_back(slot);
    }
    // Tested before the first write, so a file too big for the table leaves nothing to undo.
    const int room = MaxReminders - RecCount;
    if (added > room)
        throw ECalendarError(path + " holds " + std::to_string(added) + " new reminders, but the table has room for only "
                             + std::to_string(room) + " more; nothing was imported");

    // Nothing to add or change changes nothing, and makes no data file where there was none.
    bool changes = added > 0;
    for (std::size_t i = 0; i < target.size() && !changes; ++i)
        changes = target[i] > RecCount || !sameReminder(Reminders[target[i]], result.reminders[i]);
    if (!changes) {
        result.unchanged = int(result.reminders.size());
        return result;
    }
    ChangeTableAndSave([&] {
        // Set to zero inside the callback, so the counts describe this run of it alone.
        result.added = result.updated = result.unchanged = 0;
        for (std::size_t i = 0; i < target.size(); ++i) {
            const TReminderRec& r = result.reminders[i];
            const int slot = target[i];
            // New slots were numbered in event order, so the first event for slot 11 finds
            // RecCount at 10 and appends there. A later event for slot 11 finds it filled and is
            // compared like any stored reminder. This needs RecCount to be what it was when the
            // targets were chosen.
            if (slot > RecCount) {
                Reminders[++RecCount] = r;
                ++result.added;
            } else if (sameReminder(Reminders[slot], r)) {
                ++result.unchanged;
            } else {
                update(Reminders[slot], r);
                ++result.updated;
            }
        }
    });
    return result;
}

std::string ImportSummary(const CalendarImport& result, const std::string& fileName)
{
    // A file whose events were all skipped still gets the full line of counts.
    if (result.events == 0)
        return fileName + " holds no events; nothing was imported";
    return "Imported " + fileName + ": " + std::to_string(result.added) + " added, " + std::to_string(result.updated)
        + " updated, " + std::to_string(result.unchanged) + " unchanged, " + std::to_string(result.oneTime)
        + " made one-time, " + std::to_string(result.skipped) + " skipped";
}

} // namespace Common

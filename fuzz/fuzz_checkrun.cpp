// SPDX-License-Identifier: GPL-3.0-or-later
// The check run on an arbitrary table (the input after its first 8 bytes, 384 bytes a record)
// on an arbitrary day (bytes 0-3), with a scripted user whose answers come from bytes 4-7: it
// acknowledges, prints or edits (changing nothing) for a bounded number of showings, then
// ignores or stops. Properties: the run ends within that bound; nothing but StartDate and
// Deleted changes (and the number a save gives a reminder that has none of its own); a
// deleted reminder stays deleted; a date that parsed still parses. And what is due is what the
// run brings: on the same table, a user who ignores every reminder and keeps every expired one
// is shown exactly the due ones and asked about the expired ones, and working them out changes
// nothing.

#include "FuzzSupport.h"

#include "Common/CheckRun.h"
#include "Common/DateText.h"
#include "Common/DueReminders.h"
#include "Common/Errors.h"
#include "Common/ReminderIdentity.h"
#include "Common/ReminderTable.h"
#include "Common/SharedState.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Common;

namespace {

constexpr int ActiveShowings = 20;

class ScriptedUser : public CheckRunUi {
public:
    explicit ScriptedUser(std::uint32_t script) : script_(script) {}

    bool AskYesNo(const std::string&) override { return next() & 1; }
    void ShowInformation(const std::string&) override { ++informations; }
    void ShowCurrentReminder() override
    {
        FUZZ_CHECK(CurRec >= 1 && CurRec <= RecCount && !Reminders[CurRec].isDeleted());
        ++showings;
        const unsigned choice = next();
        if (showings <= ActiveShowings)
            CurResult = std::uint8_t(1 + choice % 5);   // any of the five buttons
        else
            CurResult = (choice & 1) ? 4 : 5;            // ignore or stop from now on
    }
    void ShowReminderList() override {}

    int showings = 0;
    int informations = 0;

private:
    unsigned next()
    {
        script_ = script_ * 1103515245u + 12345u;
        return script_ >> 16;
    }
    std::uint32_t script_;
};

// Ignores every reminder, keeps every expired one, and notes what it was brought.
class PassiveUser : public CheckRunUi {
public:
    bool AskYesNo(const std::string&) override
    {
        ++asked;
        return false;
    }
    void ShowInformation(const std::string&) override {}
    void ShowCurrentReminder() override
    {
        shown.push_back(CurRec);
        CurResult = crIgnore;
    }
    void ShowReminderList() override {}

    int asked = 0;
    std::vector<int> shown;
};

Date dayFrom(const std::uint8_t* bytes)
{
    std::uint32_t n;
    std::memcpy(&n, bytes, sizeof n);
    // Around today's years, where the notice windows of real reminders fall.
    return MakeDate(1990, 1, 1) + std::chrono::days(n % (60 * 366));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::EnterScratchDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    SetTodayForTesting(dayFrom(data));
    std::uint32_t script;
    std::memcpy(&script, data + 4, sizeof script);
    data += 8;
    size -= 8;

    std::vector<TReminderRec> before(std::min<std::size_t>((size + RecordSize - 1) / RecordSize, MaxReminders));
    RecCount = int(before.size());
    if (RecCount > 0) {
        std::memcpy(before.data(), data, std::min(size, before.size() * RecordSize));
        std::memcpy(Reminders.data(), before.data(), before.size() * RecordSize);
    }

    {
        bool dueFailed = false;
        std::vector<DueReminder> due;
        try {
            due = DueReminders(UsedSlots(), Today());
        } catch (const EConvertError&) {
            dueFailed = true;
        }
        FUZZ_CHECK(RecCount == 0 || std::memcmp(Reminders.data(), before.data(), before.size() * RecordSize) == 0);
        PassiveUser passive;
        bool runFailed = false;
        try {
            CheckReminders(passive);
        } catch (const EConvertError&) {
            runFailed = true;
        }
        FUZZ_CHECK(dueFailed == runFailed);
        if (!runFailed) {
            std::vector<int> dueShown;
            int dueExpired = 0;
            for (const DueReminder& d : due) {
                if (d.attention == Attention::Expired)
                    ++dueExpired;
                else
                    dueShown.push_back(d.slot);
            }
            FUZZ_CHECK(dueShown == passive.shown);
            FUZZ_CHECK(dueExpired == passive.asked);
        }
        if (RecCount > 0)
            std::memcpy(Reminders.data(), before.data(), before.size() * RecordSize);
    }

    ScriptedUser user(script);
    try {
        CheckReminders(user);
    } catch (const EConvertError&) {
        // A bad date ends the run where it was found.
    }
    // Past the active showings each one moves on to the next slot or stops.
    FUZZ_CHECK(user.showings <= ActiveShowings + RecCount);
    FUZZ_CHECK(user.informations <= 1);

    for (int slot = 1; slot <= RecCount; ++slot) {
        const TReminderRec& was = before[std::size_t(slot - 1)];
        const TReminderRec& now = Reminders[slot];
        // A save gives a reminder without a number of its own (none, or an earlier one's) one.
        const Identity id = IdentityOf(was);
        const bool ownNumber = id != 0 && std::none_of(before.begin(), before.begin() + (slot - 1),
                                                       [id](const TReminderRec& r) { return IdentityOf(r) == id; });
        TReminderRec seen = now;
        if (!ownNumber)
            SetIdentity(seen, id);
        FUZZ_CHECK(FuzzSupport::OnlyDateAndMarkDiffer(was, seen));
        if (was.isDeleted())
            FUZZ_CHECK(std::memcmp(&was, &now, RecordSize) == 0);
        if (TryParseDateText(was.StartDate.view()))
            FUZZ_CHECK(TryParseDateText(now.StartDate.view()));
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Quorvdat/DueToday.h"

#include "Common/DataVersion.h"
#include "Common/NoticeMemory.h"
#include "Common/ReminderTable.h"

#include <exception>
#include <string_view>

namespace Quorvdat {

namespace {

// The load's fatal checks end the program through this, so that their message is shown once a
// window can be.
struct DataFileRefused {};

class KeepMessage final : public Common::DataFileHostLayer {
public:
    explicit KeepMessage(std::optional<std::string>& message) : message_(message) {}
    void ShowMessage(const std::string& text) override { message_ = text; }
    void EndProgram() override { throw DataFileRefused{}; }
    void TableReloaded() override {}

private:
    std::optional<std::string>& message_;
};

} // namespace

bool NotifyRequested(int argc, const char* const argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "--notify")
            return true;
    }
    return false;
}

DueToday ReadDueToday()
{
    DueToday today;
    Common::DataFileName = std::string(Common::DefaultDataFileName);
    // Records of another version are not read as ours, as in a normal start.
    Common::DataVersion = Common::ProgramMajorVersion;
    try {
        if (!Common::FileExists(Common::DataFileName))
            return today;   // nothing is due, and no file is made for it
        const KeepMessage keep(today.message);
        Common::LoadReminders();
        today.due = Common::DueReminders(Common::UsedSlots(), Common::Today());
    } catch (const DataFileRefused&) {
    } catch (const std::exception& e) {
        today.error = e.what();
    }
    if (!today.due.empty() && Common::NoticeMemory(Common::DataFileName).AllNotified(today.due, Common::Today()))
        today.due.clear();
    return today;
}

} // namespace Quorvdat

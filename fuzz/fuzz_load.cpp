// SPDX-License-Identifier: GPL-3.0-or-later
// The data file loader on arbitrary bytes, once as the start-up load sees it (no version check)
// and once as every later load does (data version 3). Properties: the loaded slots are the
// file's records byte for byte; a damaged tail, a wrong version or too many records end the way
// they must and leave the file alone; a loaded table saved and loaded again keeps every field
// that means something, minus the slots marked deleted, and gives each reminder an identity of
// its own.

#include "FuzzSupport.h"

#include "Common/DataVersion.h"
#include "Common/Errors.h"
#include "Common/ReminderIdentity.h"
#include "Common/ReminderTable.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Common;

namespace {

struct ProgramEnded {};

std::vector<std::string> g_messages;

class FatalChecksThrow final : public DataFileHostLayer {
public:
    void ShowMessage(const std::string& text) override { g_messages.push_back(text); }
    void EndProgram() override { throw ProgramEnded{}; }
    void TableReloaded() override {}
};

void writeDataFile(const std::string& bytes)
{
    std::ofstream out(DataFileName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    FUZZ_CHECK(out.good());
}

std::string readDataFile()
{
    std::ifstream in(DataFileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int filesInDirectory()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("."))
        ++n;
    return n;
}

bool slotsMatchFile(const std::string& bytes, int count)
{
    for (int slot = 1; slot <= count; ++slot)
        if (std::memcmp(&Reminders[slot], bytes.data() + std::size_t(slot - 1) * RecordSize, RecordSize) != 0)
            return false;
    return true;
}

// The outcome the load must have, worked out from the bytes alone.
const std::string_view* expectedFatalMessage(const std::string& bytes, int dataVersion)
{
    const std::size_t whole = bytes.size() / RecordSize;
    // The check looks at each record before counting it, so record 1001 is checked too.
    for (std::size_t i = 0; dataVersion != 0 && i < whole && i <= std::size_t(MaxReminders); ++i) {
        const std::uint8_t v = std::uint8_t(bytes[i * RecordSize + offsetof(TReminderRec, RecVersion)]);
        if (!(v == dataVersion || (v == 2 && dataVersion == 3)))
            return &WrongVersionMessage;
    }
    if (whole > std::size_t(MaxReminders))
        return &TooManyRecordsMessage;
    return nullptr;
}

void checkLoad(const std::string& bytes, int dataVersion)
{
    Common::DataVersion = dataVersion;
    writeDataFile(bytes);
    g_messages.clear();
    const int whole = int(bytes.size() / RecordSize);
    const std::string_view* fatal = expectedFatalMessage(bytes, dataVersion);

    try {
        LoadReminders();
        FUZZ_CHECK(!fatal);
        FUZZ_CHECK(bytes.size() % RecordSize == 0);
    } catch (const ProgramEnded&) {
        FUZZ_CHECK(fatal);
        FUZZ_CHECK(g_messages.size() == 1 && g_messages[0] == *fatal);
        FUZZ_CHECK(readDataFile() == bytes);
        return;
    } catch (const EInOutError& e) {
        FUZZ_CHECK(!fatal);
        FUZZ_CHECK(e.code() == EInOutError::ReadBeyondEnd && bytes.size() % RecordSize != 0);
        FUZZ_CHECK(std::string(e.what()) == "Read beyond end of file");
        // Every whole record before the damaged tail is loaded.
        FUZZ_CHECK(RecCount == whole && slotsMatchFile(bytes, RecCount));
        FUZZ_CHECK(readDataFile() == bytes);
        return;
    }
    FUZZ_CHECK(g_messages.empty());
    FUZZ_CHECK(RecCount == whole && RecCount <= MaxReminders);
    FUZZ_CHECK(slotsMatchFile(bytes, RecCount));

    std::vector<TReminderRec> live;
    for (int slot = 1; slot <= RecCount; ++slot)
        if (!Reminders[slot].isDeleted())
            live.push_back(Reminders[slot]);

    SaveReminders();
    FUZZ_CHECK(filesInDirectory() == 1);   // no temporary file left beside it
    FUZZ_CHECK(readDataFile().size() == live.size() * RecordSize);

    LoadReminders();
    FUZZ_CHECK(g_messages.empty());
    FUZZ_CHECK(RecCount == int(live.size()));
    for (int slot = 1; slot <= RecCount; ++slot)
        FUZZ_CHECK(FuzzSupport::SameMeaning(Reminders[slot], live[std::size_t(slot - 1)]));

    // Every reminder leaves the save with a number no other has; one it had alone is kept.
    std::map<Identity, int> before;
    for (const TReminderRec& r : live)
        ++before[IdentityOf(r)];
    std::set<Identity> after;
    for (int slot = 1; slot <= RecCount; ++slot) {
        const Identity was = IdentityOf(live[std::size_t(slot - 1)]);
        const Identity now = IdentityOf(Reminders[slot]);
        FUZZ_CHECK(now != 0 && after.insert(now).second);
        FUZZ_CHECK(was == 0 || before[was] > 1 || now == was);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::EnterScratchDirectory();
    static FatalChecksThrow host;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    checkLoad(bytes, 0);
    checkLoad(bytes, 3);
    return 0;
}

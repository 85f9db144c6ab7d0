// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers to build records and data files in tests.

#include "Common/DateText.h"
#include "Common/Record.h"
#include "Common/ReminderIdentity.h"
#include "Common/ReminderTable.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace TestSupport {

struct RecordFields {
    std::string text = "Reminder";
    std::string start = "01/15/2025";
    std::string end = "12/31/2029";
    std::uint8_t frequency = Common::frOneTime;
    std::uint8_t type = Common::rtEventReminder;
    std::int32_t freqInt = 1;
    std::int32_t noticeDays = 0;
    std::string notes;
    std::uint8_t version = 3;
    std::uint8_t deleted = 0;
    // By default each record made gets a number of its own, as a saved file holds them.
    std::optional<Common::Identity> identity;
};

inline Common::Identity NextTestIdentity()
{
    static Common::Identity next = 0;
    return ++next;
}

inline Common::TReminderRec MakeRecord(const RecordFields& s)
{
    Common::TReminderRec r{};
    r.Deleted = s.deleted;
    r.RecVersion = s.version;
    r.ReminderText = s.text;
    r.ReminderType = s.type;
    r.StartDate = s.start;
    r.EndDate = s.end;
    r.Frequency = s.frequency;
    r.FreqInt = s.freqInt;
    r.NoticeDays = s.noticeDays;
    r.Notes = s.notes;
    Common::SetIdentity(r, s.identity ? *s.identity : NextTestIdentity());
    return r;
}

inline std::string RecordBytes(const std::vector<Common::TReminderRec>& records)
{
    std::string bytes;
    for (const auto& r : records)
        bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    return bytes;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteDataFile(const std::vector<Common::TReminderRec>& records,
                          const Common::DataFile& file = Common::ProgramData)
{
    WriteFile(file.name, RecordBytes(records));
}

inline std::vector<Common::TReminderRec> ReadDataFile(const Common::DataFile& file = Common::ProgramData)
{
    const std::string bytes = ReadFile(file.name);
    std::vector<Common::TReminderRec> records(bytes.size() / sizeof(Common::TReminderRec));
    if (!records.empty())   // an empty vector's data() may be null, which memcpy must not get
        std::memcpy(records.data(), bytes.data(), records.size() * sizeof(Common::TReminderRec));
    return records;
}

// Takes the place of the program around a data file while it lives: records the messages and
// reloads, and a fatal check throws Ended instead of ending the test.
template <typename Ended>
class RecordingHost : public Common::DataFileHostLayer {
public:
    using DataFileHostLayer::DataFileHostLayer;
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void EndProgram() override { throw Ended{}; }
    void TableReloaded() override { ++reloads; }

    std::vector<std::string> messages;
    int reloads = 0;
};

// Puts records into slots 1..N of the table.
inline void FillTable(const std::vector<Common::TReminderRec>& records,
                      Common::DataFile& file = Common::ProgramData)
{
    file.recCount = 0;
    for (const auto& r : records)
        file.table[++file.recCount] = r;
}

// For code that works on the program's one data file: while this object lives, that file is a
// freshly made one, so that a test inherits nothing another left in it (slots, name, what was
// last seen on disk, a load that was not complete). It keeps the host it had. A data file can
// be neither copied nor moved, so the one before cannot be put back: at the end the file is
// made fresh again. Make this before any host layer, so that the layer is over the fresh file.
class FreshProgramData {
public:
    FreshProgramData() { renew(); }
    ~FreshProgramData() { renew(); }
    FreshProgramData(const FreshProgramData&) = delete;
    FreshProgramData& operator=(const FreshProgramData&) = delete;

private:
    // The names over the program's file (Reminders, RecCount ...) refer to it, so it is made
    // anew in its own place. noexcept: a failure between the two would leave no file at all.
    static void renew() noexcept
    {
        Common::DataFileHost* const host = Common::ProgramData.host();
        std::destroy_at(&Common::ProgramData);
        std::construct_at(&Common::ProgramData, host);
    }
};

// A fresh empty directory that is the current directory while the object lives.
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory()
    {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        // Restore write permission on anything a test made read-only, then remove it all.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

} // namespace TestSupport

// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/NoticeMemory.h"

#include "Common/Errors.h"
#include "Common/FileAccess.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace Common {

namespace {

constexpr std::string_view Header = "quorvel notified";
// A memory longer than this is no memory of ours: a full table's keys take 17 kB.
constexpr std::size_t LongestMemory = 64 * 1024;

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull)
{
    for (const char c : bytes) {
        hash ^= std::uint8_t(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string hex(std::uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// A reminder is the same one while its text, its date and why it is due stay the same: its
// slot changes with every sort.
std::string keyOf(const DueReminder& d)
{
    const std::string what = (d.attention == Attention::Expired ? "expired " : "due ") + FormatDateText(d.date);
    return hex(fnv1a(d.text, fnv1a(what)));
}

std::filesystem::path stateDirectory()
{
    // The base directory spec: a relative XDG_STATE_HOME is to be ignored.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/')
        return std::filesystem::path(state) / "quorvel";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local/state/quorvel";
}

// The day the memory is of, and its keys; nothing for a missing or unreadable memory.
struct Remembered {
    std::string day;
    std::vector<std::string> keys;
};

Remembered read(const std::string& file)
{
    FileContents contents;
    try {
        contents = ReadBounded(file, LongestMemory);
    } catch (const EInOutError&) {
        return {};
    }
    if (contents.beyondLimit || contents.readError != 0)
        return {};
    std::istringstream lines(contents.bytes);
    std::string header;
    Remembered r;
    if (!std::getline(lines, header) || header != Header || !std::getline(lines, r.day)
        || !TryParseDateText(r.day))
        return {};
    for (std::string key; std::getline(lines, key);)
        r.keys.push_back(key);
    return r;
}

} // namespace

NoticeMemory::NoticeMemory(const std::string& dataFile)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(dataFile, error), error);
    if (error)
        path = dataFile;
    file_ = (stateDirectory() / ("notified-" + hex(fnv1a(path.string())))).string();
}

bool NoticeMemory::AllNotified(const std::vector<DueReminder>& due, Date today) const
{
    const Remembered r = read(file_);
    if (r.day != FormatDateText(today))
        return false;
    return std::all_of(due.begin(), due.end(), [&r](const DueReminder& d) {
        return std::find(r.keys.begin(), r.keys.end(), keyOf(d)) != r.keys.end();
    });
}

void NoticeMemory::Remember(const std::vector<DueReminder>& due, Date today) const
{
    Remembered r = read(file_);
    const std::string day = FormatDateText(today);
    if (r.day != day)
        r = {day, {}};
    for (const DueReminder& d : due)
        if (std::find(r.keys.begin(), r.keys.end(), keyOf(d)) == r.keys.end())
            r.keys.push_back(keyOf(d));

    std::string text = std::string(Header) + '\n' + r.day + '\n';
    for (const std::string& key : r.keys)
        text += key + '\n';

    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), error);
    try {
        AtomicWriter(file_).replace(text);
    } catch (const EInOutError& e) {
        throw EInOutError(e.code(), file_ + ": " + e.what());
    }
}

} // namespace Common

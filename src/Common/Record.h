// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reminder record: 384 bytes, the same in memory and in the data file.

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace Common {

static_assert(std::endian::native == std::endian::little,
              "records are read and written as their bytes; integers in the file are little-endian");

// A length byte followed by up to N characters. Reading clamps to N, so a damaged
// length byte can never make anyone read past the field.
template <std::size_t N>
struct ShortString {
    static_assert(N >= 1 && N <= 255);
    static constexpr std::size_t Capacity = N;

    std::uint8_t len;
    char chars[N];

    std::size_t length() const { return std::min<std::size_t>(len, N); }
    std::string_view view() const { return {chars, length()}; }
    std::string str() const { return std::string(view()); }

    // Longer text is cut at the capacity without a message, but never between the CR and
    // the LF of a line break: a lone CR would be a line break of its own.
    void assign(std::string_view text)
    {
        std::size_t n = std::min(text.size(), N);
        if (n < text.size() && text[n - 1] == '\r' && text[n] == '\n')
            --n;
        std::memcpy(chars, text.data(), n);
        std::memset(chars + n, 0, N - n);
        len = static_cast<std::uint8_t>(n);
    }
    ShortString& operator=(std::string_view text) { assign(text); return *this; }
    bool operator==(std::string_view text) const { return view() == text; }
};

// Flag bytes numbered from 1, as the record's fields are: WeekDays[1] is Sunday,
// MonthDays[31] the last day of the month. Any non-zero byte reads as on.
template <std::size_t N>
struct FlagBytes {
    std::uint8_t bytes[N];

    std::uint8_t& operator[](int i) { assert(i >= 1 && i <= int(N)); return bytes[i - 1]; }
    std::uint8_t operator[](int i) const { assert(i >= 1 && i <= int(N)); return bytes[i - 1]; }
    bool isOn(int i) const { return (*this)[i] != 0; }
    void set(int i, bool on) { (*this)[i] = on ? 1 : 0; }
    static constexpr int size() { return int(N); }
};

using DateTextField = ShortString<10>;

struct TReminderRec {
    std::uint8_t Deleted;          // non-zero: deleted or finished
    std::uint8_t RecVersion;       // data version of the program that created it
    ShortString<50> ReminderText;
    std::uint8_t ReminderType;     // 0..3, see ReminderTypeCode
    DateTextField StartDate;
    DateTextField EndDate;
    std::uint8_t Frequency;        // 0..13, see FrequencyCode
    std::uint8_t IdentityLow[3];   // the reminder's identity: see ReminderIdentity.h
    std::int32_t FreqInt;
    std::int32_t NoticeDays;
    FlagBytes<7> WeekDays;
    FlagBytes<31> MonthDays;
    ShortString<255> Notes;        // line breaks stored as CR LF
    std::uint8_t IdentityHigh[2];

    bool isDeleted() const { return Deleted != 0; }
};

static_assert(std::is_standard_layout_v<TReminderRec>);
static_assert(std::is_trivially_copyable_v<TReminderRec>);
static_assert(sizeof(TReminderRec) == 384);
static_assert(offsetof(TReminderRec, Deleted) == 0);
static_assert(offsetof(TReminderRec, RecVersion) == 1);
static_assert(offsetof(TReminderRec, ReminderText) == 2);
static_assert(offsetof(TReminderRec, ReminderType) == 53);
static_assert(offsetof(TReminderRec, StartDate) == 54);
static_assert(offsetof(TReminderRec, EndDate) == 65);
static_assert(offsetof(TReminderRec, Frequency) == 76);
static_assert(offsetof(TReminderRec, IdentityLow) == 77);
static_assert(offsetof(TReminderRec, FreqInt) == 80);
static_assert(offsetof(TReminderRec, NoticeDays) == 84);
static_assert(offsetof(TReminderRec, WeekDays) == 88);
static_assert(offsetof(TReminderRec, MonthDays) == 95);
static_assert(offsetof(TReminderRec, Notes) == 126);
static_assert(offsetof(TReminderRec, IdentityHigh) == 382);

constexpr std::size_t RecordSize = sizeof(TReminderRec);

enum ReminderTypeCode : std::uint8_t {
    rtEventReminder = 0,
    rtEventNotice = 1,
    rtTaskReminder = 2,
    rtMoneyReminder = 3,
};

enum FrequencyCode : std::uint8_t {
    frOneTime = 0,
    frDaily = 1,
    frWeekly = 2,
    frBiWeekly = 3,
    frMonthly = 4,
    frLastDayOfMonth = 5,
    frSemiAnnually = 6,
    frAnnually = 7,
    frEveryNDays = 8,
    frEveryNWeeks = 9,
    frEveryNMonths = 10,
    frEveryNYears = 11,
    frNTimesPerWeek = 12,
    frNTimesPerMonth = 13,
};

// Drop-down labels in code order: item index = code.
inline constexpr std::array<std::string_view, 4> ReminderTypeLabels = {
    "Event Reminder (e.g. \"important\" birthday, anniversary)",
    "Event Notice (e.g. \"non-important\" birthday)",
    "Task Reminder (e.g. to-do, like \"change the oil in the car\")",
    "Money Reminder (e.g.  \"Pay the rent\")",
};

inline constexpr std::array<std::string_view, 14> FrequencyLabels = {
    "One Time",
    "Daily",
    "Weekly",
    "BiWeekly",
    "Monthly",
    "Last day of every month",
    "SemiAnnually",
    "Annually",
    "Every \"n\" days",
    "Every \"n\" weeks",
    "Every \"n\" months",
    "Every \"n\" years",
    "\"N\" times per week",
    "\"N\" times per month",
};

} // namespace Common

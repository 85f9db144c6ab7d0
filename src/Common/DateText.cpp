// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/DateText.h"

#include "Common/Errors.h"

#include <cstdio>
#include <ctime>

namespace Common {
namespace {

// Turns whole-day dates into month/day/year text and back, and supplies the current day and the
// weekday number. Parsing moves one position along the text through readNumber, then checks the
// result against the calendar; ParseDateText only adds the exception. The day held here, while
// set, replaces the clock for every call of Today.
std::optional<Date> g_fixedToday;

// Reads 1..maxDigits decimal digits at pos; false when there are none or too many.
bool readNumber(std::string_view text, std::size_t& pos, std::size_t minDigits, std::size_t maxDigits,
                int& value)
{
    std::size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // A digit beyond maxDigits fails at once: 012/01/2024 is refused at its third digit, which
        // also keeps value far from overflow.
        if (pos - start == maxDigits)
            return false;
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return pos - start >= minDigits;
}

} // namespace

Date Today()
{
    if (g_fixedToday)
        return *g_fixedToday;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return MakeDate(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday));
}

void SetTodayForTesting(std::optional<Date> day)
{
    g_fixedToday = day;
}

int DayOfWeek(Date d)
{
    // c_encoding runs from 0 for Sunday to 6 for Saturday, hence the 1 added.
    return int(std::chrono::weekday(d).c_encoding()) + 1;
}

Date MakeDate(int year, unsigned month, unsigned day)
{
    return Date(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day));
}

std::string FormatDateText(Date d)
{
    const std::chrono::year_month_day ymd(d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", unsigned(ymd.month()), unsigned(ymd.day()),
                  int(ymd.year()));
    return buf;
}

std::optional<Date> TryParseDateText(std::string_view text)
{
    std::size_t pos = 0;
    int month = 0, day = 0, year = 0;
    // The size test must precede text[pos++], which steps past the slash so that the next number
    // starts right after it.
    if (!readNumber(text, pos, 1, 2, month) || pos >= text.size() || text[pos++] != '/')
        return std::nullopt;
    if (!readNumber(text, pos, 1, 2, day) || pos >= text.size() || text[pos++] != '/')
        return std::nullopt;
    if (!readNumber(text, pos, 4, 4, year) || pos != text.size())
        return std::nullopt;
    if (year < 1)
        return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                          std::chrono::day(unsigned(day))};
    // Must come before the conversion, which would silently turn 02/30/2023 into March 2.
    if (!ymd.ok())
        return std::nullopt;
    return Date(ymd);
}

Date ParseDateText(std::string_view text)
{
    if (auto d = TryParseDateText(text))
        return *d;
    throw EConvertError(InvalidDateMessage(text));
}

} // namespace Common

// SPDX-License-Identifier: GPL-3.0-or-later
// Date text parsing on arbitrary text. Properties: the parse agrees with a plain reference
// reading of "m/d/yyyy" and its day count; the throwing parse fails exactly when the trying one
// does, with the platform's message; a parsed date formats to ten characters that parse back
// to the same day.

#include "FuzzSupport.h"

#include "Common/DateText.h"
#include "Common/Errors.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace Common;

namespace {

bool allDigits(std::string_view s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return !s.empty();
}

int toInt(std::string_view s)
{
    int v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

bool gregorianLeap(long y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Days since 01/01/0001 of a date the reference accepts, or nothing.
std::optional<long> referenceDayNumber(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/') {
            parts.push_back(text.substr(from, i - from));
            from = i + 1;
        }
    }
    if (parts.size() != 3 || !allDigits(parts[0]) || !allDigits(parts[1]) || !allDigits(parts[2]))
        return std::nullopt;
    if (parts[0].size() > 2 || parts[1].size() > 2 || parts[2].size() != 4)
        return std::nullopt;
    const long m = toInt(parts[0]), d = toInt(parts[1]), y = toInt(parts[2]);
    static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return std::nullopt;
    const int inMonth = monthDays[m - 1] + (m == 2 && gregorianLeap(y) ? 1 : 0);
    if (d > inMonth)
        return std::nullopt;
    long days = 365 * (y - 1) + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400;
    for (long i = 1; i < m; ++i)
        days += monthDays[i - 1] + (i == 2 && gregorianLeap(y) ? 1 : 0);
    return days + d - 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<Date> parsed = TryParseDateText(text);
    const std::optional<long> reference = referenceDayNumber(text);

    FUZZ_CHECK(parsed.has_value() == reference.has_value());
    try {
        const Date d = ParseDateText(text);
        FUZZ_CHECK(parsed && d == *parsed);
    } catch (const EConvertError& e) {
        FUZZ_CHECK(!parsed);
        // what() is a C string: a text holding a NUL character shows up to it.
        const std::string message = "'" + std::string(text) + "' is not a valid date";
        FUZZ_CHECK(std::string(e.what()) == message.c_str());
    }
    if (!parsed)
        return 0;

    FUZZ_CHECK((*parsed - MakeDate(1, 1, 1)).count() == *reference);
    const std::string formatted = FormatDateText(*parsed);
    FUZZ_CHECK(formatted.size() == 10);
    FUZZ_CHECK(TryParseDateText(formatted) == parsed);
    return 0;
}

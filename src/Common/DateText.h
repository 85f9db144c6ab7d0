// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Calendar services: today, day of the week, and the "mm/dd/yyyy" date texts of the record.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace Common {

// A date value: a whole day number. Subtracting two gives days; adding n gives n days later.
using Date = std::chrono::sys_days;

// Today's local date. The one place that asks the clock; tests fix it with SetTodayForTesting.
Date Today();
void SetTodayForTesting(std::optional<Date> day);

// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(Date d);

Date MakeDate(int year, unsigned month, unsigned day);

// "mm/dd/yyyy", always 10 characters for years 1 to 9999.
std::string FormatDateText(Date d);

// Month, day (one or two digits each) and a four-digit year, separated by "/".
// Anything else, or a day the month lacks, throws EConvertError "'%s' is not a valid date".
Date ParseDateText(std::string_view text);
std::optional<Date> TryParseDateText(std::string_view text);

} // namespace Common

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Integer text conversion as the forms use it for the interval and the notice days.

#include <cstdint>
#include <optional>
#include <string_view>

namespace Common {

// Leading blanks skipped; an optional sign; decimal digits, or "$" and hexadecimal digits;
// nothing may follow; the value must fit 32 bits (hexadecimal as a 32-bit pattern).
std::optional<std::int32_t> TryStrToInt(std::string_view text);

// As TryStrToInt; throws EConvertError "'%s' is not a valid integer value" when it fails.
std::int32_t StrToInt(std::string_view text);

} // namespace Common

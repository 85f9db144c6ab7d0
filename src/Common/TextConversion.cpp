// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/TextConversion.h"

#include "Common/Errors.h"

namespace Common {

// Gathers the magnitude unsigned in one pass and applies the sign last; StrToInt wraps this and
// turns an empty result into the exception.
std::optional<std::int32_t> TryStrToInt(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    const bool hex = pos < text.size() && text[pos] == '$';
    if (hex)
        ++pos;
    // An empty or blank text, a lone sign and a lone "$" end here, with no digit left.
    if (pos == text.size())
        return std::nullopt;

    // Decimal -2147483648 passes and 2147483648 does not.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    std::uint64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + std::uint64_t(digit);
        // Checked after each digit, so the 64-bit product cannot wrap, however long the text.
        if (value > limit)
            return std::nullopt;
    }
    // Hexadecimal is a 32-bit pattern: $FFFFFFFF is -1.
    std::int64_t signedValue = hex ? std::int64_t(std::int32_t(std::uint32_t(value))) : std::int64_t(value);
    if (negative)
        signedValue = -signedValue;
    // Only "-$80000000" is out of range here: the pattern reads as -2147483648, and negating it
    // gives 2147483648.
    if (signedValue < INT32_MIN || signedValue > INT32_MAX)
        return std::nullopt;
    return std::int32_t(signedValue);
}

std::int32_t StrToInt(std::string_view text)
{
    if (auto v = TryStrToInt(text))
        return *v;
    throw EConvertError(InvalidIntegerMessage(text));
}

} // namespace Common

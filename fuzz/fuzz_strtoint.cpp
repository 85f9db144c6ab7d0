// SPDX-License-Identifier: GPL-3.0-or-later
// The forms' integer conversion on arbitrary text. Property: it accepts exactly what a reference
// built on std::from_chars accepts (blanks, a sign, decimal digits or "$" and hexadecimal
// digits, a 32-bit result, hexadecimal read as a 32-bit pattern) with the same value, and the
// throwing form fails exactly then, with the platform's message.

#include "FuzzSupport.h"

#include "Common/Errors.h"
#include "Common/TextConversion.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

using namespace Common;

namespace {

std::optional<std::int32_t> reference(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(start);
    const bool negative = text.front() == '-';
    if (text.front() == '+' || text.front() == '-')
        text.remove_prefix(1);
    const bool hex = !text.empty() && text.front() == '$';
    if (hex)
        text.remove_prefix(1);
    // from_chars would take a sign of its own here; the grammar has only one.
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;

    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, hex ? 16 : 10);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;

    std::int64_t value;
    if (hex) {
        if (magnitude > 0xFFFFFFFFu)
            return std::nullopt;
        value = std::int32_t(std::uint32_t(magnitude));
    } else {
        if (magnitude > 2147483648u)
            return std::nullopt;
        value = std::int64_t(magnitude);
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> got = TryStrToInt(text);
    FUZZ_CHECK(got == reference(text));
    try {
        const std::int32_t value = StrToInt(text);
        FUZZ_CHECK(got && value == *got);
    } catch (const EConvertError& e) {
        FUZZ_CHECK(!got);
        // what() is a C string: a text holding a NUL character shows up to it.
        const std::string message = "'" + std::string(text) + "' is not a valid integer value";
        FUZZ_CHECK(std::string(e.what()) == message.c_str());
    }
    return 0;
}

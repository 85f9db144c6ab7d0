// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/Errors.h"
#include "Common/TextConversion.h"

#include <gtest/gtest.h>

using namespace Common;

TEST(TextConversion, AcceptsTheIntegerGrammar)
{
    // The blanks that are accepted stand only in front. Hex digits follow the dollar sign and may
    // fill all 32 bits, so $FFFFFFFF wraps to -1, while -$10 negates 16.
    const std::pair<const char*, std::int32_t> good[] = {
        {"7", 7}, {" 7", 7}, {"   -3", -3}, {"+12", 12}, {"0", 0}, {"$1F", 31}, {"-$10", -16},
        {"$FFFFFFFF", -1}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"007", 7},
    };
    for (const auto& [text, value] : good)
        EXPECT_EQ(StrToInt(text), value) << text;
}

TEST(TextConversion, RejectsEverythingElseWithThePlatformMessage)
{
    // 2147483648 and -2147483649 each lie one past the 32-bit range, and $100000000 needs a 33rd
    // bit.
    const char* bad[] = {"", " ", "abc", "7 ", "1.5", "2147483648", "-2147483649", "$", "$1G",
                         "0x10", "--1", "+", "1e3", "$100000000"};
    for (const char* text : bad) {
        EXPECT_FALSE(TryStrToInt(text).has_value()) << text;
        try {
            StrToInt(text);
            // Reached only when StrToInt returned without throwing.
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

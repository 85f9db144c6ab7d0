// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/CodePage.h"

#include <gtest/gtest.h>

using namespace Common;

// Pins down the conversions between single bytes of code-page text, Unicode characters and UTF-8.
// CharFromByte and ByteFromChar are checked as a pair over the whole byte range, then against
// known characters. EncodeText converts whole texts and throws when a character has no byte, while
// UnstorableChars only lists such characters. The expectations for malformed UTF-8 are themselves
// built with CharFromByte, so they are only as good as the table checked first.
TEST(CodePage, EveryByteReadsAsOneCharacterAndWritesBackUnchanged)
{
    // The counter is an int because an unsigned char would wrap from 0xFF to 0 and the loop would
    // never end.
    for (int b = 0; b <= 0xFF; ++b) {
        const char32_t c = CharFromByte(static_cast<unsigned char>(b));
        ASSERT_EQ(ByteFromChar(c), std::optional<unsigned char>(static_cast<unsigned char>(b))) << std::hex << b;
        // Comparing with the lower bytes alone covers every pair, since each pair is met once,
        // when b is its larger byte.
        for (int other = 0; other < b; ++other)
            ASSERT_NE(CharFromByte(static_cast<unsigned char>(other)), c) << std::hex << b;
    }
}

TEST(CodePage, IsWindows1252)
{
    struct Case { unsigned char byte; char32_t c; };
    for (const Case& k : {Case{0x41, U'A'}, Case{0x80, U'€'}, Case{0x85, U'…'}, Case{0x8A, U'Š'},
                          Case{0x91, U'‘'}, Case{0x92, U'’'}, Case{0x93, U'“'}, Case{0x94, U'”'},
                          Case{0x96, U'–'}, Case{0x97, U'—'}, Case{0x99, U'™'}, Case{0x9F, U'Ÿ'},
                          Case{0xA0, U'\u00A0'}, Case{0xE9, U'é'}, Case{0xFF, U'ÿ'},
                          // left undefined by the code page: kept as the control of that number
                          Case{0x81, U'\u0081'}, Case{0x8D, U'\u008D'}, Case{0x8F, U'\u008F'},
                          Case{0x90, U'\u0090'}, Case{0x9D, U'\u009D'}})
        EXPECT_EQ(CharFromByte(k.byte), k.c) << std::hex << int(k.byte);
    // The literal is split after \x80 because a hex escape takes in every hex digit that follows,
    // so "\x8050" would be one escape too large for a char.
    EXPECT_EQ(EncodeText(U"Pay €50 – “now”", "Reminder Text"), "Pay \x80" "50 \x96 \x93now\x94");
    // U+0080 is no character of the code page: its byte 80 is the euro sign.
    EXPECT_FALSE(ByteFromChar(U'\u0080'));
}

TEST(CodePage, CharactersItCannotHoldAreNamedNeverReplaced)
{
    // Ł and ź occur in both words but are listed once, in order of first appearance; ó has a byte
    // and is left out.
    EXPECT_EQ(UnstorableChars(U"Łódź 😀 Łódź 日本"), U"Łź😀日本");
    EXPECT_EQ(UnstorableChars(U"Café – “ok”"), U"");

    try {
        EncodeText(U"Łódź", "Reminder Text");
        FAIL() << "stored a text the code page cannot hold";
    } catch (const EUnstorableText& e) {
        EXPECT_EQ(e.chars(), U"Łź");
        EXPECT_STREQ(e.what(), "These characters cannot be stored in the Reminder Text: Ł (U+0141), ź (U+017A)."
                               " Please replace them.");
    }
    try {
        EncodeText(U"Party 🎉", "Reminder Notes");
        FAIL() << "stored a text the code page cannot hold";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "This character cannot be stored in the Reminder Notes: 🎉 (U+1F389)."
                               " Please replace it.");
    }
}

TEST(CodePage, Utf8DecoderTakesOnlyShortestFormsOfRealCharacters)
{
    struct Case { const char* proves; std::string_view utf8; std::u32string chars; };
    // C0 8D carries the bits 00000 and 001101, which join to 0x0D, a value that one byte can hold.
    // ED A0 80 would give U+D800, and F4 90 80 80 would give U+110000, one past the largest code
    // point.
    const Case cases[] = {
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\x89", U"é€🎉"},
        {"the largest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        // Refused sequences stand for their bytes' code-page characters, as in a legacy file:
        // no overlong form passes a control character (CR, NUL) on.
        {"overlong CR in two bytes", "\xC0\x8D", {CharFromByte(0xC0), CharFromByte(0x8D)}},
        {"overlong CR in three bytes", "\xE0\x80\x8D", {CharFromByte(0xE0), CharFromByte(0x80), CharFromByte(0x8D)}},
        {"overlong NUL in four bytes", std::string_view("\xF0\x80\x80\x80", 4),
         {CharFromByte(0xF0), CharFromByte(0x80), CharFromByte(0x80), CharFromByte(0x80)}},
        {"a UTF-16 surrogate", "\xED\xA0\x80", {CharFromByte(0xED), CharFromByte(0xA0), CharFromByte(0x80)}},
        {"past U+10FFFF", "\xF4\x90\x80\x80",
         {CharFromByte(0xF4), CharFromByte(0x90), CharFromByte(0x80), CharFromByte(0x80)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromUtf8(c.utf8), c.chars) << c.proves;
}

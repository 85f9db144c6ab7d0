// SPDX-License-Identifier: GPL-3.0-or-later
#include "Common/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace Common {
namespace {

// Bytes 80..9F; the rest map to the character of the same number.
constexpr std::array<char32_t, 32> High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Picks one to four bytes by the size of c: the lead byte tells the length and each later byte
// carries six bits. U+20AC takes the third branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// "These characters cannot be stored in the Reminder Text: Ł (U+0141), ź (U+017A). ..."
std::string unstorableMessage(std::string_view field, std::u32string_view chars)
{
    const bool one = chars.size() == 1;
    std::string message = one ? "This character cannot be stored in the " : "These characters cannot be stored in the ";
    message.append(field).append(": ");
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (i > 0)
            message += ", ";
        appendUtf8(message, chars[i]);
        char code[16];
        // Pads to at least four digits; even eight hex digits would fit in code with the
        // terminator.
        std::snprintf(code, sizeof code, " (U+%04X)", unsigned(chars[i]));
        message += code;
    }
    message += one ? ". Please replace it." : ". Please replace them.";
    return message;
}

} // namespace

char32_t CharFromByte(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? High[byte - 0x80] : char32_t(byte);
}

std::optional<unsigned char> ByteFromChar(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    const auto it = std::find(High.begin(), High.end(), c);
    if (it == High.end())
        return std::nullopt;
    // The index in High is the offset from 80: U+2019 stands at index 18 and gives 92.
    return static_cast<unsigned char>(0x80 + (it - High.begin()));
}

// Lists each character once, in the order first met, so the message built from it does not repeat
// itself; empty when all of text can be stored.
std::u32string UnstorableChars(std::u32string_view text)
{
    std::u32string chars;
    for (const char32_t c : text)
        if (!ByteFromChar(c) && chars.find(c) == std::u32string::npos)
            chars += c;
    return chars;
}

EUnstorableText::EUnstorableText(std::string_view field, std::u32string_view chars)
    : EConvertError(unstorableMessage(field, chars)), chars_(chars)
{
}

std::string ToUtf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text)
        appendUtf8(out, c);
    return out;
}

// Never fails: a byte that does not begin a well-formed sequence is read by itself through
// CharFromByte, so code page text comes through as well. A lone E9 at the end becomes U+00E9.
std::u32string FromUtf8(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The number of bytes that must follow c. ASCII, stray continuation bytes, C0, C1 and F5
        // upwards get 0 and are taken singly below.
        const int extra = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        char32_t cp = extra == 3 ? c & 0x07u : extra == 2 ? c & 0x0Fu : c & 0x1Fu;
        // The last byte of the sequence must lie inside text, or the reads below would run past
        // its end.
        bool valid = extra > 0 && i + std::size_t(extra) < text.size();
        // The second byte's range rules out overlong forms (which would smuggle in a control
        // character past any check on the bytes), UTF-16 surrogates and code points past U+10FFFF.
        if (valid) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            const unsigned char low = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
            valid = second >= low && second <= high;
        }
        // Shifts in six bits for each following byte: E2 82 AC starts with cp 2, becomes 82 hex,
        // then 20AC.
        for (int k = 1; valid && k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + std::size_t(k)]);
            valid = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        // ASCII takes this branch too and maps to itself. Only one byte is consumed, so those
        // after a broken lead byte are examined afresh and none is lost.
        if (!valid) {
            out += CharFromByte(c);
            ++i;
        } else {
            out += cp;
            i += std::size_t(extra) + 1;
        }
    }
    return out;
}

std::string EncodeText(std::u32string_view text, std::string_view field)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (const char32_t c : text) {
        const auto b = ByteFromChar(c);
        // Scans the whole text again so that the error names all the characters to replace, not
        // just the first; no partly encoded bytes reach the caller.
        if (!b)
            throw EUnstorableText(field, UnstorableChars(text));
        bytes += char(*b);
    }
    return bytes;
}

} // namespace Common

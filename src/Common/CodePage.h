// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 8-bit code page of the data file's strings: Windows-1252. The five bytes it leaves
// undefined (81, 8D, 8F, 90, 9D) stand for the control characters of the same number, so
// every byte read from a file is written back unchanged.

#include "Common/Errors.h"

#include <optional>
#include <string>
#include <string_view>

namespace Common {

char32_t CharFromByte(unsigned char byte);
// The byte for a character; nothing when the code page has none.
std::optional<unsigned char> ByteFromChar(char32_t c);

// The characters of text that the code page cannot hold, each once, in order of appearance.
std::u32string UnstorableChars(std::u32string_view text);

// A text that holds characters the data file cannot store. The message names the field and
// the characters, so it is UTF-8 rather than record text.
class EUnstorableText : public EConvertError {
public:
    EUnstorableText(std::string_view field, std::u32string_view chars);
    const std::u32string& chars() const { return chars_; }

private:
    std::u32string chars_;
};

// The record bytes for text. Throws EUnstorableText naming field when a character has no byte.
std::string EncodeText(std::u32string_view text, std::string_view field);

// Text to and from UTF-8, for files other programs read. A byte that starts no valid UTF-8
// sequence stands for its code-page character, as in a file written by a legacy program.
std::string ToUtf8(std::u32string_view text);
std::u32string FromUtf8(std::string_view text);

} // namespace Common

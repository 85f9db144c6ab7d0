// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Record strings are 8-bit characters in the data file's code page (Common/CodePage.h).

#include "Common/CodePage.h"

#include <QString>

#include <string>
#include <string_view>

namespace Gui {

inline QString FromRecord(std::string_view bytes)
{
    // Every character of the code page is a single UTF-16 unit; straight there, as the list
    // of a full table converts thousands of fields.
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes)
        *out++ = QChar(char16_t(Common::CharFromByte(static_cast<unsigned char>(b))));
    return text;
}

// Throws Common::EUnstorableText, naming field, when the text holds a character the code page
// lacks. A letter typed as a base letter and an accent is stored as the one letter.
inline std::string ToRecord(const QString& text, std::string_view field = "text")
{
    return Common::EncodeText(text.normalized(QString::NormalizationForm_C).toStdU32String(), field);
}

// Notes keep their line breaks as CR LF, and texts built for the boxes use a lone CR; Qt's
// widgets break lines at LF.
inline QString WithLineBreaks(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace Gui

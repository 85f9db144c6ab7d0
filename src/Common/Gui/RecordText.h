#pragma once
// Record strings are 8-bit characters in the data file's code page (Common/CodePage.h).

#include "Common/CodePage.h"

#include <QString>

#include <string>
#include <string_view>

namespace Gui {

inline QString FromRecord(std::string_view bytes)
{
    return QString::fromStdU32String(Common::DecodeText(bytes));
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

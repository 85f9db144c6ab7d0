#pragma once
// Record strings are 8-bit characters; Latin-1 maps each byte to one character and back.

#include <QString>

#include <string>
#include <string_view>

namespace Gui {

inline QString FromRecord(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

inline std::string ToRecord(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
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

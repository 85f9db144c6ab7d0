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

} // namespace Gui

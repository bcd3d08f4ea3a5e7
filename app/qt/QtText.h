// The program's UTF-16 text as Qt's, both being UTF-16 code units.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace orvane {

inline QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

inline std::u16string ToU16(const QString& text) { return text.toStdU16String(); }

}  // namespace orvane

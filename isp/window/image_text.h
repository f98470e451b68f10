// Converting between the image core's UTF-8 texts and the window's QStrings.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace isp {

inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string utf8(const QString &text) {
    return text.toStdString();
}

} // namespace isp

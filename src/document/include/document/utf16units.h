#pragma once

#include <string_view>

#include <QString>

// A QString's UTF-16 units as the core's codec takes them, without a copy.
inline std::u16string_view utf16Units(const QString& text)
{
    return {QStringView(text).utf16(), std::size_t(text.size())};
}

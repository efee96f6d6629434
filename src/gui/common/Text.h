#pragma once

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace zentrix::gui {

inline QString qs(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline QString qs(const char* s)
{
    return QString::fromUtf8(s);
}

inline QString qs(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A file name chosen in the window as the core opens it (UTF-8 whatever the locale).
inline std::filesystem::path localPath(const QString& path)
{
    const QByteArray utf8 = path.toUtf8();
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.constData()), static_cast<std::size_t>(utf8.size())));
}

inline std::string ss(const QString& s)
{
    return s.toStdString();
}

// The tooltip of a command whose work arrives in a later version.
inline QString notReadyHint()
{
    return QStringLiteral("Funkcja w przygotowaniu");
}

} // namespace zentrix::gui

#pragma once

#include <QString>

#include <string>

namespace zentrix::gui {

inline QString qs(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline QString qs(const char* s)
{
    return QString::fromUtf8(s);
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

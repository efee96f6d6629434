#include "widgets/PolishNumbers.h"

#include "util/number_text.h"

#include <cmath>

namespace zentrix::gui::polish {

QString formatReal(double value, int decimals)
{
    return QString::fromStdString(util::groupedNumberText(value, decimals));
}

QString formatInteger(qlonglong value)
{
    return QString::fromStdString(util::figureText(static_cast<double>(value), 0, util::Grouping::None));
}

std::optional<double> parseReal(QStringView text)
{
    QString plain;
    plain.reserve(text.size());
    int separators = 0;
    for (QChar c : text) {
        if (c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F))
            continue;
        if (c == u',' || c == u'.') {
            ++separators;
            plain.append(u'.');
        } else if (c == QChar(0x2212)) { // the typographic minus
            plain.append(u'-');
        } else {
            plain.append(c);
        }
    }
    if (plain.isEmpty() || separators > 1)
        return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok); // always the C locale
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qlonglong> parseInteger(QStringView text)
{
    const auto value = parseReal(text);
    if (!value || *value != std::trunc(*value) || std::fabs(*value) > 9.0e15)
        return std::nullopt;
    return static_cast<qlonglong>(*value);
}

std::optional<double> toDouble(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QString:
        return parseReal(value.toString());
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    default: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    }
}

} // namespace zentrix::gui::polish

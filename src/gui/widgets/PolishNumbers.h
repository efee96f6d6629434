#pragma once

// Numbers as the users read and type them, whatever the machine's locale: both formatters are
// the core's one figure formatter (util::figureText).
//
// Display: a decimal comma and thousands grouped by a no-break space from 1000 on, as the
// printed documents and the messages write figures ("1 234,50", "-0,75", "25 000,00"); whole
// numbers (counts, years) as plain digits.
// Input: a comma or a point is accepted as the decimal separator; spaces (also the no-break
// spaces of a grouped number) are ignored, so "1 234,5", "1234.5" and "1234,50" all read 1234.5.

#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace zentrix::gui::polish {

// `decimals` places, grouped, the double rounded as it is held ("2,67" for 2.675); never "-0,00".
QString formatReal(double value, int decimals = 2);
QString formatInteger(qlonglong value);

// nullopt when the text is not a number; an empty text is not a number either.
std::optional<double> parseReal(QStringView text);

// A whole number typed by the user; "12,0" is accepted, "12,5" is not.
std::optional<qlonglong> parseInteger(QStringView text);

// A stored value as a double: numbers as they are, texts read with parseReal.
std::optional<double> toDouble(const QVariant& value);

} // namespace zentrix::gui::polish

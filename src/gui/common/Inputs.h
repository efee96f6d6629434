#pragma once

// Helpers for the input controls of the windows and dialogs: capitals while typing, choice boxes
// with ids as item data, masked inputs and numbers typed into grid cells.

#include "app/clients.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;

namespace zentrix::gui {

// Typed letters become capitals (the cursor stays where it was).
void capitals(QLineEdit* edit);

// Fills a box with choices (id as item data) and selects `current` (none when absent).
void fillChoices(QComboBox* box, const std::vector<app::Choice>& choices, qint64 current);
// Selects the item whose id is `id` (none when absent).
void chooseId(QComboBox* box, qint64 id);
// The id of the chosen item, 0 when none is chosen.
qint64 chosenId(const QComboBox* box);

// A masked input's text, or empty when no digit was typed ("-" of an empty "99-999").
QString maskedText(const QLineEdit* edit);

// The number of an edited grid cell; an empty cell gives nothing.
inline std::optional<double> cellNumber(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
}

} // namespace zentrix::gui

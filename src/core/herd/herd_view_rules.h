#pragma once

// Small rules the herd windows need beside the edit buffer: the list of animal types of the row
// dialog's drop-down, and the cells of the farm's nitrogen-concentration settings.

#include "herd/herd_row.h"
#include "herd/herd_type.h"
#include "store/database.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zentrix::herd {

// Every animal type with its group's name, ordered by name (as the database orders text), then
// by key: the choices of the row dialog's type drop-down.
std::vector<AnimalType> animalTypesByName(store::Database& db);

// The concentration settings can be changed only when the herd has a row and the current row has
// an animal type; otherwise the window stays read-only and no cell rule runs.
bool concentrationSettingsEditable(std::size_t herdRowCount, std::optional<double> currentTypeId);

// The "Wsp" cell of a product: the nitrogen content the product is computed with. With the row's
// concentration flag set, the two-decimal rounding of "w" × the type's per-head content in the
// warning colour; otherwise the per-head content itself. Both are written as the shortest decimal
// text with a decimal comma; empty when the type has no per-head content for the product, and
// "brak danych" when the flag is set and the type has no "w".
struct ConcentrationValueCell {
    std::string text;
    bool warning = false;
    friend bool operator==(const ConcentrationValueCell&, const ConcentrationValueCell&) = default;
};
ConcentrationValueCell concentrationValueCell(const HerdRow& row, Product product);

} // namespace zentrix::herd

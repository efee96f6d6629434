#pragma once

// The coefficient catalogue of the animal types: its cell rule and the edits of the opened
// catalogue, written straight into t_type_animal. Its columns are the type coefficients and
// flags of herd_fields.h; its rows the animal types of herd_type.h.

#include "herd/herd_type.h"
#include "store/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentrix::herd {

// How a cell of the catalogue is shown.
struct CatalogueCell {
    bool shaded = false;
    bool blank = false;    // the housing system does not exist: shaded, read-only, blank
    bool readOnly = true;
    bool missing = false;  // a coefficient the reference data lacks: "brak danych"
};

// The cell rule of a column ("name", a coefficient or a flag column); `opened` is the catalogue
// after the "Open" command (some columns editable).
CatalogueCell catalogueCell(const AnimalType& type, std::string_view column, bool opened);

// Writes one edited cell of the opened catalogue straight into the type table. Only the columns
// the "Open" command makes editable are accepted; others throw std::invalid_argument.
void setAnimalTypeNumber(store::Database& db, std::int64_t typeId, std::string_view column,
                         std::optional<double> value);
// The same from text as typed in the catalogue (decimal comma or point; empty text clears the
// coefficient). Throws HerdError naming the coefficient by its label when the text is not a
// number or is negative.
void setAnimalTypeNumber(store::Database& db, std::int64_t typeId, std::string_view column, std::string_view text);
void setAnimalTypeFlag(store::Database& db, std::int64_t typeId, std::string_view column, int value);
void setAnimalTypeName(store::Database& db, std::int64_t typeId, const std::string& name);

} // namespace zentrix::herd

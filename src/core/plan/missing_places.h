#pragma once

// Where the adviser finds a value the plan recalculation lacked: the catalogue as its menu names
// it, the page, the row by its name and the column by its caption ("Katalog gleb i zasobności →
// Rodzaj rośliny → "ozima" → Współczynnik rodzaju rośliny - azot mineralny wiosną"), and the
// table and row the window opens the catalogue on.

#include "herd/storage_coefficients.h"
#include "plan/recalculation.h"
#include "store/database.h"

#include <string>
#include <string_view>

namespace zentrix::plan {

using MissingPlace = herd::ReferencePlace;

inline constexpr std::string_view kCropCatalogueCaption = "Katalog upraw";
inline constexpr std::string_view kSoilCatalogueCaption = "Katalog gleb i zasobności";

// The place of one missing value; `parcelName` names the parcel when the parcel's own value is
// missing.
MissingPlace missingPlace(store::Database& db, const MissingValue& missing, std::string_view parcelName);

// The table, row and column as the database names them, for the command line's brackets:
// "t_type_plant, id 1, res".
std::string internalName(const MissingValue& missing);

} // namespace zentrix::plan

#pragma once

#include "store/database.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::herd {

// One animal type of the coefficient catalogue, with its group's name.
struct AnimalType {
    std::int64_t id = 0;
    std::int64_t groupId = 0;
    std::string groupName;
    std::string name;
    // Numbers by column name (coef_DJP, war_kon, time_p and the ten per-head coefficients);
    // empty where the reference data has no value.
    std::optional<double> value(std::string_view field) const;
    // Flags G_c, P_c, Bz_c, So_c, w_og … w_so.
    int flag(std::string_view field) const;

    std::vector<std::pair<std::string, std::optional<double>>> numbers;
    std::vector<std::pair<std::string, int>> flags;
};

// The numeric columns of the catalogue, in their order.
const std::vector<std::string>& catalogueNumberFields();
// The flag columns.
const std::vector<std::string>& catalogueFlagFields();

// Every animal type, ordered by group, then id.
std::vector<AnimalType> loadAnimalTypes(store::Database& db);

// How a cell of the catalogue is shown.
struct CatalogueCell {
    bool shaded = false;
    bool blank = false;         // the housing system does not exist: shaded, read-only, blank
    bool readOnly = true;
    bool missing = false;       // a coefficient the reference data lacks: "brak danych"
};

// The cell rule; `opened` is the catalogue after the "Open" command (some columns editable).
CatalogueCell catalogueCell(const AnimalType& type, std::string_view field, bool opened);

// The text shown where a coefficient is missing.
inline constexpr const char* kMissingValueText = "brak danych";

// Writes one edited cell of the opened catalogue straight into the type table. Only the columns
// the "Open" command makes editable are accepted; others throw std::invalid_argument.
void setAnimalTypeNumber(store::Database& db, std::int64_t typeId, std::string_view field,
                         std::optional<double> value);
void setAnimalTypeFlag(store::Database& db, std::int64_t typeId, std::string_view field, int value);
void setAnimalTypeName(store::Database& db, std::int64_t typeId, const std::string& name);

} // namespace zentrix::herd

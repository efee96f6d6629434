#pragma once

// An animal type (t_type_animal) with its group's name: the livestock-unit factor, the months in
// the group, the per-head production and nitrogen content of every product, which housing
// systems exist for it and where the concentration coefficient may be applied. The one model of
// an animal type, read by one statement, for the herd rules, the row dialog and the catalogue.
// The reference data may leave a coefficient empty; the herd rules then leave the figures that
// need it empty ("brak danych"), never 0.

#include "herd/herd_fields.h"
#include "store/database.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentrix::herd {

struct AnimalType {
    std::int64_t id = 0;
    std::optional<std::int64_t> groupId;
    std::string name;      // "Rodzaj zwierząt "
    std::string groupName; // "Grup zwierząt"
    std::array<std::optional<double>, kTypeCoefficientCount> coefficients{};
    std::array<std::optional<std::int64_t>, kTypeFlagCount> flags{};

    std::optional<double> coefficient(TypeCoefficient c) const { return coefficients[static_cast<std::size_t>(c)]; }
    // A flag, empty counting as 0.
    std::int64_t flag(TypeFlag f) const { return flags[static_cast<std::size_t>(f)].value_or(0); }

    std::optional<double> coefDJP() const { return coefficient(TypeCoefficient::CoefDJP); }
    std::optional<double> timeP() const { return coefficient(TypeCoefficient::TimeP); }
    std::optional<double> warKon() const { return coefficient(TypeCoefficient::WarKon); }
    // The per-head coefficients of a product (empty where the reference data has none).
    std::optional<double> perHeadProduction(Product product) const;
    std::optional<double> perHeadContent(Product product) const;
    // The type's permission to apply "w" to the product (w_og … w_so), empty as 0.
    std::int64_t concentrationAllowed(Product product) const;
    // The type's flag of a housing system (G_c, P_c, Bz_c, So_c), empty as 0.
    std::int64_t systemFlag(HousingSystem system) const;
};

// The type with its group's name, or nothing when there is no such type.
std::optional<AnimalType> loadAnimalType(store::Database& db, std::int64_t typeId);
// Every animal type, ordered by group, then key.
std::vector<AnimalType> loadAnimalTypes(store::Database& db);

} // namespace zentrix::herd

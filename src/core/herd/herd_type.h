#pragma once

// An animal type (t_type_animal) as the herd rules read it: the livestock-unit factor, the
// months in the group, the per-head production and nitrogen content of every product, which
// housing systems exist for it and where the concentration coefficient may be applied.
// The reference data may leave a coefficient empty; an empty coefficient counts as 0.

#include "herd/herd_fields.h"
#include "store/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zentrix::herd {

struct HerdType {
    std::int64_t id = 0;
    std::optional<std::int64_t> groupId;
    std::string name;      // "Rodzaj zwierząt "
    std::string groupName; // "Grup zwierząt"

    std::optional<double> coefDJP;
    std::optional<double> timeP;
    std::optional<double> glObProdSz, glObZaw;     // deep-litter manure
    std::optional<double> plObProdSz, plObZaw;     // shallow-litter manure
    std::optional<double> plObGProdSz, plObGZaw;   // shallow-litter liquid manure
    std::optional<double> bzGpoSz, bzGpoZaw;       // litterless output
    std::optional<double> soOdProdSz, soOdZaw;     // open-system output
    std::optional<double> warKon;                  // concentration coefficient "w"

    // 1 when the housing system exists for the type (G_c, P_c, Bz_c, So_c).
    std::optional<std::int64_t> gC, pC, bzC, soC;
    // 1 when "w" may be applied to the product (the type's w_og, w_op, w_opg, w_bz, w_so).
    std::optional<std::int64_t> wOg, wOp, wOpg, wBz, wSo;

    // The coefficients of a product, empty counting as 0.
    double perHeadProduction(Product product) const;
    double perHeadContent(Product product) const;
    // The type's permission to apply "w" to the product (chk_visible_w_…), empty as 0.
    std::int64_t concentrationAllowed(Product product) const;
    // The type's flag of a housing system, empty as 0.
    std::int64_t systemFlag(HousingSystem system) const;
};

// The type with its group's name, or nothing when there is no such type.
std::optional<HerdType> loadHerdType(store::Database& db, std::int64_t typeId);

} // namespace zentrix::herd

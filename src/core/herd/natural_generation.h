#pragma once

// The natural-fertilizer production of a farm-year: the generated entries of t_list_natural built
// from the stored herd rows (one item per kind and animal group, or one mixed item per kind when
// the farm mixes it), the two field-operation rows 40001 and 40002, and the averaged nutrient
// contents of the mixed items.

#include "app/context.h"
#include "store/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentrix::herd {

// A herd row with production whose animal type has no animal group (or no type at all): it has no
// group name, no identifier and no nitrogen-equivalent row, so it takes no part in the list.
struct SkippedHerdRow {
    std::int64_t herdRowId = 0;
    std::optional<std::int64_t> idTypeAnimal;
};

// A herd row whose production in a housing system waits for a coefficient of its animal type:
// the generated entry it goes into has an empty quantity and nitrogen ("brak danych").
struct HerdRowWithoutFigures {
    std::int64_t herdRowId = 0;
    std::int64_t typeId = 0;
    std::string typeName;   // "Prosięta"
    std::string system;     // the housing system's label ("Głęboka ściółka")
    std::string missing;    // "brak danych: <coefficient caption>, …"
};

struct ProductionOutcome {
    std::vector<SkippedHerdRow> skipped;
    std::vector<HerdRowWithoutFigures> withoutFigures;
};

// The herd rows of the farm-year whose production in a housing system they keep heads in is
// empty (their quantity, or their nitrogen with a quantity above 0), in the order of the rows.
std::vector<HerdRowWithoutFigures> herdRowsWithoutFigures(store::Database& db, app::FarmYear farmYear);

// The message naming them, one line each: "Prosięta (wiersz 7), Głęboka ściółka – brak danych: …".
// Empty when there are none.
std::string withoutFiguresText(const std::vector<HerdRowWithoutFigures>& rows);

// Create_list_natural_client: deletes the farm-year's generated entries (chk_zakup and chk_add
// both 0; bought-in and hand-added entries stay), empties t_natural_calc_hl, inserts 40001 and
// 40002, then the manure, liquid-manure, open-system, slurry, droppings and excrement items,
// separate or mixed by the farm's flags (Ob_mix, Gnca_mix, Pomiot_mix, Odch_mix equal to 1).
// All or nothing: a failure leaves the list as it was.
//
// A herd row keeping heads in a housing system whose quantity (or nitrogen) is empty waits for a
// coefficient of its animal type: the entry it goes into gets an empty quantity, nitrogen and
// content ("brak danych"), never a sum that leaves it out; such rows are listed in the outcome.
//
// Mixed items: J and W are quantity-weighted averages of the contributing rows' equivalents;
// when any contributing row has an empty equivalent, J or W stays empty. For the mixed
// open-system manure (2200) and the mixed droppings (20004) each row takes its own group's
// equivalents, the manure and the slurry/droppings pair swapped for group 19.
ProductionOutcome createListNaturalClient(store::Database& db, app::FarmYear farmYear);

// Update_HL_smes: col_P2O5, col_K2O, col_Mg, col_CaO of the mixed item `mixedId` of the farm-year
// := the averages of the catalogue's P, K2O, MgO, Ca over the components in t_natural_calc_hl
// that have a catalogue row, weighted by the components' quantities (col) (a component without
// the value counts towards neither sum; no value at all leaves the column empty); then empties
// t_natural_calc_hl.
void updateHlSmes(store::Database& db, app::FarmYear farmYear, std::int64_t mixedId);

// Names of the fixed and mixed rows.
inline constexpr const char* kMixingName = "Wymieszanie nawozu z glebą";      // 40001
inline constexpr const char* kStrawName = "Przyoranie słomy";                  // 40002

} // namespace zentrix::herd

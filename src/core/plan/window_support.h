#pragma once

// Choice lists of the application and natural-fertilizer dialogs that the parcel lists do not
// cover: the season terms, the groups of natural fertilizers, their kinds, their sources and the
// two states "Stały" / "Płynny". Reference lists by id, as the dialogs show them.

#include "plan/parcels.h"
#include "store/database.h"

#include <vector>

namespace zentrix::plan {

enum class DialogList {
    Term,             // t_term.name_term: 1 autumn, 2 spring
    NaturalGroup,     // t_group_ob_przed.name ("Stan i rok stosowania")
    NaturalKind,      // t_natural_fert.name ("Rodzaje nawozów i odpadów organicznych")
    NitrogenSource,   // t_nitr_fert_by_time.name_ist_nitr ("Źródła nawozów")
    SolidOrLiquid,    // "Stały" = 1, "Płynny" = 2
};

std::vector<Choice> dialogChoices(store::Database& db, DialogList list);

} // namespace zentrix::plan

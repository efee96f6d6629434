#pragma once

// The question asked before an application is saved (the single dialogs, the group dialogs and
// the command line) when it would take a fertilizer's balance below 0, bring more than 170 kg N/ha
// from natural fertilizers to a parcel, or cover more than 100 % of a parcel's allowed nitrogen
// dose. The change is run inside a savepoint that is always undone, with the program's own
// recalculations, so the figures named are exactly those the save would store.

#include "app/context.h"
#include "plan/applications.h"
#include "plan/group_changes.h"
#include "store/database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentrix::plan {

// What a change would do wrong, one line per figure ("Saldo nawozu "X" spadnie do -3,50 t.").
// Only figures the change makes worse are named. `fertilizers` are the fertilizers whose balance
// it touches, `parcels` the parcels it touches.
struct ApplicationTarget {
    ApplicationKind kind = ApplicationKind::Natural;
    std::vector<std::int64_t> fertilizers;
    std::vector<std::int64_t> parcels;
};
std::vector<std::string> applicationWarnings(store::Database& db, app::FarmYear farmYear,
                                             const ApplicationTarget& target, const std::function<void()>& change);

// The lines and "Zapisać?" as one question; nothing when there are no lines.
std::optional<std::string> applicationQuestion(const std::vector<std::string>& warnings);

// The question before saving an application row (its current values); nothing when all is well.
std::optional<std::string> saveQuestion(store::Database& db, const ApplicationRow& row);

// The same before the group dialog's "Dodać" on `parcels` and its "Przelicz wybrane" on the
// application rows `rows`.
std::optional<std::string> groupAddQuestion(store::Database& db, app::FarmYear farmYear,
                                            const std::vector<std::int64_t>& parcels,
                                            const GroupApplicationValues& values);
std::optional<std::string> groupChangeQuestion(store::Database& db, app::FarmYear farmYear,
                                               const std::vector<std::int64_t>& rows,
                                               const GroupApplicationValues& values);

} // namespace zentrix::plan

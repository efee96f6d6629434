#include "plan/application_checks.h"
#include "app/limits.h"

#include "plan/parcels.h"
#include "plan/plan_messages.h"
#include "util/text.h"

#include <map>

namespace zentrix::plan {

namespace {

struct Figures {
    std::map<std::int64_t, std::pair<std::string, std::optional<double>>> saldo; // name, saldo
    std::map<std::int64_t, bool> liquid; // a natural fertilizer measured in m³ (slurry, liquid manure)
    std::map<std::int64_t, std::pair<std::string, std::optional<double>>> natural; // rol_dz, Daw_nn_N_all
    std::map<std::int64_t, std::optional<double>> coverage;                         // Field_8
};

Figures read(store::Database& db, app::FarmYear fy, const ApplicationTarget& t)
{
    Figures f;
    const bool natural = t.kind == ApplicationKind::Natural;
    for (auto id : t.fertilizers) {
        if (f.saldo.count(id))
            continue;
        auto st = db.prepare(natural ? "SELECT name, saldo, id_type FROM t_list_natural WHERE id = ?1 AND id_info = ?2 "
                                       "AND id_year = ?3 ORDER BY id_1 LIMIT 1"
                                     : "SELECT Name, saldo, 0 FROM t_list_mineral_nitr_fert WHERE id = ?1 AND "
                                       "id_info = ?2 AND id_year = ?3");
        st.bindAll(id, fy.clientId, fy.yearId);
        if (st.step()) {
            f.saldo[id] = {st.getOptText(0).value_or(""), st.getOptDouble(1)};
            f.liquid[id] = natural && st.getOptInt64(2).value_or(0) == 2;
        }
    }
    for (auto id : t.parcels) {
        if (f.natural.count(id))
            continue;
        auto st = db.prepare("SELECT rol_dz, Daw_nn_N_all, Field_8 FROM t_plan_nawozovy WHERE id = ?1");
        st.bind(1, id);
        if (st.step()) {
            f.natural[id] = {st.getOptText(0).value_or(""), st.getOptDouble(1)};
            f.coverage[id] = st.getOptDouble(2);
        }
    }
    return f;
}

// Above the limit after the change, and higher than before it.
bool worseAbove(std::optional<double> before, std::optional<double> after, double limit)
{
    return after && *after > limit && (!before || *after > *before);
}

} // namespace

std::vector<std::string> applicationWarnings(store::Database& db, app::FarmYear farmYear,
                                             const ApplicationTarget& target, const std::function<void()>& change)
{
    const auto before = read(db, farmYear, target);
    Figures after;
    {
        store::Savepoint probe(db, "application_probe"); // never committed: always undone
        change();
        after = read(db, farmYear, target);
    }
    const bool natural = target.kind == ApplicationKind::Natural;
    std::vector<std::string> out;
    for (const auto& [id, value] : after.saldo) {
        std::optional<double> old;
        if (const auto it = before.saldo.find(id); it != before.saldo.end())
            old = it->second.second;
        const auto now = value.second;
        if (now && *now < 0 && (!old || *now < *old))
            out.push_back("Saldo nawozu " + util::inQuotes(value.first) + " spadnie do " + polishTwoDecimals(*now) +
                          (!natural ? " kg." : after.liquid[id] ? " m³." : " t."));
    }
    for (const auto& [id, value] : after.natural) {
        std::optional<double> old;
        if (const auto it = before.natural.find(id); it != before.natural.end())
            old = it->second.second;
        if (worseAbove(old, value.second, kNaturalNitrogenLimit))
            out.push_back("Działka " + value.first + ": azot z nawozów naturalnych wyniesie " +
                          polishTwoDecimals(*value.second) + " kg N/ha (więcej niż 170 kg N/ha).");
    }
    for (const auto& [id, value] : after.coverage) {
        std::optional<double> old;
        if (const auto it = before.coverage.find(id); it != before.coverage.end())
            old = it->second;
        if (worseAbove(old, value, app::kCoverageLimitPercent))
            out.push_back("Działka " + after.natural.at(id).first + ": pokrycie zapotrzebowania na azot wyniesie " +
                          polishTwoDecimals(*value) + " % (więcej niż 100 %).");
    }
    return out;
}

std::optional<std::string> applicationQuestion(const std::vector<std::string>& warnings)
{
    if (warnings.empty())
        return std::nullopt;
    std::string text;
    for (const auto& w : warnings)
        text += w + "\n";
    return text + "Zapisać?";
}

std::optional<std::string> saveQuestion(store::Database& db, const ApplicationRow& row)
{
    if (!row.canSave())
        return std::nullopt;
    ApplicationTarget target;
    target.kind = row.kind();
    target.parcels = {row.parcelId()};
    if (row.fertilizerId())
        target.fertilizers.push_back(*row.fertilizerId());
    if (row.id()) {
        // The fertilizer the row had before (its balance gets the quantity back).
        const auto previous = db.scalar<std::int64_t>(
            row.kind() == ApplicationKind::Natural
                ? "SELECT id_naw_natural FROM t_plan_nawozovy_natural_detail WHERE id = ?1"
                : "SELECT id_naw_mineral FROM t_plan_nawozovy_mineral_detail WHERE id = ?1",
            *row.id());
        if (previous && (!row.fertilizerId() || *previous != *row.fertilizerId()))
            target.fertilizers.push_back(*previous);
    }
    std::vector<std::string> warnings;
    try {
        warnings = applicationWarnings(db, row.farmYear(), target, [&] {
            ApplicationRow copy = row;
            copy.save();
        });
    } catch (const PlanError&) {
        return std::nullopt; // the save itself refuses (its own message follows)
    }
    return applicationQuestion(warnings);
}

std::optional<std::string> groupAddQuestion(store::Database& db, app::FarmYear farmYear,
                                            const std::vector<std::int64_t>& parcels,
                                            const GroupApplicationValues& values)
{
    ApplicationTarget target{values.kind, {}, parcels};
    if (values.fertilizer)
        target.fertilizers.push_back(*values.fertilizer);
    try {
        return applicationQuestion(
            applicationWarnings(db, farmYear, target, [&] { addApplications(db, farmYear, parcels, values); }));
    } catch (const PlanError&) {
        return std::nullopt; // refused by the operation itself (its own message follows)
    }
}

std::optional<std::string> groupChangeQuestion(store::Database& db, app::FarmYear farmYear,
                                               const std::vector<std::int64_t>& rows,
                                               const GroupApplicationValues& values)
{
    const bool natural = values.kind == ApplicationKind::Natural;
    ApplicationTarget target{values.kind, {}, {}};
    if (values.fertilizer)
        target.fertilizers.push_back(*values.fertilizer);
    for (auto row : rows) {
        auto st = db.prepare(natural ? "SELECT id_plan_nawozovy, id_naw_natural FROM t_plan_nawozovy_natural_detail "
                                       "WHERE id = ?1"
                                     : "SELECT id_plan_nawozovy, id_naw_mineral FROM t_plan_nawozovy_mineral_detail "
                                       "WHERE id = ?1");
        st.bind(1, row);
        if (!st.step())
            continue;
        if (const auto p = st.getOptInt64(0))
            target.parcels.push_back(*p);
        if (const auto f = st.getOptInt64(1))
            target.fertilizers.push_back(*f);
    }
    try {
        return applicationQuestion(
            applicationWarnings(db, farmYear, target, [&] { changeApplications(db, farmYear, rows, values); }));
    } catch (const PlanError&) {
        return std::nullopt;
    }
}

} // namespace zentrix::plan

/*
 * Works on the stored herd of one farm-year through SQL on t_obrot_stada and through HerdRow,
 * scoping each statement by the farm-year's client and year ids. deleteHerdRow and
 * copyFromPreviousYear each write with a single statement. recalculateHerd loads the rows, lets
 * each recalculate, and posts the changed ones inside one savepoint before committing.
 * dropAverageStock turns a grid drop into a head field, then sets and posts the row.
 */
#include "herd/herd_store.h"

#include "app/farm_year.h"
#include "herd/herd_messages.h"

#include <charconv>
#include <string>

namespace zentrix::herd {

app::FarmYear currentFarmYear(store::Database& db, std::int64_t clientId)
{
    // The one lookup of the client's farm-year; only the error type is the herd's.
    try {
        return app::farmYearOfClient(db, clientId);
    } catch (const app::FarmYearError& e) {
        // Any kind other than an unknown client becomes the no-current-year error.
        if (e.kind() == app::FarmYearError::Kind::UnknownClient)
            throw unknownClientError(clientId);
        throw noCurrentYearError(clientId);
    }
}

HerdChange deleteHerdRow(store::Database& db, const app::FarmYear& farmYear, std::int64_t rowId)
{
    // The id_info and id_year conditions keep a row of another farm-year untouched, so a missing
    // row and a foreign row both give 0 and the same error.
    const int n = db.exec("DELETE FROM t_obrot_stada WHERE id = ?1 AND id_info = ?2 AND id_year = ?3", rowId,
                          farmYear.clientId, farmYear.yearId);
    if (n == 0)
        throw unknownRowError(rowId);
    return {n, true};
}

namespace {

// Trims only spaces and requires the whole rest to be an integer: " 2024 " gives 2024, while
// "2024/25" or an empty text gives nothing.
std::optional<long long> yearNumber(const std::string& text)
{
    std::string_view t = text;
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    long long v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return v;
}

} // namespace

CopyResult copyFromPreviousYear(store::Database& db, const app::FarmYear& farmYear)
{
    CopyResult result;
    const auto existing = db.scalar<std::int64_t>(
        "SELECT count(*) FROM t_obrot_stada WHERE id_info = ?1 AND id_year = ?2", farmYear.clientId, farmYear.yearId);
    // A single existing row refuses the copy; an empty count is read as 0.
    if (existing.value_or(0) > 0) {
        result.outcome = CopyOutcome::Refused;
        return result;
    }

    const auto yearText = db.scalar<std::string>("SELECT year FROM t_year WHERE id = ?1", farmYear.yearId);
    const auto year = yearText ? yearNumber(*yearText) : std::nullopt;
    if (!year) {
        result.outcome = CopyOutcome::NoPreviousYear;
        return result;
    }
    // The previous year is looked up by the text of the year minus one, so "2024" looks for
    // "2023"; when several rows have that text, the lowest id is taken.
    const auto previousId = db.scalar<std::int64_t>("SELECT id FROM t_year WHERE year = ?1 ORDER BY id LIMIT 1",
                                                    std::to_string(*year - 1));
    if (!previousId) {
        result.outcome = CopyOutcome::NoPreviousYear;
        return result;
    }

    // One statement: all rows or none.
    const int n = db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, Il_mies_grup, stan_na_pocz) "
                          "SELECT ?1, ?2, id_type_animal, Il_mies_grup, stan_na_kon FROM t_obrot_stada "
                          "WHERE id_info = ?1 AND id_year = ?3 ORDER BY id",
                          farmYear.clientId, farmYear.yearId, *previousId);
    result.outcome = CopyOutcome::Copied;
    result.change = {n, n > 0};
    return result;
}

MissingCoefficientsSummary missingCoefficientsSummary(const std::vector<HerdRow>& rows)
{
    MissingCoefficientsSummary summary;
    for (const auto& row : rows) {
        if (!row.lacksCoefficients())
            continue;
        ++summary.rows;
        // A lacking row whose type id tests false is counted without becoming the first type.
        if (!summary.firstTypeId && row.type().id)
            summary.firstTypeId = row.type().id;
    }
    return summary;
}

RecalcResult recalculateHerd(store::Database& db, const app::FarmYear& farmYear)
{
    RecalcResult result;
    store::Savepoint unit(db, "herd_recalc");
    auto rows = HerdRow::loadAll(db, farmYear);
    for (auto& row : rows) {
        ++result.rows;
        // The commit below runs only after every changed row was posted, so a post that throws
        // leaves the savepoint uncommitted.
        if (row.recalculate()) {
            row.post();
            ++result.changed;
        }
    }
    unit.commit();
    // Taken from the rows in memory, which already hold their recalculated figures.
    result.missing = missingCoefficientsSummary(rows);
    result.storageSizingOutOfDate = result.changed > 0;
    return result;
}

std::optional<PostResult> dropAverageStock(HerdRow& row, std::string_view targetColumn, int columnIndex,
                                           int rowIndex, double value)
{
    const auto& type = row.type();
    // Braced initialisation follows the member order of SystemFlags (deep litter, shallow litter,
    // litterless, open system), not the order of the balance rule.
    const SystemFlags flags{type.systemFlag(HousingSystem::DeepLitter), type.systemFlag(HousingSystem::ShallowLitter),
                            type.systemFlag(HousingSystem::Litterless), type.systemFlag(HousingSystem::OpenSystem)};
    const auto target = stockDropTarget(targetColumn, columnIndex, rowIndex, flags);
    if (!target)
        return std::nullopt;
    // set can throw HerdError before anything is posted; post runs only when the assignment
    // succeeded.
    row.set(*target, value);
    return row.post();
}

} // namespace zentrix::herd

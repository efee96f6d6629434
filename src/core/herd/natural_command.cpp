#include "herd/natural_command.h"

#include "plan/balances.h"

namespace zentrix::herd {

using store::Database;

bool hasParcels(Database& db, app::FarmYear farmYear)
{
    return db.scalar<std::int64_t>(
                 "SELECT EXISTS (SELECT 1 FROM t_plan_nawozovy WHERE id_info = ?1 AND id_year = ?2)",
                 farmYear.clientId, farmYear.yearId)
               .value_or(0) != 0;
}

GenerationOutcome generateNaturalFertilizers(Database& db, app::FarmYear farmYear,
                                             const Question& confirm, const Question& offerRegister,
                                             const RegisterRecalculation& recalculateRegister)
{
    GenerationOutcome outcome;
    const bool parcels = hasParcels(db, farmYear);
    if (!confirm || !confirm(parcels ? kGenerateQuestionWithParcels : kGenerateQuestionNoParcels)) {
        outcome.list = loadNaturalList(db, farmYear);
        return outcome;
    }

    {
        store::Savepoint unit(db, "natural_generate_command");
        auto production = createListNaturalClient(db, farmYear);
        outcome.skipped = std::move(production.skipped);
        outcome.withoutFigures = std::move(production.withoutFigures);
        for (const auto& entry : loadNaturalList(db, farmYear)) {
            plan::recalcNn(db, farmYear, entry.id);
            plan::updateHElNn(db, farmYear, entry.id);
        }
        unit.commit();
    }
    outcome.generated = true;
    outcome.storageOutOfDate = true;

    if (parcels && recalculateRegister && offerRegister) {
        outcome.registerOffered = true;
        if (offerRegister(kRegisterOffer)) {
            recalculateRegister(db, farmYear);
            outcome.registerRecalculated = true;
        }
    }
    outcome.list = loadNaturalList(db, farmYear);
    return outcome;
}

DeleteOutcome deleteNaturalEntry(Database& db, app::FarmYear farmYear, std::int64_t rowKey,
                                 const Question& confirm)
{
    DeleteOutcome outcome;
    const auto entry = findNaturalEntry(db, farmYear, rowKey);
    if (!entry)
        return outcome;
    if (!confirm || !confirm(kDeleteQuestion)) {
        outcome.result = DeleteResult::Cancelled;
        return outcome;
    }
    const bool used = db.scalar<std::int64_t>(
                            "SELECT EXISTS (SELECT 1 FROM t_plan_nawozovy_natural_detail d "
                            "JOIN t_plan_nawozovy p ON p.id = d.id_plan_nawozovy "
                            "WHERE d.id_naw_natural = ?3 AND p.id_info = ?1 AND p.id_year = ?2)",
                            farmYear.clientId, farmYear.yearId, entry->id)
                          .value_or(0) != 0;
    if (used) {
        outcome.result = DeleteResult::Refused;
        return outcome;
    }
    db.exec("DELETE FROM t_list_natural WHERE id_1 = ?3 AND id_info = ?1 AND id_year = ?2",
            farmYear.clientId, farmYear.yearId, rowKey);
    outcome.result = DeleteResult::Deleted;
    if (findNaturalEntryById(db, farmYear, entry->id))
        return outcome; // another entry of the farm-year still carries the identifier
    outcome.contractLines = static_cast<int>(
        db.scalar<std::int64_t>("SELECT count(*) FROM t_contract_detail cd "
                                "JOIN t_contract c ON c.id = cd.id_contract "
                                "WHERE cd.id_naw = ?3 AND c.id_info = ?1 AND c.id_year = ?2",
                                farmYear.clientId, farmYear.yearId, entry->id)
            .value_or(0));
    return outcome;
}

} // namespace zentrix::herd

/*
 * Keeps a fixed set of indexes and mends a fixed set of misspelt stored texts, on a database of
 * any version. keepSchema checks each entry of keptIndexes against sqlite_master and the table's
 * columns, then opens one savepoint to create those still missing. correctStoredNames likewise
 * counts the rows holding each wrong text before opening one savepoint for the replacements. Both
 * check with reads first, so a file that needs nothing opens no savepoint and is not written.
 */
#include "store/schema_upkeep.h"

#include <algorithm>

namespace zentrix::store {

const std::vector<KeptIndex>& keptIndexes()
{
    // Built once on the first call and kept for the program's life, and the entries are created in
    // this order. Each column list is the index's key order, so t_list_natural's index is led by
    // id_info, then id_year, then id.
    static const std::vector<KeptIndex> indexes = {
        {"ix_t_obrot_stada_farm_year", "t_obrot_stada", {"id_info", "id_year"}},
        {"ix_t_obrot_stada_2_farm_year", "t_obrot_stada_2", {"id_info", "id_year"}},
        {"ix_List_os_3_farm_year", "List_os_3", {"id_info", "id_year"}},
        {"ix_t_list_natural_farm_year", "t_list_natural", {"id_info", "id_year", "id"}},
        {"ix_t_list_mineral_nitr_fert_farm_year", "t_list_mineral_nitr_fert", {"id_info", "id_year"}},
        {"ix_t_plita_obornika_farm_year", "t_plita_obornika", {"id_info", "id_year"}},
        {"ix_t_plan_nawozovy_farm_year", "t_plan_nawozovy", {"id_info", "id_year"}},
        {"ix_t_plan_nawozovy_natural_detail_parcel", "t_plan_nawozovy_natural_detail", {"id_plan_nawozovy"}},
        {"ix_t_plan_nawozovy_mineral_detail_parcel", "t_plan_nawozovy_mineral_detail", {"id_plan_nawozovy"}},
        {"ix_t_contract_farm_year", "t_contract", {"id_info", "id_year"}},
        {"ix_t_contract_detail_contract", "t_contract_detail", {"id_contract"}},
    };
    return indexes;
}

namespace {

bool indexExists(Database& db, const char* name)
{
    return db.scalar<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?1", name)
               .value_or(0) > 0;
}

bool hasColumns(Database& db, const KeptIndex& index)
{
    const auto columns = db.columns(index.table);
    // An absent table gives an empty column list, which is taken as no table, so no index is
    // attempted on it.
    if (columns.empty())
        return false;
    // Each listed column must be among the table's: a t_list_natural without id_year gets no
    // index, whatever its other columns.
    return std::all_of(index.columns.begin(), index.columns.end(), [&](const char* wanted) {
        return std::any_of(columns.begin(), columns.end(), [&](const auto& c) { return c.first == wanted; });
    });
}

} // namespace

std::vector<std::string> keepSchema(Database& db)
{
    // Collected first so that a database that has every index, or none of the tables, returns
    // before any savepoint is opened.
    std::vector<KeptIndex> missing;
    for (const auto& index : keptIndexes())
        if (!indexExists(db, index.name) && hasColumns(db, index))
            missing.push_back(index);
    if (missing.empty())
        return {};

    // Names come from the fixed list above, never from input.
    std::vector<std::string> created;
    Savepoint unit(db, "keep_schema");
    for (const auto& index : missing) {
        // For the last entry this builds "CREATE INDEX IF NOT EXISTS ix_t_contract_detail_contract
        // ON t_contract_detail (id_contract);".
        std::string sql = std::string("CREATE INDEX IF NOT EXISTS ") + index.name + " ON " + index.table + " (";
        for (std::size_t i = 0; i < index.columns.size(); ++i)
            sql += (i ? ", " : "") + std::string(index.columns[i]);
        sql += ");";
        db.execScript(sql);
        created.emplace_back(index.name);
    }
    unit.commit();
    return created;
}

namespace {

// One misspelling: every `column` of `table` holding `wrong` gets it replaced by `right`.
struct NameCorrection {
    const char* table;
    const char* column;
    const char* wrong;
    const char* right;
};

const NameCorrection kNameCorrections[] = {
    {"t_type_animal", "name", "knurki Hodowlane", "knurki hodowlane"},
    {"t_list_natural_sprav", "name", "z sytemu otwartego", "z systemu otwartego"},
    {"t_list_natural", "name", "z sytemu otwartego", "z systemu otwartego"},
};

bool hasColumn(Database& db, const char* table, const char* column)
{
    if (!db.tableExists(table))
        return false;
    const auto columns = db.columns(table);
    return std::any_of(columns.begin(), columns.end(), [&](const auto& c) { return c.first == column; });
}

} // namespace

int correctStoredNames(Database& db)
{
    std::vector<const NameCorrection*> due;
    for (const auto& c : kNameCorrections) {
        if (!hasColumn(db, c.table, c.column))
            continue;
        // Table and column names come from the fixed list above, never from input.
        const std::string find = std::string("SELECT count(*) FROM ") + c.table + " WHERE instr(" + c.column + ", ?1) > 0";
        if (db.scalar<int>(find, c.wrong).value_or(0) > 0)
            due.push_back(&c);
    }
    if (due.empty())
        return 0;
    int mended = 0;
    Savepoint unit(db, "correct_names");
    for (const auto* c : due) {
        // replace swaps every occurrence and keeps the rest of the value: "Obornik z sytemu
        // otwartego" becomes "Obornik z systemu otwartego".
        const std::string update = std::string("UPDATE ") + c->table + " SET " + c->column + " = replace(" + c->column +
                                   ", ?1, ?2) WHERE instr(" + c->column + ", ?1) > 0";
        mended += db.exec(update, c->wrong, c->right);
    }
    unit.commit();
    return mended;
}

} // namespace zentrix::store

#pragma once

// The farm's own fertilizer lists as their dialogs edit them:
//   - mineral fertilizers (t_list_mineral_nitr_fert, dialog "Nawozy mineralne", sub-tab
//     " Nawozy mineralne ", grid DBGridEh3): catalogue copy, the offer to add a new name to the
//     catalogue, saldo / col_inv of a new row, data_buy, deletion refused while in use;
//   - natural fertilizers (t_list_natural, dialog "Nawozy naturalne do dyspozycji"): catalogue
//     copy with a new identifier 9xxxxx drawn until it is free in the farm-year, the identifier
//     kept when a saved row re-chooses an entry, J / W from the equivalents table, col_azot,
//     chk_add, and the offer to recalculate the register after a change.
// Each has one descriptor table (column, Polish label, unit, kind) from which grids, dialogs,
// messages and the command line derive.

#include "app/context.h"
#include "plan/recalculation.h"
#include "store/database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::plan {

// ---- Descriptor tables -----------------------------------------------------------------------

enum class FertFieldKind { Text, Real, Key, Flag, Date };

struct FertFieldInfo {
    std::string_view column;
    std::string_view label; // Polish
    std::string_view unit;
    FertFieldKind kind;
    bool editable; // typed by the user (the balances are computed)
};

// t_list_mineral_nitr_fert: Name, N, P2O5, K20, Mg, CaO, col, price, data_buy, saller_name,
// Comments (editable); col_inv, saldo, Proc_saldo (computed).
const std::vector<FertFieldInfo>& mineralFertilizerFields();
// t_list_natural as the dialog edits it: name, col_natural, col_Azot_tn, col_K2O, col_Mg,
// col_P2O5, col_CaO, chk_zakup, id_group_ob_przed, id_type, id_natural_fert, id_term (editable);
// J, W, col_azot, col_inv, col_p, saldo, Proc_saldo (computed).
const std::vector<FertFieldInfo>& naturalFertilizerFields();

// ---- Mineral fertilizers ---------------------------------------------------------------------

struct MineralFertilizerRecord {
    std::int64_t id = 0;
    std::string name;
    std::optional<double> n, p2o5, k20, mg, cao, col, price, colInv, saldo, procSaldo;
    std::string dataBuy, sallerName, comments;
};
// The farm-year's mineral fertilizers in list order (by id).
std::vector<MineralFertilizerRecord> loadMineralFertilizers(store::Database& db, app::FarmYear farmYear);

// The grid DBGridEh3 of the sub-tab " Nawozy mineralne ": visible columns, then hidden ones.
struct FertilizerGridColumn {
    std::string_view column;
    std::string_view title;
    bool visible = true;
    bool percent = false; // "#0.#0%"; every other number "#0.#0"
};
const std::vector<FertilizerGridColumn>& mineralGridColumns();

// Balance colours of DBGridEh3 (and of the natural list): saldo below 0 in the warning font;
// Proc_saldo bold green from 95 to 105 inclusive, otherwise (also empty) the warning font.
struct BalanceStyle {
    bool saldoWarning = false;
    bool procSaldoGood = false; // false: warning font
};
BalanceStyle balanceStyle(std::optional<double> saldo, std::optional<double> procSaldo);

// A catalogue row of t_list_mineral_sprav.
struct MineralCatalogueEntry {
    std::int64_t id = 0;
    std::string name;
    std::optional<double> n, p2o5, k20, mg, cao;
};
// The catalogue by name (Polish order).
std::vector<MineralCatalogueEntry> mineralCatalogue(store::Database& db);
std::optional<MineralCatalogueEntry> mineralCatalogueEntry(store::Database& db, std::string_view exactName);

// A Yes/No question: true is Yes.
using Question = std::function<bool(std::string_view text)>;

class MineralFertilizerRow {
public:
    static MineralFertilizerRow create(store::Database& db, const app::FarmYear& farmYear);
    // Throws PlanError when the farm-year has no such fertilizer.
    static MineralFertilizerRow load(store::Database& db, const app::FarmYear& farmYear, std::int64_t id);

    std::optional<std::int64_t> id() const { return id_; }
    bool isNew() const { return !id_; }
    const MineralFertilizerRecord& values() const { return values_; }

    // Assigns a field by column name from typed text; Name copies the catalogue row of that
    // exact name (its N, K20, P2O5, Mg, CaO) when the name changed; an empty Name clears the
    // five contents. data_buy takes "dd.mm.yyyy" (also "dd/mm/yyyy"). Throws PlanError.
    void set(std::string_view column, std::string_view text);

    // Save: a new row gets saldo = col, col_inv = 0 and is written; then, when the catalogue has
    // no row of that exact name, `addToCatalogue` (kAddToCatalogueQuestion) is asked and Yes
    // inserts the name and the five contents into the catalogue. Then recalc_nm. Returns the id.
    std::int64_t save(const Question& addToCatalogue);

private:
    MineralFertilizerRow(store::Database& db, const app::FarmYear& fy) : db_(&db), farmYear_(fy) {}
    store::Database* db_;
    app::FarmYear farmYear_;
    std::optional<std::int64_t> id_;
    MineralFertilizerRecord values_;
};

enum class FertilizerDeleteResult { NotFound, Cancelled, Refused, Deleted };
// Delete a mineral fertilizer after kDeleteFertilizerQuestion (`confirmed`); refused with
// kFertilizerInUseText while an application uses it.
FertilizerDeleteResult deleteMineralFertilizer(store::Database& db, app::FarmYear farmYear, std::int64_t id,
                                               bool confirmed);

// ---- Natural fertilizers ---------------------------------------------------------------------

// A catalogue row of t_list_natural_sprav.
struct NaturalCatalogueEntry {
    std::int64_t id = 0;
    std::string name;
    std::optional<double> n, p, k2o, mgo, ca;
    std::optional<std::int64_t> idNaturalFert, idGroupObPrzed, idTerm, idType;
};
// The catalogue by id.
std::vector<NaturalCatalogueEntry> naturalCatalogue(store::Database& db);

// J and W of a row from the equivalents row `idTerm` by `id_natural_fert` (11, 12 manure; 13
// liquid manure; 14–16 slurry, droppings, excrement; 17 solid fraction; 18 liquid fraction;
// 19 other). Nothing when the kind is another or the row is missing.
struct Equivalents {
    std::optional<double> j, w;
};
std::optional<Equivalents> nitrogenEquivalents(store::Database& db, std::optional<std::int64_t> idTerm,
                                               std::optional<std::int64_t> idNaturalFert);

// A source of random numbers 0..59999 for new identifiers (tests give a fixed sequence).
using RandomDraw = std::function<int()>;
RandomDraw defaultRandomDraw();

struct NaturalFertilizerValues {
    std::int64_t id = 0; // 0 until a catalogue entry is chosen (or the stored id)
    std::string name;
    std::optional<double> colNatural, colAzotTn, colK2O, colMg, colP2O5, colCaO, j, w, colAzot;
    std::optional<std::int64_t> idGroupObPrzed, idType, idNaturalFert, idTerm;
    bool purchased = false; // chk_zakup
};

struct NaturalSaveOutcome {
    std::int64_t id = 0;
    bool registerRecalculated = false;
    RecalcReport report;
};

class NaturalFertilizerRow {
public:
    static NaturalFertilizerRow create(store::Database& db, const app::FarmYear& farmYear,
                                       RandomDraw draw = defaultRandomDraw());
    // The entry of the farm-year with identifier `id`. Throws PlanError when there is none.
    static NaturalFertilizerRow load(store::Database& db, const app::FarmYear& farmYear, std::int64_t id);

    bool isNew() const { return !rowKey_; }
    const NaturalFertilizerValues& values() const { return values_; }

    // Choosing a catalogue entry: copies id_natural_fert, id_term, id_type, id_group_ob_przed,
    // the name and the contents (col_Azot_tn from N, col_K2O, col_P2O5, col_Mg, col_CaO). A new
    // row gets the identifier 9 followed by a random 0..59999, drawn again while it is taken in
    // the farm-year; a saved row keeps its identifier, so its applications, contract lines and
    // parcels stay attached. Throws PlanError for an unknown entry.
    void chooseCatalogue(std::int64_t catalogueId);
    // Assigns a field by column name from typed text. Throws PlanError.
    void set(std::string_view column, std::string_view text);

    // "Zapisz i zamknij": "Ilość t" and "Zawartość kgN/t" neither empty nor 0, and the four
    // lists filled.
    bool canSave() const;
    // The labels of the required fields still empty (or 0), in the window's order.
    std::vector<std::string> missingRequired() const;

    // Save: J and W from the equivalents; col_azot = round(col_natural × col_Azot_tn, 2); a new
    // row also gets saldo = col_natural and chk_add = 1. A changed saved row then asks
    // `recalculateRegister` (kNaturalChangedQuestion) and on Yes runs the register recalculation.
    // In every case recalc_nn of the row's identifier.
    NaturalSaveOutcome save(const Question& recalculateRegister);

private:
    NaturalFertilizerRow(store::Database& db, const app::FarmYear& fy) : db_(&db), farmYear_(fy) {}
    std::int64_t drawFreeId();
    store::Database* db_;
    app::FarmYear farmYear_;
    std::optional<std::int64_t> rowKey_; // id_1
    NaturalFertilizerValues values_;
    RandomDraw draw_;
    bool modified_ = false;
};

} // namespace zentrix::plan

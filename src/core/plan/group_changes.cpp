#include "plan/group_changes.h"
#include "app/limits.h"

#include "plan/balances.h"
#include "plan/plan_messages.h"
#include "plan/plan_text.h"
#include "util/rounding.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>

namespace zentrix::plan {

namespace {

using F = ParcelField;

constexpr const char* kCompleteCondition =
    "coalesce(id_uprawa, 0) <> 0 AND coalesce(plon_t, 0) <> 0 AND coalesce(id_type_plant, 0) <> 0";

// The ids in their first order, each once.
std::vector<std::int64_t> distinct(const std::vector<std::int64_t>& ids)
{
    std::vector<std::int64_t> out;
    std::set<std::int64_t> seen;
    for (auto id : ids)
        if (seen.insert(id).second)
            out.push_back(id);
    return out;
}

// A typed amount or yield: a number not below 0. Refused with the group's message and a line
// naming the value.
double groupNumber(std::string_view text, std::string_view column, std::string_view label)
{
    bool ok = true;
    const auto v = parseTypedNumber(text, ok);
    if (!ok || !v) {
        const auto e = notANumberError(column, label, text);
        throw PlanError(PlanError::Kind::NotANumber, groupErrorText(e.what()), e.column());
    }
    if (*v < 0) {
        const auto e = negativeError(column, label, text);
        throw PlanError(PlanError::Kind::Negative, groupErrorText(e.what()), e.column());
    }
    return *v;
}

// A choice must be a row of its list; `table` comes from the fixed lists below.
void checkKey(store::Database& db, const char* table, std::string_view column, std::string_view label,
              std::optional<std::int64_t> id)
{
    if (!id)
        return;
    const auto n = db.scalar<std::int64_t>(std::string("SELECT count(*) FROM ") + table + " WHERE id = ?1", *id);
    if (n.value_or(0) == 0)
        throw unknownKeyError(column, label, std::to_string(*id));
}

void checkFertilizer(store::Database& db, app::FarmYear fy, ApplicationKind kind, std::int64_t id)
{
    const bool natural = kind == ApplicationKind::Natural;
    const auto n = db.scalar<std::int64_t>(
        natural ? "SELECT count(*) FROM t_list_natural WHERE id = ?1 AND id_info = ?2 AND id_year = ?3"
                : "SELECT count(*) FROM t_list_mineral_nitr_fert WHERE id = ?1 AND id_info = ?2 AND id_year = ?3",
        id, fy.clientId, fy.yearId);
    if (n.value_or(0) == 0)
        throw unknownKeyError(natural ? "id_naw_natural" : "id_naw_mineral", groupFertilizerLabel(kind),
                              std::to_string(id));
}

struct ParcelState {
    double powH = 0;
    bool complete = false;
};

// The farm-year's parcels with their area and whether they are complete.
std::map<std::int64_t, ParcelState> parcelStates(store::Database& db, app::FarmYear fy)
{
    auto st = db.prepare(std::string("SELECT id, coalesce(pow_h, 0), ") + kCompleteCondition +
                         " FROM t_plan_nawozovy WHERE id_info = ?1 AND id_year = ?2");
    st.bindAll(fy.clientId, fy.yearId);
    std::map<std::int64_t, ParcelState> out;
    while (st.step())
        out[st.getInt64(0)] = {st.getDouble(1), st.getInt64(2) != 0};
    return out;
}

// Every selected parcel must be one of the farm-year's.
void checkParcels(const std::map<std::int64_t, ParcelState>& states, const std::vector<std::int64_t>& ids)
{
    for (auto id : ids)
        if (!states.contains(id))
            throw unknownParcelError(id);
}

struct RowState {
    std::int64_t parcelId = 0;
};

// The farm-year's application rows of a kind with their parcel.
std::map<std::int64_t, RowState> rowStates(store::Database& db, app::FarmYear fy, ApplicationKind kind)
{
    auto st = db.prepare(kind == ApplicationKind::Natural
                             ? "SELECT d.id, d.id_plan_nawozovy FROM t_plan_nawozovy_natural_detail d "
                               "JOIN t_plan_nawozovy p ON p.id = d.id_plan_nawozovy WHERE p.id_info = ?1 AND p.id_year = ?2"
                             : "SELECT d.id, d.id_plan_nawozovy FROM t_plan_nawozovy_mineral_detail d "
                               "JOIN t_plan_nawozovy p ON p.id = d.id_plan_nawozovy WHERE p.id_info = ?1 AND p.id_year = ?2");
    st.bindAll(fy.clientId, fy.yearId);
    std::map<std::int64_t, RowState> out;
    while (st.step())
        out[st.getInt64(0)] = {st.getInt64(1)};
    return out;
}

void checkRows(const std::map<std::int64_t, RowState>& states, const std::vector<std::int64_t>& ids)
{
    for (auto id : ids)
        if (!states.contains(id))
            throw unknownApplicationError(id);
}

// The date the fields give: the chosen date, else the term's initial date; refused outside the
// term's window (terms other than 1 and 2: the farming year).
util::Date checkedDate(const GroupFarmYear& info, const GroupApplicationValues& v)
{
    const bool natural = v.kind == ApplicationKind::Natural;
    const auto dates = groupTermDates(info, v.kind, *v.term);
    const auto window = dates ? dates->window : pickerRange(info.yearLabel);
    const auto date = v.date.value_or(dates ? dates->initial : window.start);
    if (!isDateInPeriod(date, window))
        throw PlanError(PlanError::Kind::DateOutsideWindow,
                        dateOutsideWindowText(util::formatDate(window.start), util::formatDate(window.end), natural) +
                            communeWindowText(v.kind, *v.term, info.yearLabel, info.communeName, info.communeBeg,
                                              info.communeEnd),
                        natural ? "data_add_natural" : "data_add_mineral");
    return date;
}

// Runs the parcel recalculation of the complete parcels among `parcels` (in that order) in the
// open transaction; the others are counted as skipped.
void recalcParcels(store::Database& db, app::FarmYear fy, const std::vector<std::int64_t>& parcels, GroupOutcome& out)
{
    const auto states = parcelStates(db, fy);
    std::vector<std::int64_t> complete;
    for (auto id : parcels) {
        const auto it = states.find(id);
        if (it != states.end() && it->second.complete)
            complete.push_back(id);
        else
            ++out.skipped;
    }
    if (complete.empty())
        return;
    auto recalculator = Recalculator::forFarmYear(db, fy);
    for (auto id : complete)
        recalculator.recalcParcel(id);
    out.report = recalculator.report();
}

// Runs one group action as one transaction; an engine failure undoes all of it and is thrown as
// the group's message with the engine's text.
template <typename Body>
void inOneTransaction(store::Database& db, const char* name, Body&& body)
{
    try {
        store::Savepoint unit(db, name);
        body();
        unit.commit();
    } catch (const store::DatabaseError& e) {
        throw PlanError(PlanError::Kind::Refused, groupErrorText(e.what()));
    }
}

std::optional<double> number(const ParcelRecord& r, F f)
{
    return r.number(f);
}

} // namespace

std::string_view deleteRowsQuestion(ApplicationKind kind)
{
    return kind == ApplicationKind::Natural ? kDeleteNaturalRowsQuestion : kDeleteMineralRowsQuestion;
}

std::string groupSkippedText(int skipped, bool rowsAdded)
{
    if (skipped <= 0)
        return {};
    return std::string(rowsAdded ? "Pominięto działki bez uprawy, plonu lub rodzaju rośliny: "
                                 : "Nie przeliczono działek bez uprawy, plonu lub rodzaju rośliny: ") +
           std::to_string(skipped);
}

std::string groupErrorText(std::string_view detail)
{
    std::string text(kGroupErrorText);
    if (!detail.empty())
        text += "\n" + std::string(detail);
    return text;
}

bool isCompleteParcel(std::optional<double> idUprawa, std::optional<double> plonT, std::optional<double> idTypePlant)
{
    return idUprawa.value_or(0) != 0 && plonT.value_or(0) != 0 && idTypePlant.value_or(0) != 0;
}

bool isCompleteParcel(const ParcelRecord& record)
{
    return isCompleteParcel(number(record, F::IdUprawa), number(record, F::PlonT), number(record, F::IdTypePlant));
}

double groupMineralOnParcel(double perHa, double powH)
{
    return util::round2(perHa * powH + 0.0001);
}

GroupFarmYear loadGroupFarmYear(store::Database& db, app::FarmYear farmYear)
{
    auto st = db.prepare("SELECT y.year, g.date_beg, g.date_end, g.Name FROM t_info i "
                         "LEFT JOIN t_year y ON y.id = ?2 LEFT JOIN t_Gmina g ON g.id = i.id_place WHERE i.id = ?1");
    st.bindAll(farmYear.clientId, farmYear.yearId);
    if (!st.step())
        throw unknownClientError(farmYear.clientId);
    GroupFarmYear info;
    info.farmYear = farmYear;
    const auto year = st.getOptText(0);
    if (!year || std::from_chars(year->data(), year->data() + year->size(), info.yearLabel).ec != std::errc())
        throw noCurrentYearError(farmYear.clientId);
    info.communeBeg = st.getOptText(1);
    info.communeEnd = st.getOptText(2);
    info.communeName = st.getOptText(3);
    return info;
}

std::optional<TermDates> groupTermDates(const GroupFarmYear& info, ApplicationKind kind, int term,
                                        std::optional<util::Date> currentRowDate)
{
    const auto window = termWindow(kind, term, info.yearLabel, info.communeBeg, info.communeEnd);
    if (!window)
        return std::nullopt;
    TermDates out{*window, window->start};
    if (currentRowDate && isDateInPeriod(*currentRowDate, *window))
        out.initial = *currentRowDate;
    return out;
}

// ---- Parcel group update --------------------------------------------------------------------

const std::vector<GroupBox>& cropGroupBoxes()
{
    static const std::vector<GroupBox> boxes = {
        {F::PlonT, "plon_t", "Plon w t/ha", ParcelLookup::None},
        {F::IdUprawa, "id_uprawa", "Uprawa", ParcelLookup::Culture},
        {F::IdTypePlant, "id_type_plant", "Rodzaj rośliny", ParcelLookup::TypePlant},
    };
    return boxes;
}

const std::vector<GroupBox>& soilGroupBoxes()
{
    static const std::vector<GroupBox> boxes = {
        {F::IdKatGleby, "id_kat_gleby", "Kategoria gleby", ParcelLookup::SoilCategory},
        {F::IdZPH, "id_z_pH", "Kwasowość (pH)", ParcelLookup::Acidity},
        {F::IdZP2O5, "id_z_P2O5", "Zawartość P2O5", ParcelLookup::ContentClass},
        {F::IdZK2O, "id_z_K2O", "Zawartość K2O", ParcelLookup::ContentClass},
        {F::IdZMg, "id_z_Mg", "Zawartość Mg", ParcelLookup::ContentClass},
    };
    return boxes;
}

bool canUpdateParcels(const ParcelGroupValues& v)
{
    if (v.mode == ParcelGroupMode::CropAndYield)
        return !v.yieldText.empty() && v.crop && v.plantKind;
    return v.soilCategory || v.ph || v.p2o5 || v.k2o || v.mg;
}

GroupOutcome updateParcels(store::Database& db, app::FarmYear fy, const std::vector<std::int64_t>& parcelIds,
                           const ParcelGroupValues& v)
{
    const bool crop = v.mode == ParcelGroupMode::CropAndYield;
    if (!canUpdateParcels(v))
        throw PlanError(PlanError::Kind::RequiredMissing,
                        crop ? "Nie wypełniono pól \"Plon w t/ha\", \"Uprawa\" i \"Rodzaj rośliny\"."
                             : "Nie wybrano żadnej informacji o glebie.");
    std::optional<double> yield;
    auto check = [&](const GroupBox& box, const char* table, std::optional<std::int64_t> id) {
        checkKey(db, table, box.column, box.label, id);
    };
    if (crop) {
        const auto& boxes = cropGroupBoxes();
        yield = groupNumber(v.yieldText, boxes[0].column, boxes[0].label);
        check(boxes[1], "t_culture", v.crop);
        check(boxes[2], "t_type_plant", v.plantKind);
    } else {
        const auto& boxes = soilGroupBoxes();
        check(boxes[0], "t_soil_category", v.soilCategory);
        check(boxes[1], "t_type_acidity", v.ph);
        check(boxes[2], "t_content_comp", v.p2o5);
        check(boxes[3], "t_content_comp", v.k2o);
        check(boxes[4], "t_content_comp", v.mg);
    }
    const auto ids = distinct(parcelIds);
    checkParcels(parcelStates(db, fy), ids);

    GroupOutcome out;
    inOneTransaction(db, "group_parcels", [&] {
        // A soil box left empty keeps the parcel's value.
        auto st = db.prepare(crop ? "UPDATE t_plan_nawozovy SET plon_t = ?2, id_uprawa = ?3, id_type_plant = ?4 "
                                    "WHERE id = ?1"
                                  : "UPDATE t_plan_nawozovy SET id_kat_gleby = coalesce(?2, id_kat_gleby), "
                                    "id_z_pH = coalesce(?3, id_z_pH), id_z_P2O5 = coalesce(?4, id_z_P2O5), "
                                    "id_z_K2O = coalesce(?5, id_z_K2O), id_z_Mg = coalesce(?6, id_z_Mg) WHERE id = ?1");
        for (auto id : ids) {
            st.reset();
            st.clearBindings();
            if (crop)
                st.bindAll(id, yield, v.crop, v.plantKind);
            else
                st.bindAll(id, v.soilCategory, v.ph, v.p2o5, v.k2o, v.mg);
            st.run();
            ++out.changed;
        }
        recalcParcels(db, fy, ids, out);
    });
    return out;
}

const std::vector<GridColumn>& parcelGroupColumns()
{
    static const std::vector<GridColumn> columns = {
        {"rol_dz", "Ozn. działki rolnej"},
        {"pow_h_real", "Pow. działki rolnej (ha)", CellFormat::TwoDecimals},
        {"uprawa_file", parcelLabel(F::UprawaFile)},
        {"uprawa", parcelLabel(F::IdUprawa)},
        {"plon_t", parcelLabel(F::PlonT), CellFormat::TwoDecimals},
        {"type_plant", parcelLabel(F::IdTypePlant)},
        {"kat_gleby", parcelLabel(F::IdKatGleby)},
        {"Kwas_pH", parcelLabel(F::IdZPH)},
        {"Zaw_P2O5", parcelLabel(F::IdZP2O5)},
        {"Zaw_K2O", parcelLabel(F::IdZK2O)},
        {"Zaw_Mg", "Informacje o glebie|Zawartość MgO"},
    };
    return columns;
}

// ---- Register group modification ------------------------------------------------------------

std::string_view groupAmountLabel(ApplicationKind kind)
{
    return kind == ApplicationKind::Natural ? "Ilość w t/ha lub m3/ha" : "Ilość w kg/ha";
}

std::string_view groupFertilizerLabel(ApplicationKind kind)
{
    return kind == ApplicationKind::Natural ? "Planowany rodzaj nawozu naturalnego" : "Planowany rodzaj nawozu mineralnego";
}

std::vector<Choice> termChoices(store::Database& db)
{
    auto st = db.prepare("SELECT id, name_term FROM t_term ORDER BY id");
    std::vector<Choice> out;
    while (st.step())
        out.push_back({st.getInt64(0), st.getOptText(1).value_or("")});
    return out;
}

bool canAddApplications(const GroupApplicationValues& v)
{
    return v.term && v.fertilizer && !v.amountText.empty();
}

GroupOutcome addApplications(store::Database& db, app::FarmYear fy, const std::vector<std::int64_t>& parcelIds,
                             const GroupApplicationValues& v)
{
    const bool natural = v.kind == ApplicationKind::Natural;
    if (!canAddApplications(v))
        throw PlanError(PlanError::Kind::RequiredMissing,
                        "Nie wypełniono pól \"" + std::string(kGroupTermLabel) + "\", \"" +
                            std::string(groupAmountLabel(v.kind)) + "\" i \"" +
                            std::string(groupFertilizerLabel(v.kind)) + "\".");
    double amount = groupNumber(v.amountText, natural ? "col_naw_natur_tn" : "col_naw_mineral_tn_ga",
                                groupAmountLabel(v.kind));
    checkKey(db, "t_term", "id_term", kGroupTermLabel, *v.term);
    checkFertilizer(db, fy, v.kind, *v.fertilizer);
    // The soil operations carry no amount.
    if (natural && isSoilOperation(*v.fertilizer))
        amount = 0;
    const auto info = loadGroupFarmYear(db, fy);
    const auto date = util::formatDate(checkedDate(info, v));
    const auto ids = distinct(parcelIds);
    const auto states = parcelStates(db, fy);
    checkParcels(states, ids);

    GroupOutcome out;
    inOneTransaction(db, "group_add", [&] {
        auto st = db.prepare(natural ? "INSERT INTO t_plan_nawozovy_natural_detail (id_plan_nawozovy, data_add_natural, "
                                       "id_term, id_naw_natural, col_naw_natur_tn, chk_full_data, chk_fact_data) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
                                     : "INSERT INTO t_plan_nawozovy_mineral_detail (id_plan_nawozovy, data_add_mineral, "
                                       "id_term, id_naw_mineral, col_naw_mineral_tn_ga, chk_full_data, chk_fact_data, "
                                       "col_naw_mineral_tn_pow) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        std::vector<std::int64_t> added;
        for (auto id : ids) {
            const auto& parcel = states.at(id);
            if (!parcel.complete) {
                ++out.skipped;
                continue;
            }
            st.reset();
            st.clearBindings();
            const int full = v.fullDate ? 1 : 0;
            const int fact = v.factDate ? 1 : 0;
            if (natural)
                st.bindAll(id, date, *v.term, *v.fertilizer, amount, full, fact);
            else
                st.bindAll(id, date, *v.term, *v.fertilizer, amount, full, fact,
                           groupMineralOnParcel(amount, parcel.powH));
            st.run();
            added.push_back(id);
        }
        out.changed = static_cast<int>(added.size());
        if (added.empty())
            return;
        if (natural)
            recalcNn(db, fy, *v.fertilizer);
        else
            recalcNm(db, fy, *v.fertilizer);
        GroupOutcome recalculated;
        recalcParcels(db, fy, added, recalculated);
        out.report = std::move(recalculated.report);
    });
    return out;
}

GroupOutcome changeApplications(store::Database& db, app::FarmYear fy, const std::vector<std::int64_t>& rowIds,
                                const GroupApplicationValues& v)
{
    const bool natural = v.kind == ApplicationKind::Natural;
    std::optional<double> amount;
    if (!v.amountText.empty())
        amount = groupNumber(v.amountText, natural ? "col_naw_natur_tn" : "col_naw_mineral_tn_ga",
                             groupAmountLabel(v.kind));
    std::optional<std::string> date;
    if (v.term) {
        checkKey(db, "t_term", "id_term", kGroupTermLabel, *v.term);
        date = util::formatDate(checkedDate(loadGroupFarmYear(db, fy), v));
    }
    if (v.fertilizer)
        checkFertilizer(db, fy, v.kind, *v.fertilizer);
    const auto ids = distinct(rowIds);
    const auto rows = rowStates(db, fy, v.kind);
    checkRows(rows, ids);
    const auto parcels = parcelStates(db, fy);
    // The term's id, or nothing to keep the row's (-1 never matches a term).
    const std::int64_t termId = v.term.value_or(-1);

    GroupOutcome out;
    inOneTransaction(db, "group_change", [&] {
        // A value not chosen keeps the row's; a ticked box sets its flag, an unticked one keeps it.
        auto st = db.prepare(
            natural ? "UPDATE t_plan_nawozovy_natural_detail SET id_term = CASE WHEN ?2 >= 0 THEN ?2 ELSE id_term END, "
                      "data_add_natural = coalesce(?3, data_add_natural), id_naw_natural = coalesce(?4, id_naw_natural), "
                      "col_naw_natur_tn = coalesce(?5, col_naw_natur_tn), "
                      "chk_fact_data = CASE WHEN ?6 THEN 1 ELSE chk_fact_data END, "
                      "chk_full_data = CASE WHEN ?7 THEN 1 ELSE chk_full_data END WHERE id = ?1"
                    : "UPDATE t_plan_nawozovy_mineral_detail SET id_term = CASE WHEN ?2 >= 0 THEN ?2 ELSE id_term END, "
                      "data_add_mineral = coalesce(?3, data_add_mineral), id_naw_mineral = coalesce(?4, id_naw_mineral), "
                      "col_naw_mineral_tn_ga = coalesce(?5, col_naw_mineral_tn_ga), "
                      "chk_fact_data = CASE WHEN ?6 THEN 1 ELSE chk_fact_data END, "
                      "chk_full_data = CASE WHEN ?7 THEN 1 ELSE chk_full_data END, "
                      "col_naw_mineral_tn_pow = coalesce(?8, col_naw_mineral_tn_pow) WHERE id = ?1");
        std::vector<std::int64_t> touched;
        for (auto id : ids) {
            const auto parcel = rows.at(id).parcelId;
            std::optional<double> onParcel;
            if (!natural && amount)
                onParcel = groupMineralOnParcel(*amount, parcels.at(parcel).powH);
            st.reset();
            st.clearBindings();
            if (natural)
                st.bindAll(id, termId, date, v.fertilizer, amount, v.factDate ? 1 : 0, v.fullDate ? 1 : 0);
            else
                st.bindAll(id, termId, date, v.fertilizer, amount, v.factDate ? 1 : 0, v.fullDate ? 1 : 0, onParcel);
            st.run();
            ++out.changed;
            if (std::find(touched.begin(), touched.end(), parcel) == touched.end())
                touched.push_back(parcel);
        }
        recalcParcels(db, fy, touched, out);
        recalcAllBalances(db, fy);
    });
    return out;
}

GroupOutcome deleteApplications(store::Database& db, app::FarmYear fy, ApplicationKind kind,
                                const std::vector<std::int64_t>& rowIds, bool confirmed)
{
    GroupOutcome out;
    if (confirmed) {
        const auto ids = distinct(rowIds);
        const auto rows = rowStates(db, fy, kind);
        try {
            checkRows(rows, ids);
            inOneTransaction(db, "group_delete", [&] {
                auto st = db.prepare(kind == ApplicationKind::Natural
                                         ? "DELETE FROM t_plan_nawozovy_natural_detail WHERE id = ?1"
                                         : "DELETE FROM t_plan_nawozovy_mineral_detail WHERE id = ?1");
                std::vector<std::int64_t> touched;
                for (auto id : ids) {
                    st.reset();
                    st.clearBindings();
                    st.bindAll(id);
                    st.run();
                    ++out.changed;
                    const auto parcel = rows.at(id).parcelId;
                    if (std::find(touched.begin(), touched.end(), parcel) == touched.end())
                        touched.push_back(parcel);
                }
                recalcParcels(db, fy, touched, out);
            });
        } catch (...) {
            recalcAllBalances(db, fy);
            throw;
        }
    }
    recalcAllBalances(db, fy);
    return out;
}

// ---- Lists ----------------------------------------------------------------------------------

const std::vector<GridColumn>& groupAddingColumns()
{
    static const std::vector<GridColumn> columns = {
        {"rol_dz", "Ozn. działki rolnej"},
        {"pow_h_real", "Pow. dz. rolnej (ha)", CellFormat::TwoDecimals},
        {"uprawa", parcelLabel(F::IdUprawa)},
        {"plon_t", parcelLabel(F::PlonT), CellFormat::TwoDecimals},
        {"Daw_nn_N_all", "Dawka azotu naturalnego ogółem na 1 ha (max.170 kgN/ha)  ", CellFormat::TwoDecimals},
        {"Field_8", "% pokrycia zap.", CellFormat::TwoDecimals},
        {"Daw_nm_N_all", "Dawka azotu mineralnego ogółem na 1 ha ", CellFormat::TwoDecimals},
    };
    return columns;
}

GroupCellStyle groupAddingCellStyle(const ParcelRecord& record, std::string_view column)
{
    GroupCellStyle s;
    if (!isCompleteParcel(record))
        s.background = kIncompleteBackground;
    const auto v = parcelCellValue(record, column);
    const bool over = (column == "Daw_nn_N_all" && v.number && *v.number > kNaturalNitrogenLimit) ||
                      (column == "Field_8" && v.number && app::aboveCoverageLimit(*v.number));
    if (over) {
        s.bold = true;
        s.colour = kWarningColour;
    }
    return s;
}

std::vector<GroupApplicationRow> groupApplicationList(store::Database& db, app::FarmYear fy, ApplicationKind kind)
{
    const bool natural = kind == ApplicationKind::Natural;
    const std::string sql =
        std::string("SELECT d.id, d.id_plan_nawozovy, p.rol_dz, p.nom_dz, c.uprawa, p.pow_h, p.plon_t, f.Proc_saldo, ") +
        (natural ? "f.name, d.data_add_natural, d.id_term, t.name_term, d.col_naw_natur_tn, p.Daw_nn_N_all, "
                 : "f.Name, d.data_add_mineral, d.id_term, t.name_term, d.col_naw_mineral_tn_ga, p.Daw_nm_N_all, ") +
        "p.Field_6, p.Field_8, d.chk_fact_data, d.chk_full_data " +
        (natural ? "FROM t_plan_nawozovy_natural_detail d JOIN t_plan_nawozovy p ON p.id = d.id_plan_nawozovy "
                   "LEFT JOIN t_list_natural f ON f.id = d.id_naw_natural AND f.id_info = p.id_info AND f.id_year = p.id_year "
                 : "FROM t_plan_nawozovy_mineral_detail d JOIN t_plan_nawozovy p ON p.id = d.id_plan_nawozovy "
                   "LEFT JOIN t_list_mineral_nitr_fert f ON f.id = d.id_naw_mineral AND f.id_info = p.id_info "
                   "AND f.id_year = p.id_year ") +
        "LEFT JOIN t_culture c ON c.id = p.id_uprawa LEFT JOIN t_term t ON t.id = d.id_term "
        "WHERE p.id_info = ?1 AND p.id_year = ?2";
    auto st = db.prepare(sql);
    st.bindAll(fy.clientId, fy.yearId);
    std::vector<GroupApplicationRow> out;
    while (st.step()) {
        GroupApplicationRow r;
        r.id = st.getInt64(0);
        r.parcelId = st.getInt64(1);
        r.rolDz = st.getOptText(2).value_or("");
        r.nomDz = st.getOptText(3).value_or("");
        r.uprawa = st.getOptText(4).value_or("");
        r.powH = st.getOptDouble(5);
        r.plonT = st.getOptDouble(6);
        r.procSaldo = st.getOptDouble(7);
        r.naw = st.getOptText(8).value_or("");
        r.dataAdd = st.getOptText(9).value_or("");
        if (const auto t = st.getOptInt64(10))
            r.term = static_cast<int>(*t);
        r.nameTerm = st.getOptText(11).value_or("");
        r.colNaw = st.getOptDouble(12);
        if (r.colNaw) {
            // The pattern "%5.2f" with the Polish decimal comma, as every number the user sees.
            r.tnAll = util::figureText(r.powH.value_or(0) * *r.colNaw, 2, util::Grouping::None);
            if (r.tnAll.size() < 5)
                r.tnAll.insert(0, 5 - r.tnAll.size(), ' ');
        }
        r.nAll = st.getOptDouble(13);
        r.field6 = st.getOptDouble(14);
        r.field8 = st.getOptDouble(15);
        r.factDate = st.getOptInt64(16).value_or(0) == 1;
        r.fullDate = st.getOptInt64(17).value_or(0) == 1;
        out.push_back(std::move(r));
    }
    // rol_dz in Polish order (a parcel's rows together), then the term, then the date text.
    std::stable_sort(out.begin(), out.end(), [](const GroupApplicationRow& a, const GroupApplicationRow& b) {
        if (a.rolDz != b.rolDz)
            return polishLess(a.rolDz, b.rolDz);
        if (a.parcelId != b.parcelId)
            return a.parcelId < b.parcelId;
        if (a.term != b.term)
            return a.term.value_or(0) < b.term.value_or(0);
        if (a.dataAdd != b.dataAdd)
            return a.dataAdd < b.dataAdd;
        return a.id < b.id;
    });
    for (std::size_t i = 1; i < out.size(); ++i)
        out[i].firstOfParcel = out[i].parcelId != out[i - 1].parcelId;
    return out;
}

const std::vector<GroupListColumn>& groupApplicationColumns(ApplicationKind kind)
{
    static const std::vector<GroupListColumn> natural = {
        {"rol_dz", "Ozn. działki rolnej", true},
        {"nom_dz", "Numery dz. ewidencyjnych", true},
        {"uprawa", "Zasiew z listy rozporządzenia", true},
        {"pow_h", "Pow. (ha)", true},
        {"plon_t", "Plon rośliny (t/ha)", true},
        {"naw", "Planowany rodzaj nawozu"},
        {"data_add", "Data zast. nawozu (kolor zielony – rzeczywisty termin)"},
        {"name_term", "Termin naw."},
        {"col_naw", "Ilość w t/ha lub m3/ha"},
        {"Tn_all", "Ilość nawozu z. na działce w t lub m3"},
        {"N_all", "Dawka azotu ogółem ze wszystkich natur.", true},
        {"Field_8", "% pokrycia zap. ze wszystkich żródeł", true},
        {"chk_fact_data", "Rzecz. termin stosow. naw."},
        {"chk_full_data", "Wydr. pełną datę"},
    };
    static const std::vector<GroupListColumn> mineral = [] {
        auto c = natural;
        for (auto& col : c) {
            if (col.name == "col_naw")
                col.title = "Ilość w kg/ha";
            else if (col.name == "Tn_all")
                col.title = "Ilość nawozu z. na działce w kg";
            else if (col.name == "N_all")
                col.title = "Dawka azotu ogółem ze wszystkich min.";
        }
        return c;
    }();
    return kind == ApplicationKind::Natural ? natural : mineral;
}

GroupCellStyle groupApplicationCellStyle(const GroupApplicationRow& row, std::string_view column)
{
    GroupCellStyle s;
    if (row.parcelId % 2 == 0)
        s.background = kEvenParcelBackground;
    if ((column == "N_all" && row.nAll && *row.nAll > kNaturalNitrogenLimit) ||
        (column == "Field_8" && row.field8 && app::aboveCoverageLimit(*row.field8))) {
        s.bold = true;
        s.colour = kWarningColour;
    } else if (column == "data_add" && row.factDate) {
        s.colour = kFactDateColour;
    }
    return s;
}

std::vector<RemainingQuantity> remainingQuantities(store::Database& db, app::FarmYear fy, ApplicationKind kind)
{
    auto st = db.prepare(kind == ApplicationKind::Natural
                             ? "SELECT id, name, saldo, Proc_saldo FROM t_list_natural WHERE id_info = ?1 AND id_year = ?2"
                             : "SELECT id, Name, saldo, Proc_saldo FROM t_list_mineral_nitr_fert WHERE id_info = ?1 "
                               "AND id_year = ?2");
    st.bindAll(fy.clientId, fy.yearId);
    std::vector<RemainingQuantity> out;
    while (st.step())
        out.push_back({st.getInt64(0), st.getOptText(1).value_or(""), st.getOptDouble(2), st.getOptDouble(3)});
    std::stable_sort(out.begin(), out.end(),
                     [](const RemainingQuantity& a, const RemainingQuantity& b) { return polishLess(a.name, b.name); });
    return out;
}

GroupCellStyle remainingCellStyle(const RemainingQuantity& row, std::string_view column)
{
    GroupCellStyle s;
    if (column == "saldo" && row.saldo && *row.saldo < 0) {
        s.bold = true;
        s.colour = kWarningColour;
    } else if (column == "Proc_saldo") {
        s.bold = true;
        const bool good = row.procSaldo && app::balanceInGoodBand(*row.procSaldo);
        s.colour = good ? kGoodColour : kWarningColour;
    }
    return s;
}

} // namespace zentrix::plan

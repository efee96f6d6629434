#include "plan/parcels.h"

#include "plan/balances.h"
#include "plan/plan_messages.h"
#include "plan/plan_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

namespace zentrix::plan {

namespace {

using F = ParcelField;
using LV = ParcelLookupValue;

// The looked-up names, in the order of ParcelLookupValue.
constexpr const char* kLookupSelect =
    ", c.uprawa, tp.name, sc.name, zp.name, zk.name, zm.name, rtrim(ta.name, '`'), qn.name, "
    " (SELECT n.name FROM t_list_natural n WHERE n.id = p.id_ob_przed AND n.id_info = p.id_info "
    "   AND n.id_year = p.id_year ORDER BY n.id_1 LIMIT 1) "
    "FROM t_plan_nawozovy p "
    "LEFT JOIN t_culture c ON c.id = p.id_uprawa "
    "LEFT JOIN t_type_plant tp ON tp.id = p.id_type_plant "
    "LEFT JOIN t_soil_category sc ON sc.id = p.id_kat_gleby "
    "LEFT JOIN t_content_comp zp ON zp.id = p.id_z_P2O5 "
    "LEFT JOIN t_content_comp zk ON zk.id = p.id_z_K2O "
    "LEFT JOIN t_content_comp zm ON zm.id = p.id_z_Mg "
    "LEFT JOIN t_type_acidity ta ON ta.id = p.id_z_pH "
    "LEFT JOIN t_quantity_n_after_legumes qn ON qn.id = p.id_rod_przed ";

std::string recordSelect()
{
    std::string sql = "SELECT p.id";
    for (const auto& f : parcelFields())
        sql += ", p." + std::string(f.column);
    return sql + kLookupSelect;
}

ParcelRecord readRecord(const store::Statement& st)
{
    ParcelRecord r;
    r.id = st.getInt64(0);
    const auto& fields = parcelFields();
    int col = 1;
    for (std::size_t i = 0; i < fields.size(); ++i, ++col) {
        if (fields[i].kind == ParcelFieldKind::Text)
            r.texts[i] = st.getOptText(col);
        else
            r.numbers[i] = st.getOptDouble(col);
    }
    for (std::size_t i = 0; i < kParcelLookupCount; ++i, ++col)
        r.lookups[i] = st.getOptText(col);
    return r;
}

// The lookup value a name of a grid column stands for.
std::optional<LV> lookupByName(std::string_view name)
{
    static const std::pair<std::string_view, LV> kNames[] = {
        {"uprawa", LV::Uprawa},     {"type_plant", LV::TypePlant}, {"rodz_rosliny", LV::TypePlant},
        {"kat_gleby", LV::KatGleby}, {"Zaw_P2O5", LV::ZawP2O5},    {"Zaw_K2O", LV::ZawK2O},
        {"Zaw_Mg", LV::ZawMg},       {"Kwas_pH", LV::KwasPH},       {"rod_przed", LV::RodPrzed},
        {"ob_przed", LV::ObPrzed},
    };
    for (const auto& [n, v] : kNames)
        if (n == name)
            return v;
    return std::nullopt;
}

std::optional<F> fieldOfColumn(std::string_view name)
{
    for (const auto& f : parcelFields())
        if (f.column == name)
            return f.field;
    return std::nullopt;
}

bool lessValue(const CellValue& a, const CellValue& b)
{
    if (a.isNumber) {
        if (!a.number || !b.number)
            return !a.number && b.number;
        return *a.number < *b.number;
    }
    if (!a.text || !b.text)
        return !a.text && b.text;
    return polishLess(*a.text, *b.text);
}

std::string_view sortColumnName(ParcelSort s)
{
    switch (s) {
    case ParcelSort::RolDz: return "rol_dz";
    case ParcelSort::NomDz: return "nom_dz";
    case ParcelSort::PowHReal: return "pow_h_real";
    case ParcelSort::PowH: return "pow_h";
    case ParcelSort::UprawaFile: return "uprawa_file";
    case ParcelSort::Uprawa: return "uprawa";
    case ParcelSort::None: break;
    }
    return {};
}

GridColumn col(std::string_view name, std::string_view title, CellFormat format = CellFormat::Text)
{
    GridColumn c;
    c.name = name;
    c.title = title;
    c.format = format;
    return c;
}
GridColumn sum(GridColumn c)
{
    c.footerSum = true;
    return c;
}
GridColumn hidden(GridColumn c)
{
    c.visible = false;
    return c;
}
GridColumn right(GridColumn c, bool space = false)
{
    c.alignRight = true;
    c.leadingSpace = space;
    return c;
}
GridColumn labelled(F f, CellFormat format = CellFormat::TwoDecimals)
{
    return col(parcelColumn(f), parcelLabel(f), format);
}

constexpr auto D2 = CellFormat::TwoDecimals;
constexpr auto P2 = CellFormat::TwoDecimalsPercent;

} // namespace

std::vector<ParcelRecord> loadParcels(store::Database& db, app::FarmYear farmYear, ParcelOrder order)
{
    auto st = db.prepare(recordSelect() + "WHERE p.id_info = ?1 AND p.id_year = ?2 ORDER BY p.id");
    st.bindAll(farmYear.clientId, farmYear.yearId);
    std::vector<ParcelRecord> rows;
    while (st.step())
        rows.push_back(readRecord(st));
    const auto name = sortColumnName(order.column);
    if (!name.empty()) {
        std::stable_sort(rows.begin(), rows.end(), [&](const ParcelRecord& a, const ParcelRecord& b) {
            const auto va = parcelCellValue(a, name), vb = parcelCellValue(b, name);
            return order.descending ? lessValue(vb, va) : lessValue(va, vb);
        });
    }
    return rows;
}

std::optional<ParcelRecord> loadParcelRecord(store::Database& db, std::int64_t id)
{
    auto st = db.prepare(recordSelect() + "WHERE p.id = ?1");
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    return readRecord(st);
}

const std::vector<GridColumn>& planGridColumns()
{
    static const std::vector<GridColumn> columns = {
        right(col("rol_dz", "Ozn. działki rolnej")),
        col("nom_dz", "Num. dz. ewidencyjnych"),
        sum(col("pow_h_real", "Pow. działki rolnej (ha)", D2)),
        sum(col("pow_h", "Pow., na której zastosowano nawóz", D2)),
        col("uprawa_file", parcelLabel(F::UprawaFile)),
        col("uprawa", parcelLabel(F::IdUprawa)),
        labelled(F::PlonT),
        col("type_plant", parcelLabel(F::IdTypePlant)),
        col("Zaw_K2O", parcelLabel(F::IdZK2O)),
        col("Zaw_P2O5", parcelLabel(F::IdZP2O5)),
        col("Zaw_Mg", "Informacje o glebie|Zawartość MgO"),
        col("Kwas_pH", parcelLabel(F::IdZPH)),
        col("kat_gleby", parcelLabel(F::IdKatGleby)),
        col("rod_przed", parcelLabel(F::IdRodPrzed)),
        col("ob_przed", parcelLabel(F::IdObPrzed)),
        sum(labelled(F::ColTnPrzed)),
        // The parcel's nitrogen requirement, maximum and allowed dose, as the register's panel
        // shows them ("brak danych" where they could not be computed).
        labelled(F::Field2),
        labelled(F::Field3),
        labelled(F::Field6),
        hidden(col("il_naw_mineral", "Razem dawka z nawoz. mineralych w kg N/ha ", D2)),
        hidden(labelled(F::IlNawMin)),
        hidden(labelled(F::Field1)),
        hidden(labelled(F::Field4)),
        hidden(labelled(F::Field5)),
        hidden(labelled(F::Field7)),
        hidden(labelled(F::NBilans)),
        hidden(labelled(F::P2O5T)),
        hidden(labelled(F::K2OT)),
        hidden(labelled(F::MgOT)),
        hidden(labelled(F::CaOT)),
        hidden(labelled(F::PobraniePlonKg)),
        hidden(labelled(F::ZapNPokr)),
        hidden(labelled(F::DawkaNawMin)),
        hidden(labelled(F::AllNawDoz)),
    };
    return columns;
}

const std::vector<GridColumn>& registerGridColumns()
{
    static const std::vector<GridColumn> columns = {
        right(col("rol_dz", "Ozn. działki rolnej"), true),
        col("nom_dz", parcelLabel(F::NomDz)),
        labelled(F::PowH),
        col("uprawa", parcelLabel(F::IdUprawa)),
        labelled(F::PlonT),
        col("rod_przed", parcelLabel(F::IdRodPrzed)),
        col("ob_przed", parcelLabel(F::IdObPrzed)),
        labelled(F::ColTnPrzed),
        col("Daw_nn_N_all", "Dawka azotu ogółem ze WSZYSTKICH nawozów naturalnych (max.170 kgN/ha)  ", D2),
        col("Daw_nm_N_all", "Dawka azotu z nawozów mineralnych na 1 hektar", D2),
        col("Field_8", "% pokrycia zapotrze- bowania", P2),
        hidden(col("kat_gleby", parcelLabel(F::IdKatGleby))),
        hidden(labelled(F::Field1)),
        hidden(labelled(F::Field2)),
        hidden(labelled(F::Field3)),
        hidden(labelled(F::Field4)),
        hidden(labelled(F::Field5)),
        hidden(labelled(F::Field6)),
        hidden(labelled(F::Field7)),
        hidden(labelled(F::P2O5T)),
        hidden(labelled(F::K2OT)),
        hidden(labelled(F::MgOT)),
        hidden(labelled(F::CaOT)),
        hidden(labelled(F::RnPP2O5, P2)),
        hidden(labelled(F::RnPK2O, P2)),
        hidden(labelled(F::RnPMg, P2)),
        hidden(labelled(F::RnPCaO, P2)),
    };
    return columns;
}

namespace {

// The requirement a coverage percentage is computed from.
std::optional<ParcelField> coverageRequirement(ParcelField field)
{
    switch (field) {
    case ParcelField::RnPP2O5: return ParcelField::P2O5T;
    case ParcelField::RnPK2O: return ParcelField::K2OT;
    case ParcelField::RnPMg: return ParcelField::MgOT;
    case ParcelField::RnPCaO: return ParcelField::CaOT;
    default: return std::nullopt;
    }
}

} // namespace

CellValue parcelCellValue(const ParcelRecord& record, std::string_view name)
{
    CellValue v;
    if (const auto lv = lookupByName(name)) {
        v.text = record.lookup(*lv);
        return v;
    }
    const auto f = fieldOfColumn(name);
    if (!f)
        return v;
    if (parcelFieldInfo(*f).kind == ParcelFieldKind::Text) {
        v.text = record.text(*f);
    } else {
        v.isNumber = true;
        v.number = record.number(*f);
        // A coverage whose requirement could not be computed is not known either: the stored
        // figure is the last one computed (0 on a new parcel), not a result for today's data.
        if (const auto requirement = coverageRequirement(*f); requirement && !record.number(*requirement))
            v.number.reset();
    }
    return v;
}

std::string parcelCellText(const ParcelRecord& record, const GridColumn& column)
{
    const auto v = parcelCellValue(record, column.name);
    std::string text;
    if (!v.isNumber) {
        text = v.text.value_or("");
    } else if (!v.number) {
        const auto f = fieldOfColumn(column.name);
        if (f && isResultField(*f))
            text = std::string(kNoDataText);
    } else if (const auto f = fieldOfColumn(column.name); f && coverageWithoutRequirementText(record, *f)) {
        text = *coverageWithoutRequirementText(record, *f);
    } else {
        switch (column.format) {
        case CellFormat::TwoDecimals: text = polishTwoDecimals(*v.number); break;
        case CellFormat::TwoDecimalsPercent: text = polishTwoDecimals(*v.number) + "%"; break;
        case CellFormat::Number:
        case CellFormat::Text: text = polishNumber(*v.number); break;
        }
    }
    if (column.leadingSpace && !text.empty())
        text = " " + text;
    return text;
}

double footerSum(const std::vector<ParcelRecord>& rows, std::string_view name)
{
    double total = 0;
    for (const auto& r : rows)
        total += parcelCellValue(r, name).number.value_or(0.0);
    return total;
}

bool requirementAboveMaximum(const ParcelRecord& record)
{
    const auto requirement = record.number(F::Field2);
    const auto maximum = record.number(F::Field3);
    return requirement && maximum && *requirement > *maximum;
}

std::string requirementAboveMaximumText(const ParcelRecord& record)
{
    if (!requirementAboveMaximum(record))
        return {};
    std::string text = "Zapotrzebowanie na azot " + polishTwoDecimals(*record.number(F::Field2)) +
                       " kg N/ha przekracza dawkę maksymalną " + polishTwoDecimals(*record.number(F::Field3)) +
                       " kg N/ha";
    if (const auto share = record.number(F::Field4))
        text += " (" + polishTwoDecimals(*share) + " %)";
    return text + ": sprawdź planowany plon.";
}

std::optional<std::string> coverageWithoutRequirementText(const ParcelRecord& record, ParcelField coverage)
{
    for (const auto& [c, r] : {std::pair{F::RnPP2O5, F::P2O5T}, std::pair{F::RnPK2O, F::K2OT},
                               std::pair{F::RnPMg, F::MgOT}, std::pair{F::RnPCaO, F::CaOT}}) {
        if (c != coverage)
            continue;
        const auto requirement = record.number(r);
        const auto value = record.number(c);
        if (!requirement || *requirement != 0 || !value || *value <= 0)
            return std::nullopt;
        // Against a requirement of 0 the stored coverage is what was brought × 100.
        return "brak potrzeb, zastosowano " + polishTwoDecimals(*value / 100) + " kg/ha";
    }
    return std::nullopt;
}

CellStyle planCellStyle(const ParcelRecord& record, std::string_view column)
{
    if (column == "plon_t" || column == "Field_2" || column == "Field_4" || column == "Field_6")
        return requirementAboveMaximum(record) ? kWarningStyle : CellStyle{};
    return {};
}

CellStyle registerCellStyle(const ParcelRecord& record, std::string_view column)
{
    auto above = [](std::optional<double> v, double limit) { return v && *v > limit; };
    if (const auto s = planCellStyle(record, column); s != CellStyle{})
        return s;
    if (column == "Daw_nn_N_all")
        return above(record.number(F::DawNnNAll), kNaturalNitrogenLimit) ? kWarningStyle : CellStyle{};
    if (column == "Field_8")
        return above(record.number(F::Field8), app::kCoverageLimitPercent) ? kWarningStyle : CellStyle{};
    if (column == "uprawa") {
        const auto f6 = record.number(F::Field6);
        return above(record.number(F::Field8), app::kCoverageLimitPercent) && f6 && *f6 == 0 ? kWarningStyle : CellStyle{};
    }
    for (auto f : {F::RnPP2O5, F::RnPK2O, F::RnPMg, F::RnPCaO})
        if (column == parcelColumn(f))
            return above(record.number(f), app::kCoverageLimitPercent) ? kWarningStyle : CellStyle{};
    return {};
}

// ---- Farm-level nitrogen ------------------------------------------------------------------------

FarmNaturalNitrogen farmNaturalNitrogen(store::Database& db, app::FarmYear farmYear)
{
    FarmNaturalNitrogen out;
    out.areaHa = db.scalar<double>("SELECT coalesce(sum(pow_h), 0) FROM t_plan_nawozovy "
                                   "WHERE id_info = ?1 AND id_year = ?2",
                                   farmYear.clientId, farmYear.yearId)
                     .value_or(0.0);
    auto st = db.prepare(
        "SELECT d.id, d.col_naw_natur_tn, p.pow_h, "
        " (SELECT n.col_Azot_tn FROM t_list_natural n WHERE n.id = d.id_naw_natural AND n.id_info = p.id_info "
        "   AND n.id_year = p.id_year ORDER BY n.id_1 LIMIT 1), "
        " EXISTS (SELECT 1 FROM t_list_natural n WHERE n.id = d.id_naw_natural AND n.id_info = p.id_info "
        "   AND n.id_year = p.id_year), "
        " (SELECT n.name FROM t_list_natural n WHERE n.id = d.id_naw_natural AND n.id_info = p.id_info "
        "   AND n.id_year = p.id_year ORDER BY n.id_1 LIMIT 1) "
        "FROM t_plan_nawozovy_natural_detail d JOIN t_plan_nawozovy p ON p.id = d.id_plan_nawozovy "
        "WHERE p.id_info = ?1 AND p.id_year = ?2 ORDER BY d.id");
    st.bindAll(farmYear.clientId, farmYear.yearId);
    while (st.step()) {
        const auto dose = st.getOptDouble(1).value_or(0.0);
        const auto area = st.getOptDouble(2).value_or(0.0);
        const auto content = st.getOptDouble(3);
        const bool found = st.getInt64(4) != 0;
        if (!found || dose == 0.0 || area == 0.0)
            continue; // a fertilizer not in the list adds nothing, as in the parcel's own figures
        if (!content) {
            out.uncountedApplications.push_back(st.getInt64(0));
            const std::string name = st.getOptText(5).value_or("");
            if (std::find(out.uncountedFertilizers.begin(), out.uncountedFertilizers.end(), name) ==
                out.uncountedFertilizers.end())
                out.uncountedFertilizers.push_back(name);
            continue;
        }
        out.nitrogenKg += dose * *content * area;
    }
    if (out.areaHa > 0)
        out.kgPerHa = out.nitrogenKg / out.areaHa;
    return out;
}

std::string farmNaturalNitrogenLine(const FarmNaturalNitrogen& figure)
{
    if (!figure.kgPerHa || !figure.uncountedApplications.empty()) {
        std::string line = "Średnia dawka N z nawozów naturalnych w gospodarstwie: " + std::string(kNoDataText) +
                           " (limit 170)";
        if (!figure.uncountedFertilizers.empty()) {
            line += " – brak zawartości azotu:";
            for (std::size_t i = 0; i < figure.uncountedFertilizers.size(); ++i)
                line += (i ? ", " : " ") + figure.uncountedFertilizers[i];
        }
        return line;
    }
    return farmNaturalNitrogenText(*figure.kgPerHa);
}

// ---- Commands -------------------------------------------------------------------------------

namespace {

void deleteParcelRows(store::Database& db, std::int64_t parcelId)
{
    db.exec("DELETE FROM t_plan_nawozovy WHERE id = ?1", parcelId);
    db.exec("DELETE FROM t_plan_nawozovy_mineral_detail WHERE id_plan_nawozovy = ?1", parcelId);
    db.exec("DELETE FROM t_plan_nawozovy_natural_detail WHERE id_plan_nawozovy = ?1", parcelId);
}

} // namespace

BalanceRun recalcAllBalances(store::Database& db, app::FarmYear farmYear)
{
    BalanceRun run;
    std::vector<std::int64_t> natural, mineral;
    {
        auto st = db.prepare("SELECT DISTINCT id FROM t_list_natural WHERE id_info = ?1 AND id_year = ?2 ORDER BY id");
        st.bindAll(farmYear.clientId, farmYear.yearId);
        while (st.step())
            natural.push_back(st.getInt64(0));
    }
    {
        auto st = db.prepare("SELECT id FROM t_list_mineral_nitr_fert WHERE id_info = ?1 AND id_year = ?2 ORDER BY id");
        st.bindAll(farmYear.clientId, farmYear.yearId);
        while (st.step())
            mineral.push_back(st.getInt64(0));
    }
    for (auto id : natural) {
        recalcNn(db, farmYear, id);
        ++run.natural;
    }
    for (auto id : mineral) {
        recalcNm(db, farmYear, id);
        ++run.mineral;
    }
    return run;
}

bool deleteParcel(store::Database& db, app::FarmYear farmYear, std::int64_t parcelId, bool confirmed)
{
    bool deleted = false;
    if (confirmed) {
        const auto owner = db.scalar<std::int64_t>(
            "SELECT count(*) FROM t_plan_nawozovy WHERE id = ?1 AND id_info = ?2 AND id_year = ?3", parcelId,
            farmYear.clientId, farmYear.yearId);
        if (owner.value_or(0) == 0)
            throw unknownParcelError(parcelId);
        store::Savepoint unit(db, "delete_parcel");
        deleteParcelRows(db, parcelId);
        unit.commit();
        deleted = true;
    }
    recalcAllBalances(db, farmYear);
    return deleted;
}

int deleteAllParcels(store::Database& db, app::FarmYear farmYear)
{
    std::vector<std::int64_t> ids;
    {
        auto st = db.prepare("SELECT id FROM t_plan_nawozovy WHERE id_info = ?1 AND id_year = ?2 ORDER BY id");
        st.bindAll(farmYear.clientId, farmYear.yearId);
        while (st.step())
            ids.push_back(st.getInt64(0));
    }
    int deleted = 0;
    std::exception_ptr failure;
    try {
        for (auto id : ids) {
            store::Savepoint unit(db, "delete_parcel");
            deleteParcelRows(db, id);
            unit.commit();
            ++deleted;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    recalcAllBalances(db, farmYear);
    if (failure)
        std::rethrow_exception(failure);
    return deleted;
}

CopyResult copyParcelsFromPreviousYear(store::Database& db, app::FarmYear farmYear)
{
    CopyResult result;
    const auto existing = db.scalar<std::int64_t>(
        "SELECT count(*) FROM t_plan_nawozovy WHERE id_info = ?1 AND id_year = ?2", farmYear.clientId,
        farmYear.yearId);
    if (existing.value_or(0) > 0) {
        result.outcome = CopyOutcome::Refused;
        return result;
    }
    const auto yearText = db.scalar<std::string>("SELECT year FROM t_year WHERE id = ?1", farmYear.yearId);
    int year = 0;
    if (!yearText || std::from_chars(yearText->data(), yearText->data() + yearText->size(), year).ec != std::errc()) {
        result.outcome = CopyOutcome::NoPreviousYear;
        return result;
    }
    const auto previous =
        db.scalar<std::int64_t>("SELECT id FROM t_year WHERE year = ?1 ORDER BY id LIMIT 1", std::to_string(year - 1));
    if (!previous) {
        result.outcome = CopyOutcome::NoPreviousYear;
        return result;
    }
    store::Savepoint unit(db, "copy_parcels");
    result.parcels = db.exec(
        "INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, nom_dz, pow_h, pow_h_real, id_kat_gleby, "
        " id_type_plant, id_z_P2O5, id_z_K2O, id_z_Mg, id_z_pH, id_uprawa, plon_t, uprawa_file) "
        "SELECT ?1, ?2, rol_dz, nom_dz, pow_h, pow_h_real, id_kat_gleby, id_type_plant, id_z_P2O5, id_z_K2O, "
        " id_z_Mg, id_z_pH, id_uprawa, plon_t, uprawa_file FROM t_plan_nawozovy "
        "WHERE id_info = ?1 AND id_year = ?3 ORDER BY id",
        farmYear.clientId, farmYear.yearId, *previous);
    unit.commit();
    return result;
}

std::vector<SowingGroup> sowingSummary(store::Database& db, app::FarmYear farmYear)
{
    auto st = db.prepare("SELECT c.uprawa, coalesce(sum(p.pow_h), 0) FROM t_plan_nawozovy p "
                         "LEFT JOIN t_culture c ON c.id = p.id_uprawa "
                         "WHERE p.id_info = ?1 AND p.id_year = ?2 GROUP BY c.uprawa");
    st.bindAll(farmYear.clientId, farmYear.yearId);
    std::vector<std::pair<std::optional<std::string>, double>> raw;
    while (st.step())
        raw.emplace_back(st.getOptText(0), st.getDouble(1));
    // An empty crop name counts as no crop.
    std::map<std::string, double> named;
    std::optional<double> unplaced;
    for (const auto& [name, area] : raw) {
        if (!name || name->empty())
            unplaced = unplaced.value_or(0.0) + area;
        else
            named[*name] += area;
    }
    std::vector<SowingGroup> out;
    if (unplaced)
        out.push_back({std::string(kUnplacedCropText), *unplaced});
    std::vector<SowingGroup> rest;
    for (const auto& [name, area] : named)
        rest.push_back({name, area});
    std::stable_sort(rest.begin(), rest.end(),
                     [](const SowingGroup& a, const SowingGroup& b) { return polishLess(a.crop, b.crop); });
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::string sowingSummaryText(const std::vector<SowingGroup>& groups)
{
    std::string text;
    for (const auto& g : groups)
        text += g.crop + " - " + polishNumber(g.area) + " (ha)\n\r";
    return text;
}

std::vector<Choice> parcelChoices(store::Database& db, app::FarmYear farmYear, ParcelLookup list, bool manureOnly)
{
    std::string sql;
    bool byPolishName = false;
    switch (list) {
    case ParcelLookup::Culture:
        sql = "SELECT id, uprawa FROM t_culture ORDER BY id";
        byPolishName = true;
        break;
    case ParcelLookup::TypePlant: sql = "SELECT id, name FROM t_type_plant ORDER BY id"; break;
    case ParcelLookup::SoilCategory: sql = "SELECT id, name FROM t_soil_category ORDER BY id"; break;
    // A stray back-quote that an old upgrade left in a class name is not shown.
    case ParcelLookup::Acidity: sql = "SELECT id, rtrim(name, '`') FROM t_type_acidity ORDER BY id"; break;
    case ParcelLookup::ContentClass: sql = "SELECT id, name FROM t_content_comp ORDER BY id"; break;
    case ParcelLookup::PreviousCrop: sql = "SELECT id, name FROM t_quantity_n_after_legumes ORDER BY id"; break;
    case ParcelLookup::FarmNatural:
        sql = std::string("SELECT id, name FROM t_list_natural WHERE id_info = ?1 AND id_year = ?2 ") +
              (manureOnly ? "AND id_group_ob_przed = 3 " : "") + "ORDER BY id_year, id_info, id_natural_fert, id_1";
        break;
    case ParcelLookup::None: return {};
    }
    auto st = db.prepare(sql);
    if (list == ParcelLookup::FarmNatural)
        st.bindAll(farmYear.clientId, farmYear.yearId);
    std::vector<Choice> out;
    while (st.step())
        out.push_back({st.getInt64(0), st.getOptText(1).value_or("")});
    if (byPolishName)
        std::stable_sort(out.begin(), out.end(), [](const Choice& a, const Choice& b) { return polishLess(a.text, b.text); });
    return out;
}

} // namespace zentrix::plan

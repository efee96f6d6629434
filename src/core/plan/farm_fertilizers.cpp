#include "plan/farm_fertilizers.h"

#include "util/text.h"
#include "app/limits.h"

#include "plan/balances.h"
#include "plan/plan_messages.h"
#include "plan/plan_text.h"
#include "util/dates.h"
#include "util/rounding.h"
#include "util/text.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace zentrix::plan {

namespace {

using K = FertFieldKind;

const FertFieldInfo* findField(const std::vector<FertFieldInfo>& fields, std::string_view column)
{
    for (const auto& f : fields)
        if (f.column.size() == column.size() &&
            std::equal(f.column.begin(), f.column.end(), column.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return &f;
    return nullptr;
}

std::string editableList(const std::vector<FertFieldInfo>& fields)
{
    std::string out;
    for (const auto& f : fields)
        if (f.editable) {
            if (!out.empty())
                out += ", ";
            out += f.column;
        }
    return out;
}

std::optional<double> parseAmount(const FertFieldInfo& f, std::string_view text)
{
    bool ok = true;
    const auto v = parseTypedNumber(text, ok);
    if (!ok)
        throw notANumberError(f.column, f.label, text);
    if (v && *v < 0)
        throw negativeError(f.column, f.label, text);
    // A content cannot exceed the whole: 100 kg in 100 kg, 1 000 kg in a tonne.
    const double max = f.unit == "kg/100kg" ? app::kMaxPercent : f.unit == "kg/t" || f.unit == "kgN/t" ? 1000.0 : 0.0;
    if (v && max > 0 && *v > max)
        throw outOfRangeError(f.column, f.label, text, max);
    return v;
}

std::optional<std::int64_t> parseKey(const FertFieldInfo& f, std::string_view text)
{
    bool ok = true;
    const auto v = parseTypedNumber(text, ok);
    if (!ok)
        throw notANumberError(f.column, f.label, text);
    if (!v)
        return std::nullopt;
    if (static_cast<double>(static_cast<std::int64_t>(*v)) != *v)
        throw notAWholeNumberError(f.column, f.label, text);
    return static_cast<std::int64_t>(*v);
}

// A text typed into one field: tabs become spaces, any other control character is refused, as in
// every other field of the program.
std::string fieldText(const FertFieldInfo& f, std::string_view text)
{
    std::string value(text);
    if (auto message = util::cleanFieldText(value, f.label))
        throw PlanError(PlanError::Kind::Refused, *message, std::string(f.column));
    return value;
}

std::optional<std::string> optionalText(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    return std::string(text);
}

} // namespace

const std::vector<FertFieldInfo>& mineralFertilizerFields()
{
    static const std::vector<FertFieldInfo> fields = {
        {"Name", "Nazwa mineralnego nawozu", "", K::Text, true},
        {"N", "Poziom azotu (kg N/100kg)", "kg/100kg", K::Real, true},
        {"P2O5", "Poziom fosforu (kg P2O5/100kg)", "kg/100kg", K::Real, true},
        {"K20", "Poziom potasu (kg K2O/100kg)", "kg/100kg", K::Real, true},
        {"Mg", "Poziom magnezu (kg Mg/100kg)", "kg/100kg", K::Real, true},
        {"CaO", "Poziom wapna (kg CaO/100kg)", "kg/100kg", K::Real, true},
        {"col", "Ilość nawozu mineralnego (kg)", "kg", K::Real, true},
        {"price", "Cena", "", K::Real, true},
        {"data_buy", "Data zakupu", "", K::Date, true},
        {"saller_name", "Sprzedawca", "", K::Text, true},
        {"Comments", "Uwagi", "", K::Text, true},
        {"col_inv", "Poprzednio używany (kg)", "kg", K::Real, false},
        {"saldo", "Resztki nawozu (kg)", "kg", K::Real, false},
        {"Proc_saldo", "% wykorzystania", "%", K::Real, false},
    };
    return fields;
}

const std::vector<FertFieldInfo>& naturalFertilizerFields()
{
    static const std::vector<FertFieldInfo> fields = {
        {"name", "Wybrać nawóz z listy", "", K::Text, true},
        {"col_natural", "Ilość t", "t", K::Real, true},
        {"col_Azot_tn", "Zawartość kgN/t", "kgN/t", K::Real, true},
        {"col_K2O", "Zawartość K2O", "kg/t", K::Real, true},
        {"col_Mg", "Zawartość Mg", "kg/t", K::Real, true},
        {"col_P2O5", "Zawartość P2O5", "kg/t", K::Real, true},
        {"col_CaO", "Zawartość CaO", "kg/t", K::Real, true},
        {"chk_zakup", "Zakupione", "", K::Flag, true},
        {"id_group_ob_przed", "Stan i rok stosowania", "", K::Key, true},
        {"id_type", "Stałe / płynne", "", K::Key, true},
        {"id_natural_fert", "Rodzaje nawozów i odpadów organicznych", "", K::Key, true},
        {"id_term", "Źródła nawozów", "", K::Key, true},
        {"J", "Jesień", "", K::Real, false},
        {"W", "Wiosna", "", K::Real, false},
        {"col_azot", "Azot (kg)", "kg", K::Real, false},
        {"col_inv", "Poprzednio używany (t lub m3)", "t", K::Real, false},
        {"col_p", "Sprzedaży (t lub m3)", "t", K::Real, false},
        {"saldo", "Resztki nawozu (t lub m3)", "t", K::Real, false},
        {"Proc_saldo", "% wykorzystania", "%", K::Real, false},
    };
    return fields;
}

// ---- Mineral fertilizers ---------------------------------------------------------------------

namespace {

constexpr const char* kMineralSelect = "SELECT id, Name, N, P2O5, K20, Mg, CaO, col, price, col_inv, saldo, Proc_saldo, "
                                       "data_buy, saller_name, Comments FROM t_list_mineral_nitr_fert ";

MineralFertilizerRecord readMineral(const store::Statement& st)
{
    MineralFertilizerRecord r;
    r.id = st.getInt64(0);
    r.name = st.getOptText(1).value_or("");
    r.n = st.getOptDouble(2);
    r.p2o5 = st.getOptDouble(3);
    r.k20 = st.getOptDouble(4);
    r.mg = st.getOptDouble(5);
    r.cao = st.getOptDouble(6);
    r.col = st.getOptDouble(7);
    r.price = st.getOptDouble(8);
    r.colInv = st.getOptDouble(9);
    r.saldo = st.getOptDouble(10);
    r.procSaldo = st.getOptDouble(11);
    r.dataBuy = st.getOptText(12).value_or("");
    r.sallerName = st.getOptText(13).value_or("");
    r.comments = st.getOptText(14).value_or("");
    return r;
}

void requireClient(store::Database& db, const app::FarmYear& fy)
{
    if (db.scalar<std::int64_t>("SELECT count(*) FROM t_info WHERE id = ?1", fy.clientId).value_or(0) == 0)
        throw unknownClientError(fy.clientId);
}

} // namespace

std::vector<MineralFertilizerRecord> loadMineralFertilizers(store::Database& db, app::FarmYear farmYear)
{
    auto st = db.prepare(std::string(kMineralSelect) + "WHERE id_info = ?1 AND id_year = ?2 ORDER BY id");
    st.bindAll(farmYear.clientId, farmYear.yearId);
    std::vector<MineralFertilizerRecord> out;
    while (st.step())
        out.push_back(readMineral(st));
    return out;
}

const std::vector<FertilizerGridColumn>& mineralGridColumns()
{
    static const std::vector<FertilizerGridColumn> columns = {
        {"Name", "Nazwa nawozu"},
        {"N", "Poziom|azotu (kg N/100kg)"},
        {"P2O5", "Poziom|fosforu (kg/100kg)"},
        {"K20", "Poziom|potasu (kg/100kg)"},
        {"Mg", "Poziom|magnezu (kg/100kg)"},
        {"CaO", "Poziom|wapna (kg/100kg)"},
        {"col", "Ilość nawozu mineralnego (kg)"},
        {"col_inv", "Poprzednio używany (kg)"},
        {"Proc_saldo", "% wykorzy- stania", true, true},
        {"saldo", "Resztki nawozu (kg)"},
        {"Proc_saldo", "% wykorzystania", false, true},
        {"price", "Cena", false},
        {"data_buy", "Data zakupu", false},
        {"saller_name", "Sprzedawca", false},
    };
    return columns;
}

BalanceStyle balanceStyle(std::optional<double> saldo, std::optional<double> procSaldo)
{
    const double proc = procSaldo.value_or(0.0);
    return {saldo && *saldo < 0, app::balanceInGoodBand(proc)};
}

std::vector<MineralCatalogueEntry> mineralCatalogue(store::Database& db)
{
    auto st = db.prepare("SELECT id, Name, N, P2O5, K20, Mg, CaO FROM t_list_mineral_sprav ORDER BY id");
    std::vector<MineralCatalogueEntry> out;
    while (st.step())
        out.push_back({st.getInt64(0), st.getOptText(1).value_or(""), st.getOptDouble(2), st.getOptDouble(3),
                       st.getOptDouble(4), st.getOptDouble(5), st.getOptDouble(6)});
    std::stable_sort(out.begin(), out.end(),
                     [](const MineralCatalogueEntry& a, const MineralCatalogueEntry& b) { return polishLess(a.name, b.name); });
    return out;
}

std::optional<MineralCatalogueEntry> mineralCatalogueEntry(store::Database& db, std::string_view exactName)
{
    auto st = db.prepare("SELECT id, Name, N, P2O5, K20, Mg, CaO FROM t_list_mineral_sprav WHERE Name = ?1 "
                         "ORDER BY id LIMIT 1");
    st.bind(1, exactName);
    if (!st.step())
        return std::nullopt;
    return MineralCatalogueEntry{st.getInt64(0), st.getOptText(1).value_or(""), st.getOptDouble(2), st.getOptDouble(3),
                                 st.getOptDouble(4), st.getOptDouble(5), st.getOptDouble(6)};
}

MineralFertilizerRow MineralFertilizerRow::create(store::Database& db, const app::FarmYear& farmYear)
{
    requireClient(db, farmYear);
    return MineralFertilizerRow(db, farmYear);
}

MineralFertilizerRow MineralFertilizerRow::load(store::Database& db, const app::FarmYear& farmYear, std::int64_t id)
{
    auto st = db.prepare(std::string(kMineralSelect) + "WHERE id = ?1 AND id_info = ?2 AND id_year = ?3");
    st.bindAll(id, farmYear.clientId, farmYear.yearId);
    if (!st.step())
        throw unknownFertilizerError(id);
    MineralFertilizerRow row(db, farmYear);
    row.id_ = id;
    row.values_ = readMineral(st);
    return row;
}

void MineralFertilizerRow::set(std::string_view column, std::string_view text)
{
    const auto* f = findField(mineralFertilizerFields(), column);
    if (!f)
        throw unknownFieldError(column, editableList(mineralFertilizerFields()));
    if (!f->editable)
        throw readOnlyFieldError(f->column, f->label);
    std::string cleaned;
    if (f->kind == K::Text) {
        cleaned = fieldText(*f, text);
        text = cleaned;
    }
    auto& v = values_;
    const std::string_view c = f->column;
    if (c == "Name") {
        const std::string name(text);
        if (name == v.name)
            return;
        v.name = name;
        if (name.empty()) {
            v.n = v.p2o5 = v.k20 = v.mg = v.cao = std::nullopt;
        } else if (const auto entry = mineralCatalogueEntry(*db_, name)) {
            v.n = entry->n;
            v.p2o5 = entry->p2o5;
            v.k20 = entry->k20;
            v.mg = entry->mg;
            v.cao = entry->cao;
        }
    } else if (c == "data_buy") {
        std::string t(text);
        std::replace(t.begin(), t.end(), '/', '.');
        if (t.empty()) {
            v.dataBuy.clear();
        } else {
            const auto d = util::parseDate(t);
            if (!d)
                throw PlanError(PlanError::Kind::BadDate,
                                "Nieprawidłowa data \"" + std::string(text) + "\" pola \"Data zakupu\".", "data_buy");
            v.dataBuy = util::formatDate(*d);
        }
    } else if (c == "saller_name") {
        v.sallerName = std::string(text);
    } else if (c == "Comments") {
        v.comments = std::string(text);
    } else {
        const auto amount = parseAmount(*f, text);
        if (c == "N") v.n = amount;
        else if (c == "P2O5") v.p2o5 = amount;
        else if (c == "K20") v.k20 = amount;
        else if (c == "Mg") v.mg = amount;
        else if (c == "CaO") v.cao = amount;
        else if (c == "col") v.col = amount;
        else if (c == "price") v.price = amount;
    }
}

std::int64_t MineralFertilizerRow::save(const Question& addToCatalogue)
{
    auto& v = values_;
    store::Savepoint unit(*db_, "save_mineral");
    const auto dataBuy = optionalText(v.dataBuy);
    if (!id_) {
        db_->exec("INSERT INTO t_list_mineral_nitr_fert (id_info, id_year, Name, N, P2O5, K20, Mg, CaO, col, price, "
                  "data_buy, saller_name, Comments, saldo, col_inv) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
                  "?11, ?12, ?13, ?9, 0)",
                  farmYear_.clientId, farmYear_.yearId, v.name, v.n, v.p2o5, v.k20, v.mg, v.cao, v.col, v.price, dataBuy,
                  optionalText(v.sallerName), optionalText(v.comments));
        id_ = db_->lastInsertRowId();
        if (!mineralCatalogueEntry(*db_, v.name) && addToCatalogue && addToCatalogue(kAddToCatalogueQuestion))
            db_->exec("INSERT INTO t_list_mineral_sprav (Name, N, K20, P2O5, Mg, CaO) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                      v.name, v.n, v.k20, v.p2o5, v.mg, v.cao);
    } else {
        db_->exec("UPDATE t_list_mineral_nitr_fert SET Name = ?4, N = ?5, P2O5 = ?6, K20 = ?7, Mg = ?8, CaO = ?9, "
                  "col = ?10, price = ?11, data_buy = ?12, saller_name = ?13, Comments = ?14 "
                  "WHERE id = ?1 AND id_info = ?2 AND id_year = ?3",
                  *id_, farmYear_.clientId, farmYear_.yearId, v.name, v.n, v.p2o5, v.k20, v.mg, v.cao, v.col, v.price,
                  dataBuy, optionalText(v.sallerName), optionalText(v.comments));
    }
    recalcNm(*db_, farmYear_, *id_);
    unit.commit();
    values_ = load(*db_, farmYear_, *id_).values_;
    return *id_;
}

FertilizerDeleteResult deleteMineralFertilizer(store::Database& db, app::FarmYear farmYear, std::int64_t id,
                                               bool confirmed)
{
    const auto exists = db.scalar<std::int64_t>(
        "SELECT count(*) FROM t_list_mineral_nitr_fert WHERE id = ?1 AND id_info = ?2 AND id_year = ?3", id,
        farmYear.clientId, farmYear.yearId);
    if (exists.value_or(0) == 0)
        return FertilizerDeleteResult::NotFound;
    if (!confirmed)
        return FertilizerDeleteResult::Cancelled;
    const auto used =
        db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy_mineral_detail WHERE id_naw_mineral = ?1", id);
    if (used.value_or(0) > 0)
        return FertilizerDeleteResult::Refused;
    db.exec("DELETE FROM t_list_mineral_nitr_fert WHERE id = ?1 AND id_info = ?2 AND id_year = ?3", id,
            farmYear.clientId, farmYear.yearId);
    return FertilizerDeleteResult::Deleted;
}

// ---- Natural fertilizers ---------------------------------------------------------------------

std::vector<NaturalCatalogueEntry> naturalCatalogue(store::Database& db)
{
    auto st = db.prepare("SELECT id, name, N, P, K2O, MgO, Ca, id_natural_fert, id_group_ob_przed, id_term, id_type "
                         "FROM t_list_natural_sprav ORDER BY id");
    std::vector<NaturalCatalogueEntry> out;
    while (st.step())
        out.push_back({st.getInt64(0), st.getOptText(1).value_or(""), st.getOptDouble(2), st.getOptDouble(3),
                       st.getOptDouble(4), st.getOptDouble(5), st.getOptDouble(6), st.getOptInt64(7), st.getOptInt64(8),
                       st.getOptInt64(9), st.getOptInt64(10)});
    return out;
}

std::optional<Equivalents> nitrogenEquivalents(store::Database& db, std::optional<std::int64_t> idTerm,
                                               std::optional<std::int64_t> idNaturalFert)
{
    if (!idTerm || !idNaturalFert)
        return std::nullopt;
    const char* autumn = nullptr;
    const char* spring = nullptr;
    switch (*idNaturalFert) {
    case 11: case 12: autumn = "term_autumn_Ob"; spring = "term_spring_Ob"; break;
    case 13: autumn = "term_autumn_Gn"; spring = "term_spring_Gn"; break;
    case 14: case 15: case 16: autumn = "term_autumn_G_P_Od"; spring = "term_spring_G_P_Od"; break;
    case 17: autumn = "term_autumn_Fr_s"; spring = "term_spring_Fr_s"; break;
    case 18: autumn = "term_autumn_Fr_c"; spring = "term_spring_Fr_c"; break;
    case 19: autumn = "term_autumn_I"; spring = "term_spring_I"; break;
    default: return std::nullopt;
    }
    // The column names come from the fixed list above.
    auto st = db.prepare(std::string("SELECT ") + autumn + ", " + spring + " FROM t_nitr_fert_by_time WHERE id = ?1");
    st.bind(1, *idTerm);
    if (!st.step())
        return std::nullopt;
    return Equivalents{st.getOptDouble(0), st.getOptDouble(1)};
}

RandomDraw defaultRandomDraw()
{
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return std::uniform_int_distribution<int>(0, 59999)(*engine); };
}

NaturalFertilizerRow NaturalFertilizerRow::create(store::Database& db, const app::FarmYear& farmYear, RandomDraw draw)
{
    requireClient(db, farmYear);
    NaturalFertilizerRow row(db, farmYear);
    row.draw_ = std::move(draw);
    return row;
}

NaturalFertilizerRow NaturalFertilizerRow::load(store::Database& db, const app::FarmYear& farmYear, std::int64_t id)
{
    auto st = db.prepare("SELECT id_1, id, name, col_natural, col_Azot_tn, col_K2O, col_Mg, col_P2O5, col_CaO, J, W, "
                         "col_azot, id_group_ob_przed, id_type, id_natural_fert, id_term, chk_zakup FROM t_list_natural "
                         "WHERE id = ?1 AND id_info = ?2 AND id_year = ?3 ORDER BY id_1 LIMIT 1");
    st.bindAll(id, farmYear.clientId, farmYear.yearId);
    if (!st.step())
        throw unknownFertilizerError(id);
    NaturalFertilizerRow row(db, farmYear);
    row.rowKey_ = st.getInt64(0);
    auto& v = row.values_;
    v.id = st.getInt64(1);
    v.name = st.getOptText(2).value_or("");
    v.colNatural = st.getOptDouble(3);
    v.colAzotTn = st.getOptDouble(4);
    v.colK2O = st.getOptDouble(5);
    v.colMg = st.getOptDouble(6);
    v.colP2O5 = st.getOptDouble(7);
    v.colCaO = st.getOptDouble(8);
    v.j = st.getOptDouble(9);
    v.w = st.getOptDouble(10);
    v.colAzot = st.getOptDouble(11);
    v.idGroupObPrzed = st.getOptInt64(12);
    v.idType = st.getOptInt64(13);
    v.idNaturalFert = st.getOptInt64(14);
    v.idTerm = st.getOptInt64(15);
    v.purchased = st.getOptInt64(16).value_or(0) == 1;
    row.draw_ = defaultRandomDraw();
    return row;
}

std::int64_t NaturalFertilizerRow::drawFreeId()
{
    for (int attempt = 0; attempt < 1000000; ++attempt) {
        const std::int64_t id = std::stoll("9" + std::to_string(draw_()));
        const auto taken = db_->scalar<std::int64_t>(
            "SELECT count(*) FROM t_list_natural WHERE id = ?1 AND id_info = ?2 AND id_year = ?3", id,
            farmYear_.clientId, farmYear_.yearId);
        if (taken.value_or(0) == 0)
            return id;
    }
    throw PlanError(PlanError::Kind::Refused, "Nie udało się nadać nowego numeru nawozu naturalnego.");
}

void NaturalFertilizerRow::chooseCatalogue(std::int64_t catalogueId)
{
    const auto list = naturalCatalogue(*db_);
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.id == catalogueId; });
    if (it == list.end())
        throw unknownKeyError("name", "Wybrać nawóz z listy", std::to_string(catalogueId));
    auto& v = values_;
    // A saved entry keeps its identifier: its applications, contract lines and parcels stay attached.
    if (isNew())
        v.id = drawFreeId();
    v.idNaturalFert = it->idNaturalFert;
    v.idTerm = it->idTerm;
    v.idType = it->idType;
    v.idGroupObPrzed = it->idGroupObPrzed;
    v.name = it->name;
    v.colAzotTn = it->n;
    v.colK2O = it->k2o;
    v.colP2O5 = it->p;
    v.colMg = it->mgo;
    v.colCaO = it->ca;
    modified_ = true;
}

void NaturalFertilizerRow::set(std::string_view column, std::string_view text)
{
    const auto* f = findField(naturalFertilizerFields(), column);
    if (!f)
        throw unknownFieldError(column, editableList(naturalFertilizerFields()));
    if (!f->editable)
        throw readOnlyFieldError(f->column, f->label);
    std::string cleaned;
    if (f->kind == K::Text) {
        cleaned = fieldText(*f, text);
        text = cleaned;
    }
    auto& v = values_;
    const std::string_view c = f->column;
    auto checkKey = [&](const char* sql, std::optional<std::int64_t> key) {
        if (key && db_->scalar<std::int64_t>(sql, *key).value_or(0) == 0)
            throw unknownKeyError(f->column, f->label, text);
        return key;
    };
    if (c == "name") {
        v.name = std::string(text);
    } else if (c == "chk_zakup") {
        const auto k = parseKey(*f, text);
        if (k && *k != 0 && *k != 1)
            throw unknownKeyError(f->column, f->label, text);
        v.purchased = k.value_or(0) == 1;
    } else if (c == "id_group_ob_przed") {
        v.idGroupObPrzed = checkKey("SELECT count(*) FROM t_group_ob_przed WHERE id = ?1", parseKey(*f, text));
    } else if (c == "id_type") {
        const auto k = parseKey(*f, text);
        if (k && *k != 1 && *k != 2)
            throw unknownKeyError(f->column, f->label, text);
        v.idType = k;
    } else if (c == "id_natural_fert") {
        v.idNaturalFert = checkKey("SELECT count(*) FROM t_natural_fert WHERE id = ?1", parseKey(*f, text));
    } else if (c == "id_term") {
        v.idTerm = checkKey("SELECT count(*) FROM t_nitr_fert_by_time WHERE id = ?1", parseKey(*f, text));
    } else {
        const auto amount = parseAmount(*f, text);
        if (c == "col_natural") v.colNatural = amount;
        else if (c == "col_Azot_tn") v.colAzotTn = amount;
        else if (c == "col_K2O") v.colK2O = amount;
        else if (c == "col_Mg") v.colMg = amount;
        else if (c == "col_P2O5") v.colP2O5 = amount;
        else if (c == "col_CaO") v.colCaO = amount;
    }
    modified_ = true;
}

std::vector<std::string> NaturalFertilizerRow::missingRequired() const
{
    const auto& v = values_;
    auto filled = [](std::optional<double> x) { return x && *x != 0.0; };
    std::vector<std::string> out;
    if (!filled(v.colNatural))
        out.emplace_back("Ilość t");
    if (!filled(v.colAzotTn))
        out.emplace_back("Zawartość kgN/t");
    if (!v.idGroupObPrzed)
        out.emplace_back("Stan i rok stosowania");
    if (!v.idType)
        out.emplace_back("Stałe / płynne");
    if (!v.idNaturalFert)
        out.emplace_back("Rodzaje nawozów i odpadów organicznych");
    if (!v.idTerm)
        out.emplace_back("Źródła nawozów");
    return out;
}

bool NaturalFertilizerRow::canSave() const
{
    return missingRequired().empty();
}

NaturalSaveOutcome NaturalFertilizerRow::save(const Question& recalculateRegister)
{
    if (const auto missing = missingRequired(); !missing.empty()) {
        // Only the fields still empty (or 0) are named.
        std::string names;
        for (const auto& m : missing)
            names += (names.empty() ? "" : ", ") + util::inQuotes(m);
        throw PlanError(PlanError::Kind::RequiredMissing, "Nie wypełniono pól wymaganych: " + names + ".");
    }
    auto& v = values_;
    NaturalSaveOutcome outcome;
    bool changedSaved = false;
    {
        store::Savepoint unit(*db_, "save_natural");
        if (modified_) {
            if (const auto eq = nitrogenEquivalents(*db_, v.idTerm, v.idNaturalFert)) {
                v.j = eq->j;
                v.w = eq->w;
            }
            v.colAzot = util::round2(*v.colNatural * *v.colAzotTn);
            if (isNew()) {
                if (v.id == 0)
                    v.id = drawFreeId(); // typed by hand, without a catalogue entry
                db_->exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, col_Azot_tn, col_K2O, "
                          "col_Mg, col_P2O5, col_CaO, J, W, col_azot, id_group_ob_przed, id_type, id_natural_fert, "
                          "id_term, chk_zakup, chk_add, saldo) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                          "?13, ?14, ?15, ?16, ?17, ?18, 1, ?5)",
                          v.id, farmYear_.clientId, farmYear_.yearId, v.name, v.colNatural, v.colAzotTn, v.colK2O,
                          v.colMg, v.colP2O5, v.colCaO, v.j, v.w, v.colAzot, v.idGroupObPrzed, v.idType,
                          v.idNaturalFert, v.idTerm, v.purchased ? 1 : 0);
                rowKey_ = db_->lastInsertRowId();
            } else {
                db_->exec("UPDATE t_list_natural SET name = ?2, col_natural = ?3, col_Azot_tn = ?4, col_K2O = ?5, "
                          "col_Mg = ?6, col_P2O5 = ?7, col_CaO = ?8, J = ?9, W = ?10, col_azot = ?11, "
                          "id_group_ob_przed = ?12, id_type = ?13, id_natural_fert = ?14, id_term = ?15, chk_zakup = ?16 "
                          "WHERE id_1 = ?1",
                          *rowKey_, v.name, v.colNatural, v.colAzotTn, v.colK2O, v.colMg, v.colP2O5, v.colCaO, v.j, v.w,
                          v.colAzot, v.idGroupObPrzed, v.idType, v.idNaturalFert, v.idTerm, v.purchased ? 1 : 0);
                changedSaved = true;
            }
            modified_ = false;
        }
        recalcNn(*db_, farmYear_, v.id);
        unit.commit();
    }
    outcome.id = v.id;
    if (changedSaved && recalculateRegister && recalculateRegister(kNaturalChangedQuestion)) {
        outcome.report = recalcRegister(*db_, farmYear_);
        outcome.registerRecalculated = true;
    }
    return outcome;
}

} // namespace zentrix::plan

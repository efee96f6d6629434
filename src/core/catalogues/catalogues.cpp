#include "catalogues/catalogues.h"

#include "herd/storage_coefficients.h"
#include "util/polish_order.h"
#include "util/text.h"

#include <algorithm>
#include <charconv>

namespace zentrix::catalogues {

using store::Database;

namespace {

using util::inQuotes;
using util::trimmed;

const CatalogueInfo kNatural{
    Catalogue::Natural,
    "t_list_natural_sprav",
    "natural",
    "Katalog nawozów naturalnych",
    "Nawozy naturalne",
    {
        {"name", "Nazwa nawozu", "Nazwa naturalnego nawozu", FieldKind::Name},
        {"N", "Poziom|azotu (kg N)", "Poziom azotu (kg N)", FieldKind::Number},
        {"P", "Poziom|fosforu (kg P2O5)", "Poziom fosforu (kg P2O5)", FieldKind::Number},
        {"K2O", "Poziom|potasu (kg K2O)", "Poziom potasu (kg K2O)", FieldKind::Number},
        {"MgO", "Poziom|magnezu (kg Mg)", "Poziom magnezu (kg Mg)", FieldKind::Number},
        {"Ca", "Poziom|wapna (kg CaO)", "Poziom wapna (kg CaO)", FieldKind::Number},
        {"id_group_ob_przed", "", "Stan i rok stosowania", FieldKind::Choice},
        {"id_type", "", "Stałe / płynne", FieldKind::Choice},
        {"id_natural_fert", "", "Rodzaje nawozów i odpadów organicznych", FieldKind::Choice},
        {"id_term", "", "Źródła nawozów", FieldKind::Choice},
    }};

const CatalogueInfo kMineral{
    Catalogue::Mineral,
    "t_list_mineral_sprav",
    "mineral",
    "Katalog nawozów mineralnych",
    "Nawozy mineralne",
    {
        {"Name", "Nazwa nawozu", "Nazwa mineralnego nawozu", FieldKind::Name},
        {"N", "Poziom|azotu (kg N/100kg)", "Poziom azotu (kg/100kg)", FieldKind::Number},
        {"P2O5", "Poziom|fosforu (kg P2O5/100kg)", "Poziom fosforu (kg/100kg)", FieldKind::Number},
        {"K20", "Poziom|potasu (kg K2O/100kg)", "Poziom potasu (kg/100kg)", FieldKind::Number},
        {"Mg", "Poziom|magnezu (kg Mg/100kg)", "Poziom magnezu (kg/100kg)", FieldKind::Number},
        {"CaO", "Poziom|wapna (kg CaO/100kg)", "Poziom wapna (kg/100kg)", FieldKind::Number},
    }};

std::string selectSql(const CatalogueInfo& info)
{
    // Every column name comes from the fixed lists above.
    std::string sql = "SELECT id";
    for (const auto& f : info.fields)
        sql += std::string(", ") + f.column;
    return sql + " FROM " + info.table;
}

CatalogueRow readRow(const CatalogueInfo& info, const store::Statement& st)
{
    CatalogueRow r;
    r.id = st.getInt64(0);
    int col = 1;
    for (const auto& f : info.fields) {
        switch (f.kind) {
        case FieldKind::Name:
            r.name = st.getOptText(col).value_or("");
            break;
        case FieldKind::Number:
            r.numbers.emplace_back(f.column, st.getOptDouble(col));
            break;
        case FieldKind::Choice:
            r.choices.emplace_back(f.column, st.getOptInt64(col));
            break;
        }
        ++col;
    }
    return r;
}

// The letters of a text folded to capitals, for a search without regard to letter case.
std::string folded(std::string_view text)
{
    return app::toUpperPolish(std::string(text));
}

bool matches(const CatalogueInfo& info, const CatalogueRow& row, const std::string& needle)
{
    if (folded(row.name).find(needle) != std::string::npos)
        return true;
    for (const auto& [column, v] : row.numbers) {
        const auto* f = info.field(column);
        if (v && f && *f->listCaption && herd::numberText(*v).find(needle) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

const CatalogueField* CatalogueInfo::field(std::string_view column) const
{
    for (const auto& f : fields)
        if (column == f.column)
            return &f;
    return nullptr;
}

const CatalogueInfo& catalogueInfo(Catalogue catalogue)
{
    return catalogue == Catalogue::Natural ? kNatural : kMineral;
}

std::optional<Catalogue> catalogueByName(std::string_view name)
{
    for (Catalogue c : {Catalogue::Natural, Catalogue::Mineral})
        if (name == catalogueInfo(c).name)
            return c;
    return std::nullopt;
}

std::vector<app::Choice> choices(Database& db, Catalogue catalogue, std::string_view column)
{
    std::vector<app::Choice> out;
    if (catalogue != Catalogue::Natural)
        return out;
    const char* sql = nullptr;
    if (column == "id_group_ob_przed")
        sql = "SELECT id, name FROM t_group_ob_przed";
    else if (column == "id_natural_fert")
        sql = "SELECT id, name FROM t_natural_fert";
    else if (column == "id_term")
        sql = "SELECT id, name_ist_nitr FROM t_nitr_fert_by_time";
    else if (column != "id_type")
        return out;
    if (sql) {
        auto st = db.prepare(sql);
        while (st.step())
            out.push_back({st.getInt64(0), st.getOptText(1).value_or("")});
    } else {
        out = {{1, "Staly"}, {2, "Plynny"}};
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const app::Choice& a, const app::Choice& b) { return util::polishLess(a.text, b.text); });
    return out;
}

std::optional<double> CatalogueRow::number(std::string_view column) const
{
    for (const auto& [c, v] : numbers)
        if (c == column)
            return v;
    return std::nullopt;
}

std::optional<std::int64_t> CatalogueRow::choice(std::string_view column) const
{
    for (const auto& [c, v] : choices)
        if (c == column)
            return v;
    return std::nullopt;
}

std::vector<CatalogueRow> loadCatalogue(Database& db, Catalogue catalogue, std::string_view search)
{
    const auto& info = catalogueInfo(catalogue);
    auto st = db.prepare(selectSql(info) + " ORDER BY id");
    const std::string needle = folded(trimmed(search));
    std::vector<CatalogueRow> out;
    while (st.step()) {
        auto row = readRow(info, st);
        if (needle.empty() || matches(info, row, needle))
            out.push_back(std::move(row));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const CatalogueRow& a, const CatalogueRow& b) { return util::polishLess(a.name, b.name); });
    return out;
}

std::optional<CatalogueRow> loadCatalogueRow(Database& db, Catalogue catalogue, std::int64_t id)
{
    const auto& info = catalogueInfo(catalogue);
    auto st = db.prepare(selectSql(info) + " WHERE id = ?1");
    st.bindAll(id);
    if (!st.step())
        return std::nullopt;
    return readRow(info, st);
}

bool deleteCatalogueRow(Database& db, Catalogue catalogue, std::int64_t id)
{
    return db.exec(std::string("DELETE FROM ") + catalogueInfo(catalogue).table + " WHERE id = ?1", id) > 0;
}

CatalogueRecord CatalogueRecord::create(Catalogue catalogue)
{
    CatalogueRecord r;
    r.catalogue_ = catalogue;
    for (const auto& f : catalogueInfo(catalogue).fields) {
        if (f.kind == FieldKind::Number)
            r.row_.numbers.emplace_back(f.column, std::nullopt);
        else if (f.kind == FieldKind::Choice)
            r.row_.choices.emplace_back(f.column, std::nullopt);
    }
    return r;
}

CatalogueRecord CatalogueRecord::edit(Database& db, Catalogue catalogue, std::int64_t id)
{
    const auto row = loadCatalogueRow(db, catalogue, id);
    if (!row)
        throw CatalogueError(CatalogueError::Kind::UnknownRow, "",
                             "Nie ma wiersza " + std::to_string(id) + " w katalogu " +
                                 inQuotes(catalogueInfo(catalogue).title) + ".");
    CatalogueRecord r;
    r.catalogue_ = catalogue;
    r.row_ = *row;
    return r;
}

void CatalogueRecord::setText(Database& db, std::string_view column, std::string_view text)
{
    const auto& info = catalogueInfo(catalogue_);
    const auto* f = info.field(column);
    if (!f)
        throw CatalogueError(CatalogueError::Kind::UnknownField, std::string(column),
                             "Nieznane pole " + inQuotes(column) + " katalogu " + inQuotes(info.title) + ".");
    switch (f->kind) {
    case FieldKind::Name: {
        std::string value(trimmed(text));
        if (auto message = util::cleanFieldText(value, f->dialogLabel))
            throw CatalogueError(CatalogueError::Kind::NotAllowed, f->column, *message);
        if (value != row_.name) {
            row_.name = value;
            modified_ = true;
        }
        return;
    }
    case FieldKind::Number: {
        std::optional<double> v;
        try {
            v = herd::parseNumberText(text, f->dialogLabel, f->column);
            if (v)
                herd::checkRange(*v, text, 0.0, {}, f->dialogLabel, f->column);
        } catch (const herd::StorageInputError& e) {
            const auto kind = e.kind() == herd::StorageInputError::Kind::OutOfRange ? CatalogueError::Kind::OutOfRange
                                                                                     : CatalogueError::Kind::NotANumber;
            throw CatalogueError(kind, f->column, e.what());
        }
        for (auto& [c, old] : row_.numbers)
            if (c == column && old != v) {
                old = v;
                modified_ = true;
            }
        return;
    }
    case FieldKind::Choice: {
        const std::string_view t = trimmed(text);
        std::optional<std::int64_t> chosen;
        if (!t.empty()) {
            const auto list = choices(db, catalogue_, column);
            for (const auto& c : list)
                if (c.text == t)
                    chosen = c.id;
            if (!chosen) {
                std::int64_t id = 0;
                const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), id);
                if (ec == std::errc() && end == t.data() + t.size())
                    for (const auto& c : list)
                        if (c.id == id)
                            chosen = id;
            }
            if (!chosen)
                throw CatalogueError(CatalogueError::Kind::UnknownChoice, f->column,
                                     "Pole " + inQuotes(f->dialogLabel) + " nie ma wyboru " + inQuotes(t) + ".");
        }
        for (auto& [c, old] : row_.choices)
            if (c == column && old != chosen) {
                old = chosen;
                modified_ = true;
            }
        return;
    }
    }
}

std::int64_t CatalogueRecord::post(Database& db)
{
    const auto& info = catalogueInfo(catalogue_);
    // Column names come from the fixed lists above; every value is bound.
    std::vector<std::string> columns;
    for (const auto& f : info.fields)
        columns.push_back(f.column);
    std::string sql;
    if (isNew()) {
        sql = std::string("INSERT INTO ") + info.table + " (";
        std::string values;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            sql += (i ? ", " : "") + columns[i];
            values += (i ? ", ?" : "?") + std::to_string(i + 1);
        }
        sql += ") VALUES (" + values + ")";
    } else {
        sql = std::string("UPDATE ") + info.table + " SET ";
        for (std::size_t i = 0; i < columns.size(); ++i)
            sql += (i ? ", " : "") + columns[i] + " = ?" + std::to_string(i + 1);
        sql += " WHERE id = ?" + std::to_string(columns.size() + 1);
    }
    auto st = db.prepare(sql);
    int index = 1;
    for (const auto& f : info.fields) {
        switch (f.kind) {
        case FieldKind::Name:
            st.bind(index, row_.name);
            break;
        case FieldKind::Number:
            st.bind(index, row_.number(f.column));
            break;
        case FieldKind::Choice:
            st.bind(index, row_.choice(f.column));
            break;
        }
        ++index;
    }
    if (!isNew())
        st.bind(index, row_.id);
    st.run();
    if (isNew())
        row_.id = db.lastInsertRowId();
    modified_ = false;
    return row_.id;
}

std::vector<AnimalGroup> loadAnimalGroups(Database& db)
{
    auto st = db.prepare("SELECT id, name, chk_pom_odch FROM t_group_animal ORDER BY id");
    std::vector<AnimalGroup> out;
    while (st.step())
        out.push_back({st.getInt64(0), st.getOptText(1).value_or(""), st.getOptInt64(2)});
    std::stable_sort(out.begin(), out.end(),
                     [](const AnimalGroup& a, const AnimalGroup& b) { return util::polishLess(a.name, b.name); });
    return out;
}

bool groupKindEditable(std::int64_t groupId)
{
    constexpr std::int64_t kEditable[] = {12, 13, 14, 15, 18, 19, 29};
    return std::find(std::begin(kEditable), std::end(kEditable), groupId) != std::end(kEditable);
}

std::string groupKindText(const AnimalGroup& group)
{
    if (!groupKindEditable(group.id) || !group.chkPomOdch)
        return {};
    return std::string(*group.chkPomOdch == 1 ? kGroupKindSolid : kGroupKindSlurry);
}

void setGroupKind(Database& db, std::int64_t groupId, std::string_view text)
{
    const auto name = db.scalar<std::string>("SELECT coalesce(name, '') FROM t_group_animal WHERE id = ?1", groupId);
    if (!name)
        throw CatalogueError(CatalogueError::Kind::UnknownRow, "chk_pom_odch",
                             "Nie ma grupy zwierząt " + std::to_string(groupId) + ".");
    if (!groupKindEditable(groupId))
        throw CatalogueError(CatalogueError::Kind::NotAllowed, "chk_pom_odch",
                             "Pola \"Rodzaj nawozu\" grupy " + inQuotes(*name) +
                                 " nie można zmieniać (tylko grupy 12, 13, 14, 15, 18, 19 i 29).");
    const std::string_view t = trimmed(text);
    int value = -1;
    if (t == "1" || t == kGroupKindSolid)
        value = 1;
    else if (t == "0" || t == kGroupKindSlurry)
        value = 0;
    if (value < 0)
        throw CatalogueError(CatalogueError::Kind::UnknownChoice, "chk_pom_odch",
                             "Pole \"Rodzaj nawozu\" przyjmuje \"Odchody stałe\" (1) albo \"Gnojowica\" (0), nie " +
                                 inQuotes(t) + ".");
    db.exec("UPDATE t_group_animal SET chk_pom_odch = ?2 WHERE id = ?1", groupId, value);
}

bool catalogueValueUnknown(Catalogue catalogue, std::string_view column, std::optional<double> value)
{
    if (!value)
        return true;
    return catalogue == Catalogue::Natural && column == "N" && *value == 0.0;
}

} // namespace zentrix::catalogues

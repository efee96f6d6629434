#include "herd/type_catalogue.h"

#include <algorithm>
#include <stdexcept>

namespace zentrix::herd {

namespace {

// The per-head coefficient pairs and the housing-system flag each depends on.
struct SystemPair {
    const char* production;
    const char* content;
    const char* systemFlag;
};
constexpr SystemPair kPairs[] = {
    {"gl_ob_prod_sz", "gl_ob_zaw", "G_c"},
    {"pl_ob_prod_sz", "pl_ob_zaw", "P_c"},
    {"pl_ob_g_prod_sz", "pl_ob_g_zaw", "P_c"},
    {"bz_gpo_sz", "bz_gpo_zaw", "Bz_c"},
    {"So_od_prod_sz", "So_od_zaw", "So_c"},
};

// The columns that the "Open" command makes editable.
const std::vector<std::string> kEditableNumbers = {
    "coef_DJP", "war_kon", "time_p", "gl_ob_prod_sz", "gl_ob_zaw", "pl_ob_prod_sz", "pl_ob_zaw",
    "pl_ob_g_prod_sz", "pl_ob_g_zaw", "bz_gpo_sz", "bz_gpo_zaw"};
const std::vector<std::string> kEditableFlags = {"w_og", "w_op", "w_opg", "w_bz", "G_c"};

bool contains(const std::vector<std::string>& list, std::string_view f)
{
    return std::find(list.begin(), list.end(), f) != list.end();
}

const SystemPair* pairOf(std::string_view field)
{
    for (const auto& p : kPairs)
        if (field == p.production || field == p.content)
            return &p;
    return nullptr;
}

} // namespace

const std::vector<std::string>& catalogueNumberFields()
{
    static const std::vector<std::string> f = {
        "coef_DJP", "war_kon", "time_p", "gl_ob_prod_sz", "gl_ob_zaw", "pl_ob_prod_sz", "pl_ob_zaw",
        "pl_ob_g_prod_sz", "pl_ob_g_zaw", "bz_gpo_sz", "bz_gpo_zaw", "So_od_prod_sz", "So_od_zaw"};
    return f;
}

const std::vector<std::string>& catalogueFlagFields()
{
    static const std::vector<std::string> f = {"G_c", "P_c", "Bz_c", "So_c", "w_og", "w_op", "w_opg", "w_bz", "w_so"};
    return f;
}

std::optional<double> AnimalType::value(std::string_view field) const
{
    for (const auto& [name, v] : numbers)
        if (name == field)
            return v;
    return std::nullopt;
}

int AnimalType::flag(std::string_view field) const
{
    for (const auto& [name, v] : flags)
        if (name == field)
            return v;
    return 0;
}

std::vector<AnimalType> loadAnimalTypes(store::Database& db)
{
    // The column list is fixed in code.
    std::string sql = "SELECT t.id, t.id_group_animal, g.name, t.name";
    for (const auto& f : catalogueNumberFields())
        sql += ", t." + f;
    for (const auto& f : catalogueFlagFields())
        sql += ", t." + f;
    sql += " FROM t_type_animal t LEFT JOIN t_group_animal g ON g.id = t.id_group_animal "
           "ORDER BY t.id_group_animal, t.id";
    auto st = db.prepare(sql);
    std::vector<AnimalType> out;
    while (st.step()) {
        AnimalType t;
        t.id = st.getInt64(0);
        t.groupId = st.getOptInt64(1).value_or(0);
        t.groupName = st.getOptText(2).value_or("");
        t.name = st.getOptText(3).value_or("");
        int col = 4;
        for (const auto& f : catalogueNumberFields())
            t.numbers.emplace_back(f, st.getOptDouble(col++));
        for (const auto& f : catalogueFlagFields())
            t.flags.emplace_back(f, static_cast<int>(st.getOptInt64(col++).value_or(0)));
        out.push_back(std::move(t));
    }
    return out;
}

CatalogueCell catalogueCell(const AnimalType& type, std::string_view field, bool opened)
{
    CatalogueCell cell;
    if (const auto* pair = pairOf(field)) {
        if (type.flag(pair->systemFlag) == 0) {
            cell.shaded = cell.blank = true;
            return cell;
        }
        cell.missing = !type.value(field).has_value();
        cell.readOnly = !(opened && contains(kEditableNumbers, field));
        return cell;
    }
    if (field == "w_og" || field == "w_op" || field == "w_opg" || field == "w_bz" || field == "w_so") {
        const bool noCoefficient = type.value("war_kon").value_or(0.0) == 0.0;
        cell.shaded = noCoefficient;
        cell.readOnly = noCoefficient || !(opened && contains(kEditableFlags, field));
        return cell;
    }
    if (field == "coef_DJP" || field == "time_p")
        cell.missing = !type.value(field).has_value();
    cell.readOnly = !(opened && (contains(kEditableNumbers, field) || contains(kEditableFlags, field) || field == "name"));
    return cell;
}

void setAnimalTypeNumber(store::Database& db, std::int64_t typeId, std::string_view field,
                         std::optional<double> value)
{
    if (!contains(kEditableNumbers, field))
        throw std::invalid_argument("column not editable: " + std::string(field));
    // `field` is one of the fixed names above.
    db.exec("UPDATE t_type_animal SET " + std::string(field) + " = ?1 WHERE id = ?2", value, typeId);
}

void setAnimalTypeFlag(store::Database& db, std::int64_t typeId, std::string_view field, int value)
{
    if (!contains(kEditableFlags, field))
        throw std::invalid_argument("column not editable: " + std::string(field));
    db.exec("UPDATE t_type_animal SET " + std::string(field) + " = ?1 WHERE id = ?2", value ? 1 : 0, typeId);
}

void setAnimalTypeName(store::Database& db, std::int64_t typeId, const std::string& name)
{
    db.exec("UPDATE t_type_animal SET name = ?1 WHERE id = ?2", name, typeId);
}

} // namespace zentrix::herd

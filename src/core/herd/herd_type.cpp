/*
 * Reads animal types with their group name, coefficients and flags, and answers per-product and
 * per-system lookups on a loaded type. selectTypes appends the columns of typeCoefficients() and
 * then typeFlags(), and readType reads them back in that order into the coefficients and flags
 * arrays, so the descriptor tables and the arrays must agree in length and order.
 */
#include "herd/herd_type.h"

#include <string>

namespace zentrix::herd {

std::optional<double> AnimalType::perHeadProduction(Product product) const
{
    // Each lookup maps the product or system to its descriptor column, then reads that column's
    // value from the loaded type.
    return coefficient(productFields(product).perHeadProduction);
}

std::optional<double> AnimalType::perHeadContent(Product product) const
{
    return coefficient(productFields(product).perHeadContent);
}

std::int64_t AnimalType::concentrationAllowed(Product product) const
{
    return flag(productFields(product).concentrationAllowed);
}

std::int64_t AnimalType::systemFlag(HousingSystem system) const
{
    return flag(systemInfo(system).typeFlag);
}

namespace {

// The one statement that reads animal types; its columns come from the descriptor tables.
std::string selectTypes(const char* where)
{
    std::string sql = "SELECT t.id, t.id_group_animal, t.name, g.name";
    for (const auto& c : typeCoefficients())
        sql += ", t." + std::string(c.column);
    for (const auto& f : typeFlags())
        sql += ", t." + std::string(f.column);
    // The left join keeps types without a group; their group name then reads as empty text.
    sql += " FROM t_type_animal t LEFT JOIN t_group_animal g ON g.id = t.id_group_animal ";
    sql += where;
    return sql;
}

AnimalType readType(store::Statement& st)
{
    AnimalType t;
    // The index advances in the same order selectTypes listed the columns: id, group id, name,
    // group name, coefficients, flags.
    int c = 0;
    t.id = st.getInt64(c++);
    t.groupId = st.getOptInt64(c++);
    t.name = st.getOptText(c++).value_or("");
    t.groupName = st.getOptText(c++).value_or("");
    for (auto& v : t.coefficients)
        v = st.getOptDouble(c++);
    for (auto& v : t.flags)
        v = st.getOptInt64(c++);
    return t;
}

} // namespace

std::optional<AnimalType> loadAnimalType(store::Database& db, std::int64_t typeId)
{
    auto st = db.prepare(selectTypes("WHERE t.id = ?1"));
    st.bind(1, typeId);
    // No matching type gives nothing instead of throwing.
    if (!st.step())
        return std::nullopt;
    return readType(st);
}

std::vector<AnimalType> loadAnimalTypes(store::Database& db)
{
    // Types are listed by group id and then by their own id.
    auto st = db.prepare(selectTypes("ORDER BY t.id_group_animal, t.id"));
    std::vector<AnimalType> out;
    while (st.step())
        out.push_back(readType(st));
    return out;
}

} // namespace zentrix::herd

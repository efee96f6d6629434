/*
 * Builds a fresh database from data embedded in the program: the base schema script, then one
 * reference CSV per table. createBaseDatabase runs the script and hands each embedded file under
 * "reference/base/" to loadReferenceRows, all inside one savepoint. loadReferenceRows matches the
 * CSV header to the table's columns and prepares a single INSERT. It then binds each cell with a
 * type chosen from the column's declared type.
 */
#include "store/create.h"

#include "store/embedded_data.h"
#include "util/csv.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace zentrix::store {

namespace {

std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

enum class Affinity { Integer, Real, Text };

// Checks are substring tests in this order, so any declared type containing "int" wins: "BIGINT"
// gives Integer, "DOUBLE PRECISION" gives Real, and "VARCHAR(10)" or an empty type gives Text.
Affinity affinityOf(const std::string& declared)
{
    const std::string t = lower(declared);
    if (t.find("int") != std::string::npos)
        return Affinity::Integer;
    if (t.find("real") != std::string::npos || t.find("floa") != std::string::npos ||
        t.find("doub") != std::string::npos)
        return Affinity::Real;
    return Affinity::Text;
}

// Doubles embedded quotes, so a"b becomes "a""b". The result is a single identifier whatever the
// name holds.
std::string quoteIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// A number must span the whole cell to be bound as one. In an INTEGER column, "12" binds 12 and
// "1.5" falls back to the double 1.5. "12a" binds as text in any column.
void bindCell(Statement& st, int index, const std::string& cell, Affinity affinity)
{
    if (cell.empty()) {
        st.bind(index, nullptr);
        return;
    }
    if (affinity == Affinity::Integer) {
        std::int64_t v = 0;
        auto [p, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
        if (ec == std::errc() && p == cell.data() + cell.size()) {
            st.bind(index, v);
            return;
        }
    }
    if (affinity == Affinity::Real || affinity == Affinity::Integer) {
        double d = 0.0;
        auto [p, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), d);
        if (ec == std::errc() && p == cell.data() + cell.size()) {
            st.bind(index, d);
            return;
        }
    }
    st.bind(index, cell);
}

} // namespace

int loadReferenceRows(Database& db, std::string_view table, std::string_view csv)
{
    const auto rows = util::parseCsv(csv);
    if (rows.empty())
        throw std::runtime_error("reference file for " + std::string(table) + " has no header");

    const auto schemaColumns = db.columns(table);
    if (schemaColumns.empty())
        throw DatabaseError(1, "no such table: " + std::string(table));

    // Column names are taken from the schema, matched to the header; the header only orders them.
    std::vector<std::string> names;
    std::vector<Affinity> affinities;
    // Header names are compared case-insensitively, and the schema's own spelling goes into the
    // INSERT.
    for (const auto& h : rows.front()) {
        auto it = std::find_if(schemaColumns.begin(), schemaColumns.end(),
                               [&](const auto& c) { return lower(c.first) == lower(h); });
        if (it == schemaColumns.end())
            throw DatabaseError(1, "table " + std::string(table) + " has no column named " + h);
        names.push_back(it->first);
        affinities.push_back(affinityOf(it->second));
    }

    std::string sql = "INSERT INTO " + quoteIdentifier(table) + " (";
    std::string marks;
    for (std::size_t i = 0; i < names.size(); ++i) {
        sql += (i ? ", " : "") + quoteIdentifier(names[i]);
        marks += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + marks + ")";

    Statement st = db.prepare(sql);
    int count = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        if (row.size() != names.size())
            throw std::runtime_error("reference file for " + std::string(table) + ": line " +
                                     std::to_string(r + 1) + " has " + std::to_string(row.size()) +
                                     " fields, expected " + std::to_string(names.size()));
        // Reset re-arms the statement after the previous row's run.
        st.reset();
        st.clearBindings();
        for (std::size_t i = 0; i < row.size(); ++i)
            bindCell(st, static_cast<int>(i + 1), row[i], affinities[i]);
        st.run();
        ++count;
    }
    return count;
}

void createBaseDatabase(Database& db)
{
    // commit is reached only after the script and every reference file have loaded without
    // throwing.
    Savepoint unit(db, "create_base");
    db.execScript(std::string(embeddedFile("schema/base.sql")));
    constexpr std::string_view prefix = "reference/base/";
    for (const auto& f : embeddedFiles()) {
        if (f.name.substr(0, prefix.size()) != prefix)
            continue;
        std::string_view table = f.name.substr(prefix.size());
        // For example, "reference/base/t_info.csv" gives the table "t_info".
        table.remove_suffix(4); // ".csv"
        loadReferenceRows(db, table, f.content);
    }
    unit.commit();
}

} // namespace zentrix::store

#include "catalogues/coefficient_set.h"

#include "util/file_write.h"

#include "catalogues/reference_tables.h"
#include "herd/herd_fields.h"
#include "herd/storage_coefficients.h"
#include "plan/missing_places.h"
#include "util/csv_reader.h"
#include "util/file_read.h"
#include "util/text_encoding.h"
#include "util/number_text.h"
#include "util/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace zentrix::catalogues {

using store::Database;
using util::inQuotes;

namespace {

constexpr int kFieldCount = 6;

std::vector<SetTable> buildTables()
{
    std::vector<SetTable> tables;

    // The animal types: the coefficients and flags the coefficient catalogue edits.
    SetTable animals{"t_type_animal", "name", {}};
    for (const auto& c : herd::typeCoefficients())
        if (c.editableInCatalogue)
            animals.columns.push_back({std::string(c.column), std::string(c.label), 0.0, std::nullopt, false, {}});
    for (const auto& f : herd::typeFlags())
        if (f.editableInCatalogue)
            animals.columns.push_back({std::string(f.column), std::string(f.column), std::nullopt, std::nullopt, true, {}});
    tables.push_back(std::move(animals));

    // The storage coefficients and the nitrogen equivalents.
    for (auto t : herd::kCoefficientTables) {
        const auto& info = herd::coefficientTable(t);
        SetTable table{info.name, t == herd::CoefficientTable::NitrogenEquivalents ? "name_ist_nitr" : "", {}};
        for (const auto& c : info.numbers)
            if (c.editable)
                table.columns.push_back({c.column, c.label, c.minValue, c.maxValue, false, {}});
        tables.push_back(std::move(table));
    }

    // The crop and soil tables of the plan.
    for (auto t : kAllReferenceTables) {
        const auto& info = referenceTable(t);
        SetTable table{info.name, info.nameColumn ? info.nameColumn : "", {}};
        for (const auto& c : info.values)
            table.columns.push_back({c.column, c.label, c.minValue, c.maxValue, c.kind == ValueKind::Flag,
                                     c.kind == ValueKind::RowOfTable ? c.refTable : ""});
        tables.push_back(std::move(table));
    }
    return tables;
}

std::string numberText(const std::optional<double>& v)
{
    return v ? util::shortestDecimalText(*v) : std::string();
}

std::string shownNumber(const std::optional<double>& v)
{
    return v ? util::polishNumberText(*v) : std::string(herd::kNoDataText);
}

// A CSV field: quoted when it holds a comma, a quote or a line break, or starts or ends with a blank.
std::string csvField(std::string_view text)
{
    std::string clean;
    for (char c : text)
        clean += (c == '\n' || c == '\r') ? ' ' : c;
    const bool quote = clean.find_first_of(",\"") != std::string::npos ||
                       (!clean.empty() && (clean.front() == ' ' || clean.back() == ' '));
    if (!quote)
        return clean;
    std::string out = "\"";
    for (char c : clean)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string lineError(int line, const std::string& what)
{
    return "Plik współczynników, " + util::lineText(line, what);
}

bool parseId(const std::string& text, std::int64_t& id)
{
    const auto t = util::trimmed(text);
    if (t.empty())
        return false;
    std::int64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (v > 1'000'000'000'000LL)
            return false;
    }
    id = v;
    return true;
}

std::string rangeText(const SetColumn& c)
{
    if (c.minValue && c.maxValue)
        return "od " + util::polishNumberText(*c.minValue) + " do " + util::polishNumberText(*c.maxValue);
    if (c.minValue)
        return "nie mniej niż " + util::polishNumberText(*c.minValue);
    return "nie więcej niż " + util::polishNumberText(*c.maxValue);
}

// The stored values of one table: by row id, the row's name and the values of the set's columns.
struct StoredRow {
    std::string name;
    std::vector<std::optional<double>> values;
};
std::map<std::int64_t, StoredRow> loadStored(Database& db, const SetTable& table)
{
    // Table and column names come from the fixed list of setTables().
    std::string sql = "SELECT id, " + (table.nameColumn.empty() ? std::string("NULL") : table.nameColumn);
    for (const auto& c : table.columns)
        sql += ", " + c.column;
    sql += " FROM " + table.table + " ORDER BY id";
    auto st = db.prepare(sql);
    std::map<std::int64_t, StoredRow> rows;
    while (st.step()) {
        StoredRow r;
        r.name = st.getOptText(1).value_or("");
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            r.values.push_back(st.getOptDouble(static_cast<int>(i) + 2));
        rows.emplace(st.getInt64(0), std::move(r));
    }
    return rows;
}

std::size_t columnIndex(const SetTable& table, std::string_view column)
{
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].column == column)
            return i;
    return table.columns.size();
}

bool sameValue(const std::optional<double>& a, const std::optional<double>& b)
{
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

int countChanged(Database& db)
{
    if (!db.tableExists("t_coef_value"))
        return 0;
    int changed = 0;
    for (const auto& table : setTables()) {
        const auto stored = loadStored(db, table);
        auto st = db.prepare("SELECT row_id, col, value FROM t_coef_value WHERE tab = ?1");
        st.bind(1, table.table);
        while (st.step()) {
            const auto row = stored.find(st.getInt64(0));
            const auto i = columnIndex(table, st.getText(1));
            if (row == stored.end() || i == table.columns.size())
                continue;
            if (!sameValue(row->second.values[i], st.getOptDouble(2)))
                ++changed;
        }
    }
    return changed;
}

} // namespace

const SetColumn* SetTable::column(std::string_view name) const
{
    for (const auto& c : columns)
        if (c.column == name)
            return &c;
    return nullptr;
}

const std::vector<SetTable>& setTables()
{
    static const std::vector<SetTable> tables = buildTables();
    return tables;
}

const SetTable* setTable(std::string_view table)
{
    for (const auto& t : setTables())
        if (t.table == table)
            return &t;
    return nullptr;
}

// ---- The file ----------------------------------------------------------------------------------

namespace {

// A spreadsheet saves the file with ';' between the fields (its numbers then carry a decimal
// comma, which every value accepts): the header line tells which.
char headerDelimiter(std::string_view first)
{
    if (first.substr(0, 3) == "\xEF\xBB\xBF")
        first.remove_prefix(3);
    return first.find(';') != std::string_view::npos && first.find(',') == std::string_view::npos ? ';' : ',';
}

void checkHeader(const std::vector<std::string>& header)
{
    std::string headerLine;
    for (std::size_t i = 0; i < header.size(); ++i)
        headerLine += (i ? "," : "") + header[i];
    if (headerLine != kSetHeader)
        throw CoefficientSetError("Plik współczynników: pierwszy wiersz musi być nagłówkiem " + inQuotes(kSetHeader) +
                                      ".",
                                  1);
}

// The records after the header, one at a time, into the set.
class SetReader {
public:
    void take(const util::CsvRecord& record);
    CoefficientSet finish();

private:
    CoefficientSet set_;
    std::set<std::tuple<std::string, std::int64_t, std::string>> seen_;
};

void SetReader::take(const util::CsvRecord& record)
{
    const int line = record.line;
    const auto& f = record.fields;
    if (static_cast<int>(f.size()) != kFieldCount)
        throw CoefficientSetError(lineError(line, "oczekiwano " + std::to_string(kFieldCount) + " pól, jest " +
                                                      std::to_string(f.size()) + "."),
                                  line);
    if (f[0] == kSetNameKey || f[0] == kSetVintageKey) {
        const std::string value = util::trimmedCopy(f[2]);
        if (value.empty())
            throw CoefficientSetError(lineError(line, "brak wartości " + inQuotes(f[0]) + " w kolumnie \"nazwa\"."),
                                      line);
        (f[0] == kSetNameKey ? set_.name : set_.vintage) = value;
        return;
    }
    const SetTable* table = setTable(f[0]);
    if (!table)
        throw CoefficientSetError(lineError(line, "nieznana tabela " + inQuotes(f[0]) + "."), line);
    SetValue v;
    v.table = table->table;
    v.line = line;
    if (!parseId(f[1], v.rowId))
        throw CoefficientSetError(lineError(line, "identyfikator wiersza " + inQuotes(f[1]) +
                                                      " nie jest liczbą całkowitą."),
                                  line);
    const SetColumn* column = table->column(f[3]);
    if (!column)
        throw CoefficientSetError(lineError(line, "tabela " + table->table + " nie ma współczynnika " +
                                                      inQuotes(f[3]) + "."),
                                  line);
    v.column = column->column;
    v.rowName = f[2];
    v.source = f[5];
    std::optional<double> value;
    if (!util::parseDecimalText(f[4], value))
        throw CoefficientSetError(lineError(line, "wartość " + inQuotes(f[4]) + " pola " + inQuotes(column->label) +
                                                      " nie jest liczbą."),
                                  line);
    v.value = value;
    if (!seen_.insert({v.table, v.rowId, v.column}).second)
        throw CoefficientSetError(lineError(line, "wartość " + v.table + ", wiersz " + std::to_string(v.rowId) +
                                                      ", " + v.column + " występuje w pliku drugi raz."),
                                  line);
    set_.values.push_back(std::move(v));
}

CoefficientSet SetReader::finish()
{
    if (set_.name.empty())
        throw CoefficientSetError("Plik współczynników nie podaje nazwy zestawu (wiersz " + inQuotes(kSetNameKey) + ").");
    if (set_.vintage.empty())
        throw CoefficientSetError("Plik współczynników nie podaje rocznika zestawu (wiersz " +
                                  inQuotes(kSetVintageKey) + ").");
    return std::move(set_);
}

// The first line of a file, decoded on its own (the header is short: a first line longer than
// kHeaderBytes is not the header). Reads no more of the file than that.
constexpr std::size_t kHeaderBytes = 4096;

std::string firstLine(const std::filesystem::path& file, std::uintmax_t maxBytes)
{
    util::InputFile in(file, maxBytes);
    std::string bytes(kHeaderBytes, '\0');
    std::size_t n = 0;
    while (n < bytes.size()) {
        const std::size_t got = in.read(bytes.data() + n, bytes.size() - n);
        if (got == 0)
            break;
        n += got;
    }
    bytes.resize(n);
    const util::TextEncoding encoding = util::detectEncoding(std::string_view(bytes).substr(0, 3));
    std::string text;
    bool ended = false;
    if (encoding == util::TextEncoding::Utf16LE || encoding == util::TextEncoding::Utf16BE) {
        util::StreamDecoder decoder(encoding);
        decoder.decode(std::string_view(bytes).substr(util::byteOrderMarkSize(encoding)), text);
        ended = text.find_first_of("\r\n") != std::string::npos;
    } else {
        std::string_view line = bytes;
        ended = line.find_first_of("\r\n") != std::string_view::npos;
        line = line.substr(0, line.find_first_of("\r\n"));
        if (encoding == util::TextEncoding::Utf8Bom)
            line.remove_prefix(3);
        text = util::isValidUtf8(line) ? std::string(line) : util::fromWindows1250(line);
    }
    const std::size_t end = text.find_first_of("\r\n");
    if (!ended && n == kHeaderBytes)
        throw CoefficientSetError("Plik współczynników: pierwszy wiersz musi być nagłówkiem " + inQuotes(kSetHeader) +
                                      ".",
                                  1);
    return text.substr(0, end);
}

} // namespace

CoefficientSet parseSetText(std::string_view text)
{
    util::CsvReader reader(headerDelimiter(text.substr(0, text.find_first_of("\r\n"))));
    reader.openText(text);
    checkHeader(reader.columns());
    SetReader set;
    for (const auto& record : reader.records())
        set.take(record);
    return set.finish();
}

CoefficientSet readSetFile(const std::filesystem::path& file)
{
    constexpr std::uintmax_t kMaxSize = 64u * 1024u * 1024u;
    try {
        // The header first, from the file's first line alone: a file that is not a coefficient set
        // is refused before the rest of it is read.
        const std::string header = firstLine(file, kMaxSize);
        const char delimiter = headerDelimiter(header);
        checkHeader(util::CsvReader::splitLine(header, delimiter));
        // Then the records in pieces, each checked as it comes (the first broken line ends the
        // reading); memory holds the values read, never the file.
        util::CsvReader reader(delimiter);
        SetReader set;
        // UTF-8 as the program writes it, or Windows-1250 as a spreadsheet saves it.
        reader.stream(file, [&](util::CsvRecord&& record) { set.take(record); }, kMaxSize);
        checkHeader(reader.columns());
        return set.finish();
    } catch (const util::FileReadError& e) {
        throw CoefficientSetError(e.what());
    } catch (const util::CsvError& e) {
        throw CoefficientSetError("Plik współczynników " + inQuotes(file.string()) + ": " + e.what());
    } catch (const util::EncodingError& e) {
        throw CoefficientSetError("Plik współczynników " + inQuotes(file.string()) + ": " + e.what());
    }
}

std::string setText(const CoefficientSet& set)
{
    std::string out(kSetHeader);
    out += "\r\n";
    out += std::string(kSetNameKey) + ",," + csvField(set.name) + ",,,\r\n";
    out += std::string(kSetVintageKey) + ",," + csvField(set.vintage) + ",,,\r\n";
    for (const auto& v : set.values)
        out += v.table + "," + std::to_string(v.rowId) + "," + csvField(v.rowName) + "," + v.column + "," +
               numberText(v.value) + "," + csvField(v.source) + "\r\n";
    return out;
}

void writeSetFile(const std::filesystem::path& file, const CoefficientSet& set)
{
    try {
        util::writeFileAtomically(file, setText(set));
    } catch (const util::FileWriteError& e) {
        throw CoefficientSetError("Nie udało się zapisać pliku " + inQuotes(file.string()) + " (" +
                                  (e.cause().empty() ? std::string(e.what()) : e.cause()) + ").");
    }
}

// ---- Export and import ---------------------------------------------------------------------------

CoefficientSet exportSet(Database& db)
{
    const SetInfo info = setInfo(db);
    CoefficientSet set{info.name, info.vintage, {}};
    for (const auto& table : setTables()) {
        const auto origins = valueOrigins(db, table.table);
        for (const auto& [id, row] : loadStored(db, table)) {
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                SetValue v{table.table, id, row.name, table.columns[i].column, row.values[i], {}, 0};
                const auto o = origins.find({id, v.column});
                if (o != origins.end())
                    v.source = o->second.changed ? "zmienione przez doradcę (w zestawie: " +
                                                       shownNumber(o->second.setValue) + "; " + o->second.source + ")"
                                                 : o->second.source;
                set.values.push_back(std::move(v));
            }
        }
    }
    return set;
}

ImportPlan planImport(Database& db, CoefficientSet set)
{
    ImportPlan plan;
    std::map<std::string, std::map<std::int64_t, StoredRow>> stored;
    for (const auto& table : setTables())
        stored.emplace(table.table, loadStored(db, table));

    for (const auto& v : set.values) {
        const SetTable& table = *setTable(v.table);
        const SetColumn& column = *table.column(v.column);
        const auto& rows = stored.at(v.table);
        const auto row = rows.find(v.rowId);
        if (row == rows.end())
            throw CoefficientSetError(lineError(v.line, "w tabeli " + v.table + " nie ma wiersza " +
                                                            std::to_string(v.rowId) + "."),
                                      v.line);
        if (v.value) {
            const double x = *v.value;
            const std::string shown = inQuotes(util::polishNumberText(x));
            if (column.flag && x != 0.0 && x != 1.0)
                throw CoefficientSetError(lineError(v.line, "pole " + inQuotes(column.label) +
                                                                " przyjmuje 0 (nie) albo 1 (tak), nie " + shown + "."),
                                          v.line);
            if ((column.minValue && x < *column.minValue) || (column.maxValue && x > *column.maxValue))
                throw CoefficientSetError(lineError(v.line, "wartość " + shown + " pola " + inQuotes(column.label) +
                                                                " jest poza zakresem (" + rangeText(column) + ")."),
                                          v.line);
            if (!column.refTable.empty()) {
                const bool whole = std::floor(x) == x;
                const bool exists =
                    whole && db.scalar<std::int64_t>("SELECT id FROM " + column.refTable + " WHERE id = ?1",
                                                     static_cast<std::int64_t>(x))
                                 .has_value();
                if (!exists)
                    throw CoefficientSetError(lineError(v.line, "pole " + inQuotes(column.label) + ": nie ma wiersza " +
                                                                    shown + " w tabeli " + column.refTable + "."),
                                              v.line);
            }
        }
        const auto& old = row->second.values[columnIndex(table, v.column)];
        if (!sameValue(old, v.value))
            plan.changes.push_back({v.table, v.rowId, row->second.name, v.column, column.label, old, v.value});
    }
    plan.set = std::move(set);
    return plan;
}

void applyImport(Database& db, const ImportPlan& plan)
{
    ensureSetTables(db);
    store::Savepoint unit(db, "coefficient_set");
    std::map<std::pair<std::string, std::string>, store::Statement> updates;
    for (const auto& c : plan.changes) {
        auto key = std::make_pair(c.table, c.column);
        auto it = updates.find(key);
        if (it == updates.end())
            // Names from the fixed list of setTables() (planImport refused any other).
            it = updates
                     .emplace(key, db.prepare("UPDATE " + setTable(c.table)->table + " SET " +
                                              setTable(c.table)->column(c.column)->column + " = ?1 WHERE id = ?2"))
                     .first;
        auto& st = it->second;
        st.reset();
        st.clearBindings();
        st.bind(1, c.newValue).bind(2, c.rowId);
        st.run();
    }
    // The values the file names take its value and source; the others keep theirs, with the
    // adviser's changes to them still counted as changes.
    auto insert = db.prepare(
        "INSERT OR REPLACE INTO t_coef_value (tab, row_id, col, value, source) VALUES (?1, ?2, ?3, ?4, ?5)");
    for (const auto& v : plan.set.values) {
        insert.reset();
        insert.clearBindings();
        insert.bind(1, v.table).bind(2, v.rowId).bind(3, v.column).bind(4, v.value).bind(5, v.source);
        insert.run();
    }
    db.exec("DELETE FROM t_coef_set");
    db.exec("INSERT INTO t_coef_set (id, name, vintage, changed) VALUES (1, ?1, ?2, ?3)", plan.set.name,
            plan.set.vintage, countChanged(db));
    unit.commit();
}

namespace {

// Where the adviser finds a table's values: the catalogue of the menu and the page in it.
std::string placeOfTable(const std::string& table)
{
    if (const auto t = referenceTableByName(table)) {
        if (*t == ReferenceTable::Culture)
            return std::string(plan::kCropCatalogueCaption);
        return std::string(plan::kSoilCatalogueCaption) + " → " + referenceTable(*t).title;
    }
    if (const auto t = herd::coefficientTableByName(table))
        return std::string(herd::kCoefficientCatalogueCaption) + " → " + herd::coefficientTable(*t).title;
    if (table == "t_type_animal")
        return std::string(herd::kCoefficientCatalogueCaption) + " → Rodzaje zwierząt";
    return table;
}

} // namespace

std::string changesText(const ImportPlan& plan, std::size_t maxLines)
{
    std::string out;
    std::size_t n = 0;
    for (const auto& c : plan.changes) {
        if (maxLines && n == maxLines) {
            out += "… (" + std::to_string(plan.changes.size() - n) + " więcej)\n";
            break;
        }
        // As the adviser finds the value: catalogue, page, the row by its name, the column's caption.
        out += placeOfTable(c.table) + " → " +
               (c.rowName.empty() ? "wiersz " + std::to_string(c.rowId) : inQuotes(c.rowName)) + " → " + c.label +
               ": " + shownNumber(c.oldValue) + " → " + shownNumber(c.newValue) + "\n";
        ++n;
    }
    out += "Zestaw: " + plan.set.name + " (" + plan.set.vintage + ")\n";
    out += "Zmienionych wartości: " + std::to_string(plan.changes.size()) + "\n";
    return out;
}

// ---- The record of the set ---------------------------------------------------------------------------

void ensureSetTables(Database& db)
{
    db.execScript("CREATE TABLE IF NOT EXISTS t_coef_set (id INTEGER NOT NULL PRIMARY KEY, name TEXT NOT NULL, "
                  "vintage TEXT NOT NULL, changed INTEGER NOT NULL DEFAULT 0);"
                  "CREATE TABLE IF NOT EXISTS t_coef_value (tab TEXT NOT NULL, row_id INTEGER NOT NULL, "
                  "col TEXT NOT NULL, value REAL, source TEXT, PRIMARY KEY (tab, row_id, col));");
}

SetInfo setInfo(Database& db)
{
    SetInfo info;
    if (!db.tableExists("t_coef_set"))
        return info;
    auto st = db.prepare("SELECT name, vintage, changed FROM t_coef_set WHERE id = 1");
    if (st.step()) {
        info.name = st.getText(0);
        info.vintage = st.getText(1);
        info.changed = st.getInt(2);
    }
    return info;
}

std::string setLine(const SetInfo& info)
{
    if (info.name.empty())
        return "Współczynniki: brak danych o zestawie";
    return "Współczynniki: " + info.name + " (" + info.vintage + "); zmienione przez doradcę: " +
           std::to_string(info.changed);
}

void refreshChangedCount(Database& db)
{
    if (!db.tableExists("t_coef_set"))
        return;
    db.exec("UPDATE t_coef_set SET changed = ?1 WHERE id = 1", countChanged(db));
}

std::map<std::pair<std::int64_t, std::string>, ValueOrigin> valueOrigins(Database& db, std::string_view tableName)
{
    std::map<std::pair<std::int64_t, std::string>, ValueOrigin> out;
    const SetTable* table = setTable(tableName);
    if (!table || !db.tableExists("t_coef_value"))
        return out;
    const auto stored = loadStored(db, *table);
    auto st = db.prepare("SELECT row_id, col, value, source FROM t_coef_value WHERE tab = ?1");
    st.bind(1, table->table);
    while (st.step()) {
        ValueOrigin o;
        o.setValue = st.getOptDouble(2);
        o.source = st.getOptText(3).value_or("");
        const auto row = stored.find(st.getInt64(0));
        const auto i = columnIndex(*table, st.getText(1));
        if (row != stored.end() && i < table->columns.size())
            o.changed = !sameValue(row->second.values[i], o.setValue);
        out.emplace(std::make_pair(st.getInt64(0), st.getText(1)), std::move(o));
    }
    return out;
}

bool isNoCorrection(std::string_view source)
{
    return source.substr(0, kNoCorrectionMark.size()) == kNoCorrectionMark;
}

std::string originText(const ValueOrigin& origin)
{
    std::string text = origin.source.empty() ? std::string("Źródło: nie podano") : "Źródło: " + origin.source;
    if (origin.changed)
        text = "Wartość zmieniona przez doradcę (w zestawie: " + shownNumber(origin.setValue) + ")\n" + text;
    else if (isNoCorrection(origin.source))
        text = "Bez korekty: 1 nie zmienia zapotrzebowania, bo źródło nie podaje tej korekty.\n" + text;
    return text;
}

} // namespace zentrix::catalogues

#include "app/clients.h"

#include "app/ident.h"

#include <algorithm>

namespace zentrix::app {

using store::Database;

namespace {

ClientListRow listRow(const store::Statement& st)
{
    return {st.getInt64(0), st.getOptText(1).value_or(""), st.getOptText(2).value_or(""),
            st.getOptInt64(3).value_or(1) == 1};
}

std::vector<Choice> choices(store::Statement& st)
{
    std::vector<Choice> out;
    while (st.step())
        out.push_back({st.getInt64(0), st.getOptText(1).value_or("")});
    return out;
}

} // namespace

std::vector<ClientListRow> listClients(Database& db, const ClientFilter& filter)
{
    static constexpr const char* kColumns = "SELECT id, code_firm, name_firm, chk_visible FROM t_info ";
    std::vector<ClientListRow> out;
    std::string sql = kColumns;
    switch (filter.kind) {
    case ClientFilter::Kind::Visible:
        sql += "WHERE chk_visible = 1 ";
        break;
    case ClientFilter::Kind::All:
        break;
    case ClientFilter::Kind::Search:
        // The text is a literal part of the number or name, compared as it is (letters too).
        sql += filter.text.empty() ? "WHERE code_firm IS NOT NULL OR name_firm IS NOT NULL "
                                   : "WHERE instr(code_firm, ?1) > 0 OR instr(name_firm, ?1) > 0 ";
        break;
    }
    sql += "ORDER BY id";
    auto st = db.prepare(sql);
    if (filter.kind == ClientFilter::Kind::Search && !filter.text.empty())
        st.bind(1, filter.text);
    while (st.step())
        out.push_back(listRow(st));
    return out;
}

bool anyClient(Database& db)
{
    return db.scalar<std::int64_t>("SELECT count(*) FROM t_info").value_or(0) > 0;
}

void ClientRecord::setWoj(std::int64_t v)
{
    if (v != woj) {
        woj = v;
        pow = 0;
        place = 0;
    }
}

void ClientRecord::setPow(std::int64_t v)
{
    if (v != pow) {
        pow = v;
        place = 0;
    }
}

std::optional<ClientRecord> loadClient(Database& db, std::int64_t id)
{
    auto st = db.prepare(
        "SELECT id, code_firm, name_firm, adress_firm, code_post, name_post, phone, email, id_woj, "
        "id_pow, id_place, id_year, p_os, chk_visible, Ob_mix, Pomiot_mix, Gnca_mix, Odch_mix "
        "FROM t_info WHERE id = ?1");
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    ClientRecord r;
    r.id = st.getInt64(0);
    r.code = st.getOptText(1).value_or("");
    r.name = st.getOptText(2).value_or("");
    r.address = st.getOptText(3).value_or("");
    r.postCode = st.getOptText(4).value_or("");
    r.postOffice = st.getOptText(5).value_or("");
    r.phone = st.getOptText(6).value_or("");
    r.email = st.getOptText(7).value_or("");
    r.woj = st.getOptInt64(8).value_or(0);
    r.pow = st.getOptInt64(9).value_or(0);
    r.place = st.getOptInt64(10).value_or(0);
    r.yearId = st.getOptInt64(11).value_or(0);
    r.pOs = static_cast<int>(st.getOptInt64(12).value_or(0));
    r.visible = st.getOptInt64(13).value_or(1) == 1;
    r.obMix = st.getOptInt64(14).value_or(0) == 1;
    r.pomiotMix = st.getOptInt64(15).value_or(0) == 1;
    r.gncaMix = st.getOptInt64(16).value_or(0) == 1;
    r.odchMix = st.getOptInt64(17).value_or(0) == 1;
    return r;
}

namespace {
// Characters of a UTF-8 text (not bytes).
std::size_t charCount(const std::string& s)
{
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
} // namespace

std::optional<std::string> saveClient(Database& db, const ClientRecord& r)
{
    // The identification number is not editable once the client exists: it is not written.
    db.exec("UPDATE t_info SET name_firm = ?1, adress_firm = ?2, code_post = ?3, name_post = ?4, "
            "phone = ?5, email = ?6, id_woj = ?7, id_pow = ?8, id_place = ?9, id_year = ?10, "
            "Ob_mix = ?11, Pomiot_mix = ?12, Gnca_mix = ?13, Odch_mix = ?14 WHERE id = ?15",
            toUpperPolish(r.name), r.address, r.postCode, r.postOffice, r.phone, r.email, r.woj, r.pow,
            r.place, r.yearId, r.obMix ? 1 : 0, r.pomiotMix ? 1 : 0, r.gncaMix ? 1 : 0, r.odchMix ? 1 : 0,
            r.id);
    // The number shown is the stored one.
    const auto code = db.scalar<std::string>("SELECT code_firm FROM t_info WHERE id = ?1", r.id).value_or("");
    if (charCount(code) < 9)
        return std::string(texts::kShortIdent);
    return std::nullopt;
}

bool NewClient::complete() const
{
    return !code.empty() && !name.empty() && yearId != 0 && woj != 0 && pow != 0 && place != 0;
}

std::int64_t addClient(Database& db, const NewClient& c)
{
    if (!c.complete())
        throw UserError(texts::kMissingFields);
    const std::string code = toUpperPolish(c.code);
    if (charCount(code) > 9 || correctNumIdent(code) != 0)
        throw UserError(texts::kInvalidIdent);
    if (!yearText(db, c.yearId))
        throw UserError("Nie ma roku gospodarczego o numerze " + std::to_string(c.yearId) + ".");
    const auto counties = app::counties(db, c.woj);
    if (std::none_of(counties.begin(), counties.end(), [&](const Choice& x) { return x.id == c.pow; }))
        throw UserError("Wybrany powiat nie należy do wybranego województwa.");
    const auto places = communes(db, c.woj, c.pow);
    if (std::none_of(places.begin(), places.end(), [&](const Choice& x) { return x.id == c.place; }))
        throw UserError("Wybrana gmina nie należy do wybranego powiatu.");
    if (c.pOs != 0 && c.pOs != 1)
        throw UserError("Początek okresu obliczeniowego to lipiec (0) albo marzec (1).");
    db.exec("INSERT INTO t_info (code_firm, name_firm, id_year, id_woj, id_pow, id_place, p_os, chk_visible) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1)",
            code, toUpperPolish(c.name), c.yearId, c.woj, c.pow, c.place, c.pOs);
    return db.lastInsertRowId();
}

void hideClient(Database& db, std::int64_t id)
{
    db.exec("UPDATE t_info SET chk_visible = 0 WHERE id = ?1", id);
}

void restoreClient(Database& db, std::int64_t id)
{
    db.exec("UPDATE t_info SET chk_visible = 1 WHERE id = ?1", id);
}

std::vector<Choice> years(Database& db)
{
    auto st = db.prepare("SELECT id, year FROM t_year ORDER BY id");
    return choices(st);
}

std::vector<Choice> voivodeships(Database& db)
{
    auto st = db.prepare("SELECT code_woj, name_woj FROM t_Woj ORDER BY name_woj");
    return choices(st);
}

std::vector<Choice> counties(Database& db, std::int64_t woj)
{
    auto st = db.prepare("SELECT code_pow, name FROM t_Pow WHERE code_woj = ?1 ORDER BY code_pow");
    st.bind(1, woj);
    return choices(st);
}

std::vector<Choice> communes(Database& db, std::int64_t woj, std::int64_t pow)
{
    auto st = db.prepare("SELECT id, Name FROM t_Gmina WHERE code_woj = ?1 AND code_pow = ?2 ORDER BY code_gmina, id");
    st.bind(1, woj).bind(2, pow);
    return choices(st);
}

std::optional<std::string> yearText(Database& db, std::int64_t yearId)
{
    return db.scalar<std::string>("SELECT year FROM t_year WHERE id = ?1", yearId);
}

std::optional<std::int64_t> yearIdOf(Database& db, int year)
{
    return db.scalar<std::int64_t>("SELECT id FROM t_year WHERE year = ?1", std::to_string(year));
}

std::string headerLine(const std::string& year, const std::string& code, const std::string& name)
{
    return "Rok gospodarczy: " + year + "  (" + code + ") " + name;
}

std::string toUpperPolish(const std::string& s)
{
    // ASCII letters, then the Polish letters with diacritics (two-byte UTF-8 sequences).
    static const std::pair<const char*, const char*> pairs[] = {
        {"ą", "Ą"}, {"ć", "Ć"}, {"ę", "Ę"}, {"ł", "Ł"}, {"ń", "Ń"},
        {"ó", "Ó"}, {"ś", "Ś"}, {"ź", "Ź"}, {"ż", "Ż"},
    };
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            ++i;
            continue;
        }
        bool replaced = false;
        for (const auto& [lower, upper] : pairs) {
            const std::size_t n = std::char_traits<char>::length(lower);
            if (s.compare(i, n, lower) == 0) {
                out += upper;
                i += n;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += s[i++];
    }
    return out;
}

} // namespace zentrix::app

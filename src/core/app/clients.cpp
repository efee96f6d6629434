#include "app/clients.h"

#include "app/ident.h"
#include "util/polish_order.h"
#include "util/text.h"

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

DuplicateNumberError::DuplicateNumberError(const std::string& code)
    : UserError(duplicateNumberQuestion(code)), code_(code)
{
}

std::string duplicateNumberQuestion(const std::string& code)
{
    return "Klient o numerze " + code + " już istnieje. Czy na pewno dodać drugiego?";
}

const std::vector<ClientField>& clientFields()
{
    static const std::vector<ClientField> fields = {
        {"code_firm", "Numer identyfikacyjny gospodarstwa", true, false},
        {"name_firm", "Imię i nazwisko rolnika (Nazwa)", true, true},
        {"adress_firm", "Miejscowość, ulica, numer domu:", false, true},
        {"code_post", "Kod pocztowy:", false, true},
        {"name_post", "Poczta:", false, true},
        {"id_woj", "Województwo:", true, true},
        {"id_pow", "Powiat:", true, true},
        {"id_place", "Gmina:", true, true},
        {"phone", "Numer telefonu:", false, true},
        {"email", "Adres e-mail:", false, true},
        {"id_year", "Rok gospodarczy", true, true},
        {"p_os", " Początek okresu obliczeniowego dla obrotu stada z  ", false, false},
        {"Ob_mix", "Obornik mieszany", false, true},
        {"Pomiot_mix", "Pomiot mieszany", false, true},
        {"Gnca_mix", "Gnojowica mieszana", false, true},
        {"Odch_mix", "Odchody mieszane", false, true},
    };
    return fields;
}

const ClientField& clientField(std::string_view column)
{
    for (const auto& f : clientFields())
        if (f.column == column)
            return f;
    throw std::out_of_range("no client field " + std::string(column));
}

std::string messageLabel(const ClientField& field)
{
    std::string label = trimmed(field.label);
    if (!label.empty() && label.back() == ':')
        label.pop_back();
    return label;
}

std::string trimmed(std::string_view text)
{
    constexpr std::string_view kBlank = " \t\r\n";
    const auto first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kBlank);
    return std::string(text.substr(first, last - first + 1));
}

std::vector<const ClientField*> missingClientFields(const ClientFieldValues& v, bool adding)
{
    std::vector<const ClientField*> missing;
    for (const auto& f : clientFields()) {
        if (!f.required || (!adding && !f.editableOnFarmTab))
            continue;
        bool empty = false;
        if (f.column == "code_firm")
            empty = trimmed(v.code).empty();
        else if (f.column == "name_firm")
            empty = trimmed(v.name).empty();
        else if (f.column == "id_year")
            empty = v.yearId <= 0;
        else if (f.column == "id_woj")
            empty = v.woj <= 0;
        else if (f.column == "id_pow")
            empty = v.pow <= 0;
        else if (f.column == "id_place")
            empty = v.place <= 0;
        if (empty)
            missing.push_back(&f);
    }
    return missing;
}

std::optional<std::string> missingFieldsMessage(const std::vector<const ClientField*>& missing)
{
    if (missing.empty())
        return std::nullopt;
    std::string text = missing.size() == 1 ? "Wypełnij pole: " : "Wypełnij pola: ";
    for (std::size_t i = 0; i < missing.size(); ++i)
        text += (i ? ", \"" : "\"") + messageLabel(*missing[i]) + "\"";
    return text + ".";
}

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

void sortByName(std::vector<ClientListRow>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const ClientListRow& a, const ClientListRow& b) {
        if (a.name != b.name)
            return util::polishLess(a.name, b.name);
        if (a.code != b.code)
            return util::polishLess(a.code, b.code);
        return a.id < b.id;
    });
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

namespace {
// A typed text of a client field: tabs become spaces, other control characters are refused.
std::string typedText(const std::string& text, const char* column)
{
    std::string t = text;
    if (auto message = util::cleanFieldText(t, messageLabel(clientField(column))))
        throw UserError(*message);
    return t;
}
} // namespace

std::optional<std::string> saveClient(Database& db, const ClientRecord& input)
{
    ClientRecord r = input;
    r.name = typedText(r.name, "name_firm");
    r.address = typedText(r.address, "adress_firm");
    r.postCode = typedText(r.postCode, "code_post");
    r.postOffice = typedText(r.postOffice, "name_post");
    r.phone = typedText(r.phone, "phone");
    r.email = typedText(r.email, "email");
    if (auto message = missingFieldsMessage(
            missingClientFields({r.code, r.name, r.yearId, r.woj, r.pow, r.place}, false)))
        throw UserError(*message);
    // The identification number is not editable once the client exists: it is not written.
    db.exec("UPDATE t_info SET name_firm = ?1, adress_firm = ?2, code_post = ?3, name_post = ?4, "
            "phone = ?5, email = ?6, id_woj = ?7, id_pow = ?8, id_place = ?9, id_year = ?10, "
            "Ob_mix = ?11, Pomiot_mix = ?12, Gnca_mix = ?13, Odch_mix = ?14 WHERE id = ?15",
            toUpperPolish(trimmed(r.name)), r.address, r.postCode, r.postOffice, r.phone, r.email, r.woj, r.pow,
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
    return missingClientFields(*this, true).empty();
}

bool clientNumberExists(Database& db, const std::string& code)
{
    return db.scalar<std::int64_t>("SELECT EXISTS (SELECT 1 FROM t_info WHERE code_firm = ?1)",
                                   toUpperPolish(trimmed(code)))
               .value_or(0) != 0;
}

std::int64_t addClient(Database& db, const NewClient& input, SameNumber sameNumber)
{
    NewClient c = input;
    c.code = typedText(c.code, "code_firm");
    c.name = typedText(c.name, "name_firm");
    if (auto message = missingFieldsMessage(missingClientFields(c, true)))
        throw UserError(*message);
    const std::string code = toUpperPolish(trimmed(c.code));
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
    if (sameNumber == SameNumber::Refuse && clientNumberExists(db, code))
        throw DuplicateNumberError(code);
    db.exec("INSERT INTO t_info (code_firm, name_firm, id_year, id_woj, id_pow, id_place, p_os, chk_visible) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 1)",
            code, toUpperPolish(trimmed(c.name)), c.yearId, c.woj, c.pow, c.place, c.pOs);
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

namespace {
std::vector<Choice> inPolishOrder(std::vector<Choice> list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const Choice& a, const Choice& b) { return util::polishLess(a.text, b.text); });
    return list;
}
} // namespace

std::vector<Choice> years(Database& db)
{
    auto st = db.prepare("SELECT id, year FROM t_year ORDER BY id");
    return choices(st);
}

std::vector<Choice> voivodeships(Database& db, std::optional<std::int64_t> keep)
{
    auto st = db.prepare("SELECT code_woj, name_woj FROM t_Woj WHERE out_of_use = 0 OR code_woj = ?1 ORDER BY code_woj");
    st.bind(1, keep);
    return inPolishOrder(choices(st));
}

std::vector<Choice> counties(Database& db, std::int64_t woj, std::optional<std::int64_t> keep)
{
    auto st = db.prepare("SELECT code_pow, name FROM t_Pow WHERE code_woj = ?1 AND (out_of_use = 0 OR code_pow = ?2)"
                         " ORDER BY code_pow");
    st.bind(1, woj).bind(2, keep);
    return inPolishOrder(choices(st));
}

std::vector<Choice> communes(Database& db, std::int64_t woj, std::int64_t pow, std::optional<std::int64_t> keep)
{
    auto st = db.prepare("SELECT id, Name FROM t_Gmina WHERE code_woj = ?1 AND code_pow = ?2"
                         " AND (out_of_use = 0 OR id = ?3) ORDER BY code_gmina, id");
    st.bind(1, woj).bind(2, pow).bind(3, keep);
    return inPolishOrder(choices(st));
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
    return headerYearAndNumber(year, code) + " " + name;
}

std::string headerYearAndNumber(const std::string& year, const std::string& code)
{
    return "Rok gospodarczy: " + year + "  (" + code + ")";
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

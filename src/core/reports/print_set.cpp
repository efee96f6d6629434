#include "reports/print_set.h"

#include <algorithm>

namespace zentrix::reports {

const std::array<PrintDocumentInfo, 11>& printDocuments()
{
    static const std::array<PrintDocumentInfo, 11> docs{{
        {PrintDocument::Title, "Strona tytułowa", "title", nullptr, "Strona tytułowa", "title"},
        {PrintDocument::Herd, "Obrót stada", "ObrotStada", "Obrót stada", "Obrót stada", "herd"},
        {PrintDocument::Plan, "Plan nawożenia", "plan", "Plan nawożenia", "Plan nawożenia", "plan"},
        {PrintDocument::Register, "Rejestr nawożenia", "Rejestr", "Rejestr nawożenia", "Rejestr nawożenia",
         "register"},
        {PrintDocument::RegisterP, "Rejestr fosforu", "Rejestr_F", "Rejestr fosforu", "Rejestr fosforu", "register-p"},
        {PrintDocument::RegisterK, "Rejestr potasu", "Rejestr_P", "Rejestr potasu", "Rejestr potasu", "register-k"},
        {PrintDocument::RegisterMg, "Rejestr magnezu", "Rejestr_M", "Rejestr magnezu", "Rejestr magnezu",
         "register-mg"},
        {PrintDocument::RegisterLime, "Rejestr wapna", "Rejestr_W", "Rejestr wapna", "Rejestr wapna", "register-lime"},
        {PrintDocument::Turnover, "Raport obrotu nawozami w gospodarstwie", "Raport_PZS",
         "Raport obrotu nawozami w gospodarstwie", "Raport obrotu nawozami w gospodarstwie", "pzs"},
        {PrintDocument::Storage, "Składowanie nawozów naturalnych", "Plita", "Składowanie nawozów naturalnych",
         "Składowanie nawozów naturalnych", "storage"},
        {PrintDocument::Contracts, "Umowy", "Umowa", "Umowy", "Umowa Nr", "contracts"},
    }};
    return docs;
}

const PrintDocumentInfo& printDocument(PrintDocument document)
{
    return printDocuments()[static_cast<std::size_t>(document)];
}

std::optional<PrintDocument> printDocumentByKey(std::string_view key)
{
    for (const auto& d : printDocuments())
        if (key == d.cliKey)
            return d.document;
    return std::nullopt;
}

std::vector<PrintDocument> selectAllDocuments()
{
    return {PrintDocument::Title, PrintDocument::Herd, PrintDocument::Plan, PrintDocument::Register,
            PrintDocument::Turnover, PrintDocument::Contracts};
}

std::string documentNameOfPair(std::string_view pair)
{
    static const std::pair<const char*, const char*> names[] = {
        {"title", "Strona tytułowa"},
        {"ObrotStada", "Obrót stada"},
        {"plan", "Plan nawożenia"},
        {"plan_int", "Plan nawożenia azotem"},
        {"Rejestr", "Rejestr nawożenia"},
        {"Rejestr_F", "Rejestr fosforu"},
        {"Rejestr_P", "Rejestr potasu"},
        {"Rejestr_M", "Rejestr magnezu"},
        {"Rejestr_W", "Rejestr wapna"},
        {"Raport_PZS", "Raport obrotu nawozami w gospodarstwie"},
        {"Plita", "Składowanie nawozów naturalnych"},
        {"Umowa", "Umowy"},
    };
    for (const auto& [p, name] : names)
        if (pair == p)
            return name;
    return std::string(pair);
}

std::string emptyMessage(std::string_view title)
{
    return "Raport \"" + std::string(title) + "\" jest pusty.";
}

std::string replaceString(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || std::string_view("<>/?*\";:|\\").find(c) != std::string_view::npos)
            c = '_';
    }
    return out;
}

std::optional<PrintClient> loadPrintClient(store::Database& db, std::int64_t clientId)
{
    auto st = db.prepare("SELECT t.id, t.id_year, t.code_firm, t.name_firm, y.year"
                         " FROM t_info t LEFT JOIN t_year y ON y.id = t.id_year WHERE t.id = ?1");
    st.bindAll(clientId);
    if (!st.step())
        return std::nullopt;
    PrintClient c;
    c.id = st.getInt64(0);
    c.yearId = st.getOptInt64(1).value_or(0);
    c.code = st.getOptText(2).value_or("");
    c.name = st.getOptText(3).value_or("");
    c.year = st.getOptText(4).value_or("");
    return c;
}

namespace {

// The longest prefix of `text` of at most `bytes` bytes that does not cut a UTF-8 character.
std::string_view utf8Prefix(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

} // namespace

std::string fitFileName(std::string_view head, std::string_view tail, std::string_view extension)
{
    std::string out;
    if (head.size() + tail.size() + extension.size() <= kMaxFileNameBytes) {
        out.append(head).append(tail);
    } else if (tail.size() + extension.size() <= kMaxFileNameBytes) {
        out.append(utf8Prefix(head, kMaxFileNameBytes - tail.size() - extension.size())).append(tail);
    } else {
        out.append(utf8Prefix(tail, kMaxFileNameBytes - extension.size()));
    }
    return out.append(extension);
}

std::string pdfFileName(const PrintClient& client, std::string_view documentName)
{
    return fitFileName(replaceString(client.code + " " + client.name),
                       replaceString(" (" + client.year + ") " + std::string(documentName)), ".pdf");
}

namespace {

std::vector<std::int64_t> contractIds(store::Database& db, app::FarmYear fy)
{
    auto st = db.prepare("SELECT id FROM t_contract WHERE id_info = ?1 AND id_year = ?2 ORDER BY id");
    st.bindAll(fy.clientId, fy.yearId);
    std::vector<std::int64_t> ids;
    while (st.step())
        ids.push_back(st.getInt64(0));
    return ids;
}

} // namespace

void runPrintSet(store::Database& db, const std::filesystem::path& folder, const PrintClient& client,
                 const std::vector<PrintDocument>& chosen, const std::function<void(PrintStep&&)>& sink)
{
    for (const auto& info : printDocuments()) {
        if (std::find(chosen.begin(), chosen.end(), info.document) == chosen.end())
            continue;
        ReportData data = runQuery(db, readQuery(folder, info.pair), client.farmYear());
        if (data.empty() && info.emptyTitle) {
            sink(PrintStep{std::nullopt, emptyMessage(info.emptyTitle)});
            continue;
        }
        const std::string templateText = readTemplate(folder, info.pair);
        if (info.document != PrintDocument::Contracts) {
            sink(PrintStep{PrintOutput{info.document, info.pair, info.documentName,
                                       pdfFileName(client, info.documentName), std::move(data), templateText},
                           {}});
            continue;
        }
        for (const std::int64_t id : contractIds(db, client.farmYear())) {
            ReportData one = data.filtered("id", id);
            std::string number;
            if (const Value* v = one.cell(0, "nom_contract"))
                number = replaceString(v->plain());
            const std::string name = std::string(kContractDocumentPrefix) + number;
            sink(PrintStep{PrintOutput{info.document, info.pair, name, pdfFileName(client, name), std::move(one),
                                       templateText},
                           {}});
        }
    }
}

} // namespace zentrix::reports

#include "plan/plan_import.h"
#include "plan/application_checks.h"

#include "plan/balances.h"
#include "plan/plan_messages.h"
#include "plan/plan_text.h"
#include "util/dates.h"
#include "util/file_read.h"
#include "util/rounding.h"
#include "util/text_encoding.h"
#include "util/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace zentrix::plan {

namespace {

using util::lineText;

ImportLineProblem fewFields(int line, std::size_t have, int need, bool header)
{
    return {line, lineText(line, std::string(header ? "za mało pól w nagłówku (" : "za mało pól (") +
                                     std::to_string(have) + ", potrzeba " + std::to_string(need) + ")")};
}

// `count` characters (not bytes) of UTF-8 text from the character `from` on.
std::string characters(std::string_view text, std::size_t from, std::size_t count)
{
    std::size_t i = 0, index = 0, begin = std::string_view::npos, end = text.size();
    while (i < text.size()) {
        if (index == from)
            begin = i;
        if (index == from + count) {
            end = i;
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++index;
    }
    if (begin == std::string_view::npos)
        return {};
    return std::string(text.substr(begin, std::min(end, text.size()) - begin));
}

std::string fileName(const std::filesystem::path& file)
{
    const auto name = file.filename().u8string();
    return std::string(name.begin(), name.end());
}

std::string readText(const std::filesystem::path& file)
{
    std::string bytes;
    try {
        bytes = util::readWholeFile(file, util::kMaxImportFileBytes);
    } catch (const util::FileReadError& e) {
        throw PlanImportError(PlanImportError::Kind::Unreadable, std::string(kImportReadErrorText) + "\n" + e.what());
    }
    try {
        return util::decodeText(bytes);
    } catch (const util::EncodingError& e) {
        throw PlanImportError(PlanImportError::Kind::Unreadable, std::string(kImportReadErrorText) + "\n" + e.what());
    }
}

void refuseBadLines(std::vector<ImportLineProblem> problems)
{
    if (problems.empty())
        return;
    std::stable_sort(problems.begin(), problems.end(),
                     [](const ImportLineProblem& a, const ImportLineProblem& b) { return a.line < b.line; });
    throw PlanImportError(std::move(problems));
}

std::optional<double> areaOf(std::string_view text, bool& ok)
{
    return parseTypedNumber(text, ok);
}

} // namespace

PlanImportError::PlanImportError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

PlanImportError::PlanImportError(std::vector<ImportLineProblem> problems)
    : std::runtime_error([&] {
          std::string m(kImportReadErrorText);
          for (const auto& p : problems)
              m += "\n" + p.text;
          return m;
      }()),
      kind_(Kind::BadLines), problems_(std::move(problems))
{
}

std::string parcelFileFarmNumber(const std::filesystem::path& file)
{
    return characters(fileName(file), 0, 9);
}

std::string practiceFileFarmNumber(const std::filesystem::path& file)
{
    return characters(fileName(file), 10, 9);
}

bool isClientFarmNumber(store::Database& db, const app::FarmYear& farmYear, std::string_view number)
{
    const auto code = db.scalar<std::string>("SELECT coalesce(code_firm, '') FROM t_info WHERE id = ?1",
                                             farmYear.clientId);
    // A name too short to carry a number matches no farm, not even one without a number.
    return code && !number.empty() && util::trimmedCopy(*code) == number;
}

// ---- Parcel file ---------------------------------------------------------------------------------

ParcelFile readParcelRecords(const util::CsvReader& reader)
{
    ParcelFile file;
    if (reader.colCount() + 1 < kParcelFileFields) {
        file.problems.push_back(fewFields(1, reader.columns().size(), kParcelFileFields, true));
        return file;
    }
    for (const auto& r : reader.records()) {
        if (r.fields.size() < static_cast<std::size_t>(kParcelFileFields)) {
            file.problems.push_back(fewFields(r.line, r.fields.size(), kParcelFileFields, false));
            continue;
        }
        const auto& f = r.fields;
        CadastralLine l{r.line, f[0], f[2], f[3], f[10], f[11], f[12]};
        std::string bad;
        if (util::trimmedCopy(l.designation).empty())
            bad = "brak oznaczenia działki rolnej";
        bool ok = true;
        const auto area = areaOf(l.area, ok);
        if (!ok || !area)
            bad += (bad.empty() ? "" : ", ") + std::string("powierzchnia \"") + l.area + "\" nie jest liczbą";
        else if (*area < 0)
            bad += (bad.empty() ? "" : ", ") + std::string("powierzchnia \"") + l.area + "\" jest ujemna";
        if (!bad.empty()) {
            file.problems.push_back({r.line, lineText(r.line, bad)});
            continue;
        }
        file.lines.push_back(std::move(l));
    }
    return file;
}

ParcelFile readParcelFile(const std::filesystem::path& path)
{
    const std::string text = readText(path);
    util::CsvReader reader(',');
    try {
        reader.openText(text);
    } catch (const util::CsvError& e) {
        throw PlanImportError(PlanImportError::Kind::Unreadable, std::string(kImportReadErrorText) + "\n" + e.what());
    }
    ParcelFile file = readParcelRecords(reader);
    file.text = text;
    return file;
}

std::string cadastralNumber(std::string_view identifier)
{
    const auto first = identifier.find('.');
    const auto last = identifier.rfind('.');
    if (first == std::string_view::npos || first == last)
        return std::string(identifier);
    // With a map sheet (160902_2.0002.AR_1.259/2) the number still follows the last point.
    return std::string(identifier.substr(last + 1));
}

std::string stagedLineText(const CadastralLine& l)
{
    return l.designation + " | " + l.area + " | " + l.crop + " | " + l.cadastral + " | " + l.field11 + " | " +
           l.field12;
}

std::vector<ImportedParcel> groupParcels(const std::vector<CadastralLine>& lines)
{
    std::vector<ImportedParcel> out;
    std::map<std::string, std::size_t> index;
    for (const auto& l : lines) {
        auto [it, fresh] = index.emplace(l.designation, out.size());
        if (fresh) {
            bool ok = true;
            ImportedParcel p;
            p.designation = l.designation;
            p.cadastral = l.cadastral;
            p.numbers = cadastralNumber(l.cadastral);
            p.area = areaOf(l.area, ok);
            p.crop = l.crop;
            out.push_back(std::move(p));
        } else {
            auto& p = out[it->second];
            p.cadastral += "; " + l.cadastral;
            p.numbers += ", " + cadastralNumber(l.cadastral);
        }
    }
    return out;
}

StagedParcelFile stageParcelFile(store::Database& db, const app::FarmYear& farmYear, const std::filesystem::path& file)
{
    StagedParcelFile staged;
    staged.farmNumber = parcelFileFarmNumber(file);
    if (!isClientFarmNumber(db, farmYear, staged.farmNumber))
        throw PlanImportError(PlanImportError::Kind::FarmNumberMismatch, std::string(kFarmNumberMismatchText));
    ParcelFile read = readParcelFile(file);
    refuseBadLines(std::move(read.problems));

    store::Savepoint unit(db, "stage_parcels");
    db.exec("DELETE FROM load_csv");
    auto ins = db.prepare("INSERT INTO load_csv (a1, a2, a3, a4, a5, a6) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (const auto& l : read.lines) {
        ins.reset();
        ins.bindAll(l.designation, l.area, l.crop, l.cadastral, l.field11, l.field12);
        ins.run();
    }
    unit.commit();
    staged.text = std::move(read.text);
    staged.lines = std::move(read.lines);
    return staged;
}

std::vector<CadastralLine> stagedParcelLines(store::Database& db)
{
    auto st = db.prepare("SELECT a1, a2, a3, a4, a5, a6 FROM load_csv ORDER BY rowid");
    std::vector<CadastralLine> out;
    int n = 1; // the staged lines count from 2, as the file's data lines after the header

    while (st.step()) {
        out.push_back({++n, st.getOptText(0).value_or(""), st.getOptText(1).value_or(""),
                       st.getOptText(2).value_or(""), st.getOptText(3).value_or(""), st.getOptText(4).value_or(""),
                       st.getOptText(5).value_or("")});
    }
    return out;
}

// ---- The file's crop and the crop list ------------------------------------------------------------

namespace {

// The words of a name, lower case, Polish letters as their plain Latin ones.
std::vector<std::string> plainWords(std::string_view text)
{
    static const std::map<std::string, char> polish = {
        {"ą", 'a'}, {"ć", 'c'}, {"ę", 'e'}, {"ł", 'l'}, {"ń", 'n'}, {"ó", 'o'}, {"ś", 's'}, {"ź", 'z'}, {"ż", 'z'},
        {"Ą", 'a'}, {"Ć", 'c'}, {"Ę", 'e'}, {"Ł", 'l'}, {"Ń", 'n'}, {"Ó", 'o'}, {"Ś", 's'}, {"Ź", 'z'}, {"Ż", 'z'}};
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        if (!word.empty())
            words.push_back(std::move(word));
        word.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (std::isalnum(c))
                word += static_cast<char>(std::tolower(c));
            else
                flush();
            ++i;
            continue;
        }
        const std::size_t len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const auto letter = polish.find(std::string(text.substr(i, len)));
        if (letter != polish.end())
            word += letter->second;
        else
            word += std::string(text.substr(i, len)); // another letter stays as it is
        i += len;
    }
    flush();
    return words;
}

} // namespace

std::optional<std::int64_t> matchCrop(std::string_view fileCrop, const std::vector<Choice>& crops)
{
    const std::string name = util::trimmedCopy(fileCrop);
    if (name.empty())
        return std::nullopt;
    for (const auto& c : crops)
        if (util::trimmedCopy(c.text) == name)
            return c.id;
    const auto words = plainWords(name);
    if (words.empty())
        return std::nullopt;
    std::optional<std::int64_t> same;
    int sameCount = 0;
    for (const auto& c : crops)
        if (plainWords(c.text) == words && (!same || *same != c.id)) {
            same = c.id;
            ++sameCount;
        }
    if (sameCount == 1)
        return same;
    if (sameCount > 1)
        return std::nullopt;

    // One name's words all in the other's: the fewest words apart wins; a tie is no match.
    const std::multiset<std::string> fileWords(words.begin(), words.end());
    std::optional<std::int64_t> best;
    std::size_t bestApart = 0;
    bool tie = false;
    for (const auto& c : crops) {
        const auto cw = plainWords(c.text);
        if (cw.empty())
            continue;
        const std::multiset<std::string> cropWords(cw.begin(), cw.end());
        const bool cropInFile = std::includes(fileWords.begin(), fileWords.end(), cropWords.begin(), cropWords.end());
        const bool fileInCrop = std::includes(cropWords.begin(), cropWords.end(), fileWords.begin(), fileWords.end());
        if (!cropInFile && !fileInCrop)
            continue;
        const std::size_t apart = cropInFile ? fileWords.size() - cropWords.size() : cropWords.size() - fileWords.size();
        if (!best || apart < bestApart) {
            best = c.id;
            bestApart = apart;
            tie = false;
        } else if (apart == bestApart && *best != c.id) {
            tie = true;
        }
    }
    if (tie)
        return std::nullopt;
    return best;
}

std::vector<StagedCrop> stagedCrops(store::Database& db)
{
    const auto crops = parcelChoices(db, {}, ParcelLookup::Culture);
    std::vector<StagedCrop> out;
    std::map<std::string, std::size_t> index;
    for (const auto& p : groupParcels(stagedParcelLines(db))) {
        const std::string name = util::trimmedCopy(p.crop);
        if (name.empty())
            continue;
        auto [it, fresh] = index.emplace(name, out.size());
        if (fresh)
            out.push_back({name, 0, matchCrop(name, crops)});
        ++out[it->second].parcels;
    }
    return out;
}

bool farmHasParcels(store::Database& db, const app::FarmYear& farmYear)
{
    return db.scalar<std::int64_t>("SELECT EXISTS (SELECT 1 FROM t_plan_nawozovy WHERE id_info = ?1 AND id_year = ?2)",
                                   farmYear.clientId, farmYear.yearId)
               .value_or(0) != 0;
}

ParcelImportResult createParcelsFromStaging(store::Database& db, const app::FarmYear& farmYear, bool replaceConfirmed,
                                            const ParcelDefaults& d, const CropPicks& picks)
{
    ParcelImportResult result;
    const auto parcels = groupParcels(stagedParcelLines(db));
    if (parcels.empty()) {
        result.outcome = ParcelImportOutcome::NothingStaged;
        return result;
    }
    const auto crops = parcelChoices(db, farmYear, ParcelLookup::Culture);
    for (const auto& [name, id] : picks)
        if (id != 0 && std::none_of(crops.begin(), crops.end(), [id = id](const Choice& c) { return c.id == id; }))
            throw PlanError(PlanErrorKind::UnknownKey, "Uprawy o identyfikatorze " + std::to_string(id) +
                                                           " (wybranej dla \"" + name +
                                                           "\") nie ma na liście upraw; niczego nie zmieniono.");
    auto cropOf = [&](const std::string& fileCrop) -> std::optional<std::int64_t> {
        const auto picked = picks.find(util::trimmedCopy(fileCrop));
        if (picked != picks.end())
            return picked->second;
        return matchCrop(fileCrop, crops);
    };
    const bool replacing = farmHasParcels(db, farmYear);
    if (replacing && !replaceConfirmed) {
        result.outcome = ParcelImportOutcome::NeedsConfirmation;
        return result;
    }

    store::Savepoint unit(db, "import_parcels");
    if (replacing) {
        std::vector<std::int64_t> ids;
        {
            auto st = db.prepare("SELECT id FROM t_plan_nawozovy WHERE id_info = ?1 AND id_year = ?2 ORDER BY id");
            st.bindAll(farmYear.clientId, farmYear.yearId);
            while (st.step())
                ids.push_back(st.getInt64(0));
        }
        for (const auto id : ids) {
            db.exec("DELETE FROM t_plan_nawozovy WHERE id = ?1", id);
            db.exec("DELETE FROM t_plan_nawozovy_mineral_detail WHERE id_plan_nawozovy = ?1", id);
            db.exec("DELETE FROM t_plan_nawozovy_natural_detail WHERE id_plan_nawozovy = ?1", id);
        }
        result.replaced = static_cast<int>(ids.size());
        result.balances = recalcAllBalances(db, farmYear);
    }
    using F = ParcelField;
    const F columns[] = {F::RolDz,      F::NomDz,   F::NomDz2,  F::PowHReal, F::PowH,     F::IdKatGleby,
                         F::IdZPH,      F::IdZP2O5, F::IdZK2O,  F::IdZMg,    F::IdUprawa, F::PlonT,
                         F::IdTypePlant, F::UprawaFile};
    std::string sql = "INSERT INTO t_plan_nawozovy (id_info, id_year";
    std::string values = "?1, ?2";
    int n = 2;
    for (const auto f : columns) {
        sql += ", " + std::string(parcelColumn(f));
        values += ", ?" + std::to_string(++n);
    }
    auto ins = db.prepare(sql + ") VALUES (" + values + ")");
    for (const auto& p : parcels) {
        auto crop = cropOf(p.crop);
        if (crop == 0)
            crop.reset();
        if (!crop)
            ++result.withoutCrop;
        ins.reset();
        ins.bindAll(farmYear.clientId, farmYear.yearId, p.designation, p.cadastral, p.numbers, p.area, p.area,
                    d.katGleby, d.zPh, d.zP2O5, d.zK2O, d.zMg, crop.value_or(d.uprawa), d.plon, d.typePlant, p.crop);
        ins.run();
        ++result.created;
    }
    unit.commit();
    return result;
}

// ---- Practice file --------------------------------------------------------------------------------

std::optional<PracticeKind> practiceKindOf(int pref)
{
    if (pref == 1)
        return PracticeKind::Liquid;
    if (pref == 2)
        return PracticeKind::Solid;
    return std::nullopt;
}

bool groupFitsKind(std::optional<std::int64_t> group, PracticeKind kind)
{
    if (!group)
        return false;
    return kind == PracticeKind::Solid ? *group == 3 : (*group == 4 || *group == 5);
}

PracticeFile readPracticeRecords(const util::CsvReader& reader)
{
    PracticeFile file;
    if (reader.colCount() + 1 < kPracticeFileFields) {
        file.problems.push_back(fewFields(1, reader.columns().size(), kPracticeFileFields, true));
        return file;
    }
    for (const auto& r : reader.records()) {
        if (r.fields.size() < static_cast<std::size_t>(kPracticeFileFields)) {
            file.problems.push_back(fewFields(r.line, r.fields.size(), kPracticeFileFields, false));
            continue;
        }
        const auto& f = r.fields;
        PracticeRow row;
        row.id = r.line;
        row.nDz = f[3];
        row.cult = f[14];
        const std::string kindText = util::trimmedCopy(f[12]);
        const bool second = kindText == "2";
        const std::string& dateText = second ? f[13] : f[10];
        row.typeNaw = second ? "E_OPN" : "E_OBR";
        std::string bad;
        const auto [p, ec] = std::from_chars(kindText.data(), kindText.data() + kindText.size(), row.pref);
        if (kindText.empty() || ec != std::errc() || p != kindText.data() + kindText.size())
            bad = "rodzaj \"" + f[12] + "\" nie jest liczbą";
        const auto date = util::parseFileDate(dateText);
        if (!date)
            bad += (bad.empty() ? "" : ", ") + std::string("data \"") + dateText +
                   "\" nie jest datą (oczekiwano DD.MM.RRRR)";
        if (!bad.empty()) {
            file.problems.push_back({r.line, lineText(r.line, bad)});
            continue;
        }
        row.date = util::formatDate(*date);
        row.term = util::seasonCalc(*date);
        if (!practiceKindOf(row.pref))
            file.leftOut.push_back({r.line, lineText(r.line, "rodzaj " + kindText +
                                                                  " (ani 1, ani 2): wiersz nie będzie pokazany ani "
                                                                  "zapisany")});
        file.rows.push_back(std::move(row));
    }
    return file;
}

PracticeFile readPracticeFile(const std::filesystem::path& path)
{
    util::CsvReader reader(';');
    try {
        reader.open(path);
    } catch (const util::CsvError& e) {
        throw PlanImportError(PlanImportError::Kind::Unreadable, std::string(kImportReadErrorText) + "\n" + e.what());
    }
    return readPracticeRecords(reader);
}

std::string practicePeriodText(store::Database& db, const app::FarmYear& farmYear)
{
    const auto text = db.scalar<std::string>("SELECT year FROM t_year WHERE id = ?1", farmYear.yearId).value_or("");
    int year = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), year);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size())
        return "Okres raportowania: ";
    const auto range = pickerRange(year);
    return "Okres raportowania: " + util::formatDate(range.start) + "-" + util::formatDate(range.end);
}

std::vector<FertilizerChoice> practiceFertilizers(store::Database& db, const app::FarmYear& farmYear,
                                                   PracticeKind kind)
{
    auto st = db.prepare("SELECT id, name, saldo, id_group_ob_przed FROM t_list_natural WHERE id_info = ?1 AND "
                         "id_year = ?2 ORDER BY id_year, id_info, id_natural_fert, id_1");
    st.bindAll(farmYear.clientId, farmYear.yearId);
    std::vector<FertilizerChoice> out;
    while (st.step())
        if (groupFitsKind(st.getOptInt64(3), kind))
            out.push_back({st.getInt64(0), st.getOptText(1).value_or(""), st.getOptDouble(2)});
    return out;
}

std::string practiceStoreSummary(const PracticeStoreResult& r, bool saved)
{
    std::string text = (saved ? "Zapisano dawek nawozów: " : "Dawek nawozów do zapisania: ") + std::to_string(r.stored) + ".";
    if (!r.unmatched.empty()) {
        text += "\nPominięto wierszy bez działki rolnej w planie: " + std::to_string(r.unmatched.size()) + " (";
        std::set<std::string> shown;
        bool first = true;
        for (const auto& row : r.unmatched)
            if (shown.insert(row.nDz).second) {
                text += (first ? "\"" : ", \"") + row.nDz + "\"";
                first = false;
            }
        text += ").";
    }
    if (!r.refused.empty()) {
        text += "\nOdrzucono wierszy: " + std::to_string(r.refused.size()) + ":";
        for (const auto& p : r.refused)
            text += "\n" + p.text;
    }
    if (r.incomplete > 0)
        text += "\nPominięto wierszy niekompletnych (bez nawozu, dawki lub daty): " + std::to_string(r.incomplete) +
                ".";
    return text;
}

std::vector<ImportLineProblem> PracticeImport::load(const std::filesystem::path& file)
{
    rows_.clear();
    stored_.clear();
    kind_ = PracticeKind::Liquid;
    if (!isClientFarmNumber(*db_, farmYear_, practiceFileFarmNumber(file)))
        throw PlanImportError(PlanImportError::Kind::FarmNumberMismatch, std::string(kFarmNumberMismatchText));
    PracticeFile read = readPracticeFile(file);
    refuseBadLines(std::move(read.problems));
    std::map<int, std::string> terms;
    {
        auto st = db_->prepare("SELECT id, name_term FROM t_term");
        while (st.step())
            terms[st.getInt(0)] = st.getOptText(1).value_or("");
    }
    for (auto& r : read.rows)
        r.termName = terms.count(r.term) ? terms[r.term] : std::to_string(r.term);
    rows_ = std::move(read.rows);
    return std::move(read.leftOut);
}

std::vector<PracticeRow> PracticeImport::shownRows() const
{
    std::vector<PracticeRow> out;
    for (const auto& r : rows_)
        if (practiceKindOf(r.pref) == kind_)
            out.push_back(r);
    return out;
}

const PracticeRow* PracticeImport::row(int id) const
{
    const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const PracticeRow& r) { return r.id == id; });
    return it == rows_.end() ? nullptr : &*it;
}

void PracticeImport::assign(const std::vector<int>& ids, std::optional<std::int64_t> fertilizerId,
                            std::string_view doseText)
{
    constexpr const char* kFertilizerLabel = "Planowany rodzaj nawozu naturalnego";
    constexpr const char* kDoseLabel = "Ilość w t/ha lub m3/ha";
    std::string name;
    if (fertilizerId) {
        const auto offered = practiceFertilizers(*db_, farmYear_, kind_);
        const auto it = std::find_if(offered.begin(), offered.end(),
                                     [&](const FertilizerChoice& c) { return c.id == *fertilizerId; });
        if (it == offered.end())
            throw unknownKeyError("id_naw", kFertilizerLabel, std::to_string(*fertilizerId));
        name = it->name;
    }
    bool ok = true;
    const auto dose = parseTypedNumber(doseText, ok);
    if (!ok)
        throw notANumberError("col", kDoseLabel, doseText);
    if (dose && *dose < 0)
        throw negativeError("col", kDoseLabel, doseText);
    for (const int id : ids) {
        const auto* r = row(id);
        if (!r || practiceKindOf(r->pref) != kind_)
            throw PlanError(PlanError::Kind::Refused,
                            "Wiersz " + std::to_string(id) + " nie jest wierszem pokazanego rodzaju nawozu.");
    }
    for (auto& r : rows_) {
        if (std::find(ids.begin(), ids.end(), r.id) == ids.end())
            continue;
        if (fertilizerId) {
            r.fertilizerId = *fertilizerId;
            r.fertilizerName = name;
        }
        if (dose)
            r.dose = *dose;
    }
}

int PracticeImport::remove(const std::vector<int>& ids)
{
    const auto before = rows_.size();
    std::erase_if(rows_, [&](const PracticeRow& r) { return std::find(ids.begin(), ids.end(), r.id) != ids.end(); });
    return static_cast<int>(before - rows_.size());
}

bool PracticeImport::hasAssignments() const
{
    return std::any_of(rows_.begin(), rows_.end(), [this](const PracticeRow& r) {
        if (r.fertilizerId == 0 && r.dose == 0)
            return false;
        const auto stored = stored_.find(r.id);
        return stored == stored_.end() || stored->second != std::make_pair(r.fertilizerId, r.dose);
    });
}

std::map<std::string, std::int64_t> PracticeImport::parcelsByDesignation() const
{
    std::map<std::string, std::int64_t> parcels;
    auto st = db_->prepare("SELECT id, rol_dz FROM t_plan_nawozovy WHERE id_info = ?1 AND id_year = ?2 ORDER BY id");
    st.bindAll(farmYear_.clientId, farmYear_.yearId);
    while (st.step())
        parcels.emplace(st.getOptText(1).value_or(""), st.getInt64(0));
    return parcels;
}

std::vector<int> PracticeImport::unmatchedRowIds() const
{
    const auto parcels = parcelsByDesignation();
    std::vector<int> out;
    for (const auto& r : rows_)
        if (!parcels.count(r.nDz))
            out.push_back(r.id);
    return out;
}

PracticeStoreResult PracticeImport::store()
{
    store::Savepoint unit(*db_, "import_practice");
    std::vector<const PracticeRow*> inserted;
    auto result = write(inserted);
    unit.commit();
    for (const auto* r : inserted)
        stored_[r->id] = {r->fertilizerId, r->dose};
    return result;
}

std::optional<std::string> PracticeImport::storeQuestion()
{
    const auto parcels = parcelsByDesignation();
    ApplicationTarget target;
    target.kind = ApplicationKind::Natural;
    for (const auto& r : rows_) {
        const auto parcel = parcels.find(r.nDz);
        if (!practiceKindOf(r.pref) || !r.complete() || parcel == parcels.end())
            continue;
        target.parcels.push_back(parcel->second);
        target.fertilizers.push_back(r.fertilizerId);
    }
    if (target.parcels.empty())
        return std::nullopt;
    std::vector<const PracticeRow*> inserted;
    return applicationQuestion(applicationWarnings(*db_, farmYear_, target, [&] { write(inserted); }));
}

PracticeStoreResult PracticeImport::write(std::vector<const PracticeRow*>& inserted)
{
    PracticeStoreResult result;
    const auto parcels = parcelsByDesignation();
    std::vector<std::int64_t> touchedParcels, fertilizers;
    auto note = [](std::vector<std::int64_t>& list, std::int64_t id) {
        if (std::find(list.begin(), list.end(), id) == list.end())
            list.push_back(id);
    };

    auto ins = db_->prepare("INSERT INTO t_plan_nawozovy_natural_detail (id_plan_nawozovy, data_add_natural, id_term, "
                            "id_naw_natural, col_naw_natur_tn, chk_fact_data) VALUES (?1, ?2, ?3, ?4, ?5, 1)");
    for (const auto& r : rows_) {
        if (!practiceKindOf(r.pref))
            continue; // a kind neither 1 nor 2 is never shown nor stored
        if (!r.complete()) {
            ++result.incomplete;
            continue;
        }
        const auto parcel = parcels.find(r.nDz);
        if (parcel == parcels.end()) {
            result.unmatched.push_back(r);
            continue;
        }
        // The checks of an application typed in the dialog: a parcel with a crop and a yield,
        // the date inside the farming year and the window of its term.
        try {
            auto check = ApplicationRow::create(*db_, ApplicationKind::Natural, parcel->second);
            check.setTerm(r.term);
            check.setFertilizer(r.fertilizerId);
            char dose[32];
            const auto written = std::to_chars(dose, dose + sizeof dose, r.dose); // a point, whatever the locale
            check.setDose(std::string(dose, written.ptr));
            check.setDate(r.date);
            check.check();
        } catch (const PlanError& e) {
            result.refused.push_back({r.id, lineText(r.id, e.what())});
            continue;
        }
        ins.reset();
        ins.bindAll(parcel->second, r.date, r.term, r.fertilizerId, util::round2(r.dose));
        ins.run();
        ++result.stored;
        result.storedRows.push_back(r.id);
        inserted.push_back(&r);
        note(touchedParcels, parcel->second);
        note(fertilizers, r.fertilizerId);
    }
    for (const auto id : fertilizers)
        recalcNn(*db_, farmYear_, id);
    if (!touchedParcels.empty()) {
        auto recalculator = Recalculator::forFarmYear(*db_, farmYear_);
        for (const auto id : touchedParcels)
            recalculator.recalcParcel(id);
        result.report = recalculator.report();
    }
    result.parcels = static_cast<int>(touchedParcels.size());
    return result;
}

} // namespace zentrix::plan

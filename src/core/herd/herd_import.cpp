#include "herd/herd_import.h"

#include "app/clients.h"
#include "herd/herd_fields.h"
#include "herd/herd_type.h"
#include "util/rounding.h"
#include "util/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>

namespace zentrix::herd {

using store::Database;

namespace {

using util::lineText;

bool number(std::string_view t, int& out)
{
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return !t.empty() && ec == std::errc() && p == t.data() + t.size();
}

// "yyyy-mm-dd", the register's form, or the program's "dd.mm.yyyy".
std::optional<util::Date> parseFileDate(std::string_view text)
{
    return util::parseFileDate(text);
}

// Days since 1970-01-01 of a valid date (the civil calendar).
long dayNumber(const util::Date& d)
{
    const int y = d.year - (d.month <= 2 ? 1 : 0);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153L * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool isCattle(std::string_view species)
{
    return app::toUpperPolish(util::trimmedCopy(species)) == "BYDŁO";
}

// The class chains and the upper age bounds (days) of their classes.
constexpr std::array<int, 4> kBounds = {182, 364, 547, 809};
constexpr std::array<int, 5> kDairyFemale = {10, 7, 6, 5, 3};
constexpr std::array<int, 4> kDairyMale = {10, 9, 8, 1};
constexpr std::array<int, 5> kBeefFemale = {112, 109, 108, 107, 104};
constexpr std::array<int, 4> kBeefMale = {112, 111, 110, 103};

constexpr std::array<std::pair<int, int>, 8> kTwins = {
    {{1, 103}, {3, 104}, {5, 107}, {6, 108}, {7, 109}, {8, 110}, {9, 111}, {10, 112}}};

// The index in a chain of `size` classes of the class whose age band holds `days`.
std::size_t classIndex(long days, std::size_t size)
{
    std::size_t i = 0;
    while (i + 1 < size && days > kBounds[i])
        ++i;
    return i;
}

std::string yearText(Database& db, std::int64_t yearId)
{
    return db.scalar<std::string>("SELECT year FROM t_year WHERE id = ?1", yearId).value_or("");
}

} // namespace

HerdImportError::HerdImportError(std::vector<LineProblem> problems)
    : std::runtime_error([&] {
          std::string m(kReadErrorText);
          for (const auto& p : problems)
              m += "\n" + p.text;
          return m;
      }()),
      problems_(std::move(problems))
{
}

HerdImportError::HerdImportError(const std::string& message) : std::runtime_error(message) {}

namespace {

LineProblem shortHeader(int fields)
{
    return {1, lineText(1, "za mało pól w nagłówku (" + std::to_string(fields) + ", potrzeba " +
                               std::to_string(kHerdFileFields) + ")")};
}

// Whether the record lacks fields (its problem noted).
bool tooFewFields(const util::CsvRecord& r, std::vector<LineProblem>& problems)
{
    if (r.fields.size() >= static_cast<std::size_t>(kHerdFileFields))
        return false;
    problems.push_back({r.line, lineText(r.line, "za mało pól (" + std::to_string(r.fields.size()) + ", potrzeba " +
                                                     std::to_string(kHerdFileFields) + ")")});
    return true;
}

} // namespace

HerdFile readHerdRecords(const util::CsvReader& reader)
{
    HerdFile file;
    if (reader.colCount() + 1 < kHerdFileFields) {
        file.problems.push_back(shortHeader(reader.colCount() + 1));
        return file;
    }
    file.animals.reserve(reader.records().size());
    for (const auto& r : reader.records()) {
        if (tooFewFields(r, file.problems))
            continue;
        const auto& f = r.fields;
        file.animals.push_back({r.line, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]});
    }
    return file;
}

void streamHerdFile(const std::filesystem::path& path, const std::function<void(AnimalLine&&)>& animal,
                    std::vector<LineProblem>& problems)
{
    util::CsvReader reader(';');
    bool headerChecked = false;
    bool shortHeaderFound = false;
    try {
        reader.stream(path, [&](util::CsvRecord&& r) {
            if (!headerChecked) {
                headerChecked = true;
                shortHeaderFound = reader.colCount() + 1 < kHerdFileFields;
            }
            if (shortHeaderFound || tooFewFields(r, problems))
                return;
            auto& f = r.fields;
            animal({r.line, std::move(f[0]), std::move(f[1]), std::move(f[2]), std::move(f[3]), std::move(f[4]),
                    std::move(f[5]), std::move(f[6]), std::move(f[7]), std::move(f[8])});
        });
    } catch (const util::CsvError& e) {
        throw HerdImportError(std::string(kReadErrorText) + "\n" + e.what());
    }
    if (!headerChecked)
        shortHeaderFound = reader.colCount() + 1 < kHerdFileFields;
    if (shortHeaderFound)
        problems.push_back(shortHeader(reader.colCount() + 1));
}

HerdFile readHerdFile(const std::filesystem::path& path)
{
    HerdFile file;
    streamHerdFile(path, [&](AnimalLine&& a) { file.animals.push_back(std::move(a)); }, file.problems);
    return file;
}

bool isFarmHerdNumber(std::string_view keeper, std::string_view farm)
{
    const std::string k = util::trimmedCopy(keeper);
    const std::string f = util::trimmedCopy(farm);
    if (k == f)
        return !f.empty();
    // The herd number: the farm's nine digits, a dash and the herd's own digits (012345676-001).
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (f.size() != 9 || !std::all_of(f.begin(), f.end(), isDigit) || k.size() < 11 || k.compare(0, 9, f) != 0 ||
        k[9] != '-')
        return false;
    return std::all_of(k.begin() + 10, k.end(), isDigit);
}

bool isDairyBreed(std::string_view breed)
{
    const std::string b = app::toUpperPolish(util::trimmedCopy(breed));
    return b == "HO" || b == "ZR" || b == "ZB" || b == "IN" || b == "NR";
}

std::optional<int> twinClass(int classId)
{
    for (const auto& [dairy, beef] : kTwins) {
        if (classId == dairy)
            return beef;
        if (classId == beef)
            return dairy;
    }
    return std::nullopt;
}

bool isDairyClass(int classId)
{
    return classId >= 1 && classId <= 10;
}

std::optional<ClassMove> classMove(int classId)
{
    const auto twin = twinClass(classId);
    if (!twin)
        return std::nullopt;
    if (isDairyClass(classId))
        return ClassMove{kToBeefCommand, kToBeefQuestion, *twin};
    return ClassMove{kToDairyCommand, kToDairyQuestion, *twin};
}

void classifyAnimal(const AnimalLine& a, const app::Period& period, Classification& out,
                    const std::function<void(WorkRow&&)>& row)
{
    const long S = dayNumber(period.from);
    const long E = dayNumber(period.to);
    if (!isCattle(a.species))
        return;
    const auto cameIn = parseFileDate(a.cameIn);
    const auto born = parseFileDate(a.born);
    const bool hasLeft = !util::trimmedCopy(a.left).empty();
    const auto left = hasLeft ? parseFileDate(a.left) : std::nullopt;
    std::string bad;
    auto badDate = [&](const char* label, const std::string& text) {
        bad += (bad.empty() ? "" : ", ") + std::string(label) + " \"" + text + "\" nie jest datą";
    };
    if (!cameIn)
        badDate("data przybycia", a.cameIn);
    if (hasLeft && !left)
        badDate("data wyjścia", a.left);
    if (!born)
        badDate("data urodzenia", a.born);
    if (!bad.empty()) {
        out.problems.push_back({a.line, lineText(a.line, bad + " (oczekiwano RRRR-MM-DD, DD-MM-RRRR lub DD.MM.RRRR)")});
        return;
    }
    const long p = dayNumber(*cameIn);
    const long r = dayNumber(*born);
    const long w = left ? dayNumber(*left) : 0;
    const bool before = p < S;
    const long days = before ? (S - r) - 1 : p - r;
    long stay = 0;
    if (!hasLeft) {
        if (before)
            stay = 364;
        else if (p <= E)
            stay = 364 - (p - S);
    } else {
        if (!before && w <= E)
            stay = w - p;
        else if (before && w <= E)
            stay = w - S;
        else if (before && w > E)
            stay = 364;
        else if (!before && w > E)
            stay = E - p;
    }
    const std::string sex = util::trimmedCopy(a.sex);
    if (stay < 0 || sex.empty() || days < 0 || p > E)
        return;

    const bool female = sex == "XX";
    const bool male = sex == "XY";
    const long ageAtEnd = days + stay;
    if (!female && !male && ageAtEnd > kBounds[0]) {
        out.leftOut.push_back({a.line, lineText(a.line, "zwierzę " + util::trimmedCopy(a.ident) + " ma płeć \"" + sex +
                                                           "\" (ani XX, ani XY) i ponad 182 dni; pominięte")});
        return;
    }
    const bool dairy = isDairyBreed(a.breed);
    const int* chain = nullptr;
    std::size_t size = 0;
    if (male) {
        chain = dairy ? kDairyMale.data() : kBeefMale.data();
        size = kDairyMale.size();
    } else {
        // A calf of unknown sex never leaves the calf class (above).
        chain = dairy ? kDairyFemale.data() : kBeefFemale.data();
        size = kDairyFemale.size();
    }
    const std::size_t first = classIndex(days, size);
    const std::size_t last = std::max(first, classIndex(ageAtEnd, size));
    const bool present = before;
    const bool leftInPeriod = hasLeft && w <= E;
    for (std::size_t i = first; i <= last; ++i) {
        WorkRow w;
        w.ident = a.ident;
        w.classId = chain[i];
        if (i == first) {
            if (present)
                w.stanNaPocz = 1;
            else
                w.prZZakup = w.prRazem = 1;
        } else {
            w.prZPrzek = w.prRazem = 1;
        }
        if (i < last) {
            w.rozPrzek = w.rozRazem = 1;
        } else if (leftInPeriod) {
            w.rozSprzed = 1;
            w.rozRazem = 1;
        } else {
            w.stanNaKon = 1;
        }
        row(std::move(w));
    }
    ++out.animals;
    out.keeper = a.keeper;
}

Classification classifyAnimals(const std::vector<AnimalLine>& animals, const app::Period& period)
{
    Classification out;
    out.rows.reserve(animals.size() * 2);
    for (const auto& a : animals)
        classifyAnimal(a, period, out, [&](WorkRow&& w) { out.rows.push_back(std::move(w)); });
    return out;
}

std::map<std::string, BirthDates> birthDatesOf(const std::vector<AnimalLine>& animals)
{
    std::map<std::string, BirthDates> out;
    for (const auto& a : animals) {
        const auto born = parseFileDate(a.born);
        const auto cameIn = parseFileDate(a.cameIn);
        if (!born || !cameIn)
            continue;
        auto it = out.find(a.ident);
        if (it == out.end())
            out.emplace(a.ident, BirthDates{*born, *cameIn});
        else if (dayNumber(*born) >= dayNumber(it->second.born))
            it->second = {*born, *cameIn};
    }
    return out;
}

namespace {

// A work row's counts added to its class's summary row (the births and purchases apart).
ClassSummaryRow& addCounts(std::map<int, ClassSummaryRow>& byClass, const WorkRow& w)
{
    auto& s = byClass[w.classId];
    s.classId = w.classId;
    s.stanNaPocz += w.stanNaPocz;
    s.prZPrzek += w.prZPrzek;
    s.prRazem += w.prRazem;
    s.rozSprzed += w.rozSprzed;
    s.rozPrzek += w.rozPrzek;
    s.rozRazem += w.rozRazem;
    s.stanNaKon += w.stanNaKon;
    return s;
}

bool bornHere(long born, long cameIn, long start)
{
    return born >= start && cameIn >= start && born + 10 >= cameIn;
}

// The class rows in ascending order of the class with their names and derived figures.
std::vector<ClassSummaryRow> finishSummary(std::map<int, ClassSummaryRow>& byClass,
                                           const std::function<ClassInfo(int)>& classInfo)
{
    std::vector<ClassSummaryRow> out;
    out.reserve(byClass.size());
    for (auto& [id, s] : byClass) {
        const ClassInfo info = classInfo(id);
        s.group = info.group;
        s.name = info.name;
        s.months = info.months;
        const double pocz = s.stanNaPocz, kon = s.stanNaKon, roz = s.rozRazem;
        if (s.months) {
            const double m = *s.months;
            if (m == 12) {
                s.przelotow = util::round2((pocz + kon) / 2);
                s.stanSr = util::round2((pocz + kon) / 2);
                if (info.coefDJP)
                    s.djp = util::round2((pocz + kon) / 2 * *info.coefDJP);
            } else {
                s.przelotow = util::round2(roz + (kon - pocz) / 2);
                s.stanSr = util::round2((roz + (kon - pocz) / 2) * m / 12);
                if (info.coefDJP)
                    s.djp = util::round2((roz + (kon - pocz) / 2) * m / 12 * *info.coefDJP + 0.0001);
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

} // namespace

std::vector<ClassSummaryRow> summarize(const std::vector<WorkRow>& rows, const std::map<std::string, BirthDates>& births,
                                       const app::Period& period, const std::function<ClassInfo(int)>& classInfo)
{
    const long S = dayNumber(period.from);
    std::map<int, ClassSummaryRow> byClass;
    for (const auto& w : rows) {
        auto& s = addCounts(byClass, w);
        bool birth = false;
        if (w.stanNaPocz == 0 && (w.classId == kDairyCalf || w.classId == kBeefCalf)) {
            const auto it = births.find(w.ident);
            if (it != births.end())
                birth = bornHere(dayNumber(it->second.born), dayNumber(it->second.cameIn), S);
        }
        if (birth)
            ++s.prZUr;
        else if (w.stanNaPocz == 0 && w.prZPrzek == 0)
            ++s.prZZakup;
    }
    return finishSummary(byClass, classInfo);
}

SummaryTally::SummaryTally(const app::Period& period) : start_(static_cast<int>(dayNumber(period.from))) {}

void SummaryTally::reserve(std::size_t animals)
{
    animals_.reserve(animals);
}

void SummaryTally::addRow(const WorkRow& w)
{
    auto& s = addCounts(byClass_, w);
    if (w.stanNaPocz == 0 && (w.classId == kDairyCalf || w.classId == kBeefCalf)) {
        // The animal's lines may still come: whether it was born here is told at the end.
        const Animal& animal = animals_.try_emplace(w.ident).first->second;
        calves_.push_back({w.classId, &animal, w.prZPrzek != 0});
    } else if (w.stanNaPocz == 0 && w.prZPrzek == 0) {
        ++s.prZZakup;
    }
}

void SummaryTally::addDates(const std::string& ident, int born, int cameIn)
{
    Animal& a = animals_.try_emplace(ident).first->second;
    if (!a.dated || born >= a.born)
        a = {born, cameIn, true};
}

void SummaryTally::addLine(const std::string& ident, std::string_view born, std::string_view cameIn)
{
    const auto b = parseFileDate(born);
    const auto c = parseFileDate(cameIn);
    if (b && c)
        addDates(ident, static_cast<int>(dayNumber(*b)), static_cast<int>(dayNumber(*c)));
}

void SummaryTally::addBirth(const std::string& ident, const BirthDates& dates)
{
    addDates(ident, static_cast<int>(dayNumber(dates.born)), static_cast<int>(dayNumber(dates.cameIn)));
}

std::vector<ClassSummaryRow> SummaryTally::summary(const std::function<ClassInfo(int)>& classInfo) const
{
    std::map<int, ClassSummaryRow> byClass = byClass_;
    for (const auto& calf : calves_) {
        auto& s = byClass[calf.classId];
        const Animal& a = *calf.animal;
        if (a.dated && bornHere(a.born, a.cameIn, start_))
            ++s.prZUr;
        else if (!calf.movedUp)
            ++s.prZZakup;
    }
    return finishSummary(byClass, classInfo);
}

const std::vector<SummaryColumnInfo>& summaryColumns()
{
    static const std::vector<SummaryColumnInfo> columns = {
        {SummaryColumn::Group, "group_name", "Grup zwierząt", false, false},
        {SummaryColumn::Name, "name", "Rodzaj zwierząt", false, false},
        {SummaryColumn::StanNaPocz, "stan_na_pocz", "Stan na początku roku", true, false},
        {SummaryColumn::PrRazem, "pr_razem", "Przychody razem", true, false},
        {SummaryColumn::RozRazem, "roz_razem", "Rozchody razem", true, false},
        {SummaryColumn::StanNaKon, "stan_na_kon", "Stan na koniec roku", true, false},
        {SummaryColumn::StanSr, "stan_sr",
         "Metoda 1 Obliczenia według wzorów CDR(bydło mleczne, bydło mięsne)|Stan średnio- roczny", false, true},
        {SummaryColumn::Djp, "col_DJP", "Metoda 1 Obliczenia według wzorów CDR(bydło mleczne, bydło mięsne)|Ilość DJP",
         true, true},
    };
    return columns;
}

std::optional<double> summaryValue(const ClassSummaryRow& r, SummaryColumn c)
{
    switch (c) {
    case SummaryColumn::Group:
    case SummaryColumn::Name: return std::nullopt;
    case SummaryColumn::StanNaPocz: return r.stanNaPocz;
    case SummaryColumn::PrRazem: return r.prRazem;
    case SummaryColumn::RozRazem: return r.rozRazem;
    case SummaryColumn::StanNaKon: return r.stanNaKon;
    case SummaryColumn::StanSr: return r.stanSr;
    case SummaryColumn::Djp: return r.djp;
    }
    return std::nullopt;
}

std::optional<double> summaryTotal(const std::vector<ClassSummaryRow>& rows, SummaryColumn c)
{
    double sum = 0;
    for (const auto& r : rows) {
        const auto v = summaryValue(r, c);
        if (!v)
            return std::nullopt;
        sum += *v;
    }
    return util::round2(sum);
}

std::string importPeriodText(const app::Period& p)
{
    return "Okres raportowania dla obrotu stada od: " + util::formatIsoDate(p.from) + " do " +
           util::formatIsoDate(p.to);
}

// ---- On the database ---------------------------------------------------------------------------

app::Period importPeriod(Database& db, const app::FarmYear& farmYear, int pOs)
{
    const std::string text = yearText(db, farmYear.yearId);
    int year = 0;
    const auto period = number(text, year) ? app::reportingPeriod(year, pOs) : std::nullopt;
    if (!period)
        throw HerdImportError("Nie można ustalić okresu raportowania (rok \"" + text + "\", początek okresu " +
                              std::to_string(pOs) + ").");
    return *period;
}

namespace {

std::function<ClassInfo(int)> classInfoFrom(Database& db)
{
    return [&db](int id) {
        ClassInfo info;
        if (const auto t = loadAnimalType(db, id)) {
            info.group = t->groupName;
            info.name = t->name;
            info.coefDJP = t->coefDJP();
            info.months = t->timeP();
        }
        return info;
    };
}

std::string farmNumber(Database& db, const app::FarmYear& fy)
{
    return util::trimmedCopy(db.scalar<std::string>("SELECT code_firm FROM t_info WHERE id = ?1", fy.clientId).value_or(""));
}

// The keeper number of the last animal of the work table (the animal of its last row).
std::optional<std::string> loadedKeeper(Database& db, const app::FarmYear& fy)
{
    const auto ident = db.scalar<std::string>(
        "SELECT nom_ident FROM t_obrot_stada_2 WHERE id_info = ?1 AND id_year = ?2 ORDER BY rowid DESC LIMIT 1",
        fy.clientId, fy.yearId);
    if (!ident)
        return std::nullopt;
    return db.scalar<std::string>("SELECT nm_pr FROM List_os_3 WHERE id_info = ?1 AND id_year = ?2 AND "
                                  "num_ident = ?3 ORDER BY rowid DESC LIMIT 1",
                                  fy.clientId, fy.yearId, *ident);
}

} // namespace

namespace {

// The size of an animal line of the register's file, for sizing the tally before reading.
constexpr int kLineBytesEstimate = 60;

} // namespace

LoadResult loadHerdFile(Database& db, const app::FarmYear& fy, const std::filesystem::path& file, int pOs,
                        const std::function<void(int, int)>& progress)
{
    const app::Period period = importPeriod(db, fy, pOs);
    std::error_code sizeError;
    const std::uintmax_t fileSize = std::filesystem::file_size(file, sizeError);
    const int total = sizeError ? 0 : static_cast<int>(std::min<std::uintmax_t>(fileSize, INT_MAX));

    // Each line is classified and written as it is read; only the counts per class and the dates
    // per animal stay in memory. A bad line anywhere undoes the unit, so nothing of the file is kept.
    store::Savepoint unit(db, "herd_file");
    db.exec("DELETE FROM List_os_3 WHERE id_info = ?1 AND id_year = ?2", fy.clientId, fy.yearId);
    db.exec("DELETE FROM t_obrot_stada_2");
    auto insLine = db.prepare("INSERT INTO List_os_3 (num_dz, nm_pr, num_ident, Gatunek, data_p, data_w, Pl, Rasa, "
                              "Data_r, id_info, id_year) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    auto insRow = db.prepare("INSERT INTO t_obrot_stada_2 (nom_ident, id_year, id_info, id_type_animal, stan_na_pocz, "
                             "pr_z_przek, pr_z_zakup, pr_razem, roz_przek, roz_sprzed, roz_razem, stan_na_kon) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    std::vector<LineProblem> problems; // lines with too few fields
    Classification c;                  // its rows stay empty: they go to the table and the tally
    SummaryTally tally(period);
    tally.reserve(static_cast<std::size_t>(total / kLineBytesEstimate));
    int linesRead = 0;
    std::uintmax_t bytesRead = 0;
    streamHerdFile(
        file,
        [&](AnimalLine&& a) {
            ++linesRead;
            tally.addLine(a.ident, a.born, a.cameIn);
            classifyAnimal(a, period, c, [&](WorkRow&& w) {
                tally.addRow(w);
                if (!problems.empty() || !c.problems.empty())
                    return;
                insRow.reset();
                insRow.bindAll(w.ident, fy.yearId, fy.clientId, w.classId, w.stanNaPocz, w.prZPrzek, w.prZZakup,
                               w.prRazem, w.rozPrzek, w.rozSprzed, w.rozRazem, w.stanNaKon);
                insRow.run();
            });
            if (problems.empty() && c.problems.empty()) {
                insLine.reset();
                insLine.bindAll(a.numDz, a.keeper, a.ident, a.species, a.cameIn, a.left, a.sex, a.breed, a.born,
                                fy.clientId, fy.yearId);
                insLine.run();
            }
            if (!progress)
                return;
            // The line's bytes as read: its fields, eight delimiters and the line end.
            bytesRead += a.numDz.size() + a.keeper.size() + a.ident.size() + a.species.size() + a.cameIn.size() +
                         a.left.size() + a.sex.size() + a.breed.size() + a.born.size() + 10;
            if (linesRead % 500 == 0)
                progress(static_cast<int>(std::min<std::uintmax_t>(bytesRead, total > 0 ? total - 1 : 0)), total);
        },
        problems);
    problems.insert(problems.end(), c.problems.begin(), c.problems.end());
    if (!problems.empty()) {
        std::sort(problems.begin(), problems.end(),
                  [](const LineProblem& a, const LineProblem& b) { return a.line < b.line; });
        throw HerdImportError(std::move(problems));
    }
    if (linesRead == 0 && problems.empty())
        throw HerdImportError(std::string(kNoAnimalLinesText));
    unit.commit();
    if (progress)
        progress(total, total);

    LoadResult result;
    result.linesRead = linesRead;
    result.animals = c.animals;
    result.keeper = c.keeper.value_or("");
    result.leftOut = std::move(c.leftOut);
    result.otherFarm = !c.keeper || !isFarmHerdNumber(*c.keeper, farmNumber(db, fy));
    if (!result.otherFarm)
        result.summary = tally.summary(classInfoFrom(db));
    return result;
}

std::vector<ClassSummaryRow> classSummary(Database& db, const app::FarmYear& fy, int pOs)
{
    const app::Period period = importPeriod(db, fy, pOs);
    SummaryTally tally(period);
    auto rows = db.prepare("SELECT nom_ident, id_type_animal, stan_na_pocz, pr_z_przek, pr_z_zakup, pr_razem, "
                           "roz_przek, roz_sprzed, roz_razem, stan_na_kon FROM t_obrot_stada_2 WHERE id_info = ?1 AND "
                           "id_year = ?2 ORDER BY rowid");
    rows.bindAll(fy.clientId, fy.yearId);
    while (rows.step())
        tally.addRow({rows.getOptText(0).value_or(""), rows.getInt(1), rows.getInt(2), rows.getInt(3), rows.getInt(4),
                      rows.getInt(5), rows.getInt(6), rows.getInt(7), rows.getInt(8), rows.getInt(9)});
    auto lines = db.prepare("SELECT num_ident, Data_r, data_p FROM List_os_3 WHERE id_info = ?1 AND id_year = ?2 "
                            "ORDER BY rowid");
    lines.bindAll(fy.clientId, fy.yearId);
    while (lines.step())
        tally.addLine(lines.getOptText(0).value_or(""), lines.getOptText(1).value_or(""),
                      lines.getOptText(2).value_or(""));
    return tally.summary(classInfoFrom(db));
}

int moveClass(Database& db, const app::FarmYear& fy, int classId)
{
    const auto twin = twinClass(classId);
    if (!twin)
        throw HerdImportError("Klasy " + std::to_string(classId) + " nie można przenieść między bydłem mlecznym a "
                              "mięsnym.");
    return db.exec("UPDATE t_obrot_stada_2 SET id_type_animal = ?1 WHERE id_type_animal = ?2 AND id_info = ?3 AND "
                   "id_year = ?4",
                   *twin, classId, fy.clientId, fy.yearId);
}

std::string replaceHerdQuestion(const std::vector<ReplacedRow>& rows)
{
    std::string text = "Baza danych zawiera już dane o bydle (wierszy obrotu stada: " + std::to_string(rows.size()) + "):";
    for (const auto& r : rows)
        text += "\n    " + r.name;
    text += "\nPodczas ładowania nowych danych z pliku te wiersze zostaną zastąpione; wiersze innych zwierząt "
            "pozostaną bez zmian. Czy na pewno chcesz załadować informacje z pliku?";
    return text;
}

const std::vector<int>& importedClasses()
{
    static const std::vector<int> classes = [] {
        std::vector<int> all;
        for (const auto* chain : {&kDairyMale, &kBeefMale})
            all.insert(all.end(), chain->begin(), chain->end());
        for (const auto* chain : {&kDairyFemale, &kBeefFemale})
            all.insert(all.end(), chain->begin(), chain->end());
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }();
    return classes;
}

std::vector<ReplacedRow> cattleRowsToReplace(Database& db, const app::FarmYear& fy)
{
    auto st = db.prepare("SELECT o.id_type_animal, t.name FROM t_obrot_stada o JOIN t_type_animal t ON "
                         "t.id = o.id_type_animal WHERE o.id_info = ?1 AND o.id_year = ?2 AND t.id_group_animal "
                         "IN (?3, ?4) ORDER BY o.id_type_animal, o.rowid");
    st.bindAll(fy.clientId, fy.yearId, kCattleGroups[0], kCattleGroups[1]);
    std::vector<ReplacedRow> rows;
    while (st.step())
        rows.push_back({st.getInt(0), st.isNull(1) ? std::string() : st.getText(1)});
    return rows;
}

ImportResult importHerd(Database& db, const app::FarmYear& fy, int pOs, bool replaceConfirmed)
{
    const auto keeper = loadedKeeper(db, fy);
    if (!keeper || !isFarmHerdNumber(*keeper, farmNumber(db, fy)))
        throw HerdImportError(std::string(kOtherFarmText));
    const auto summary = classSummary(db, fy, pOs);
    ImportResult result;
    result.replacedRows = cattleRowsToReplace(db, fy);
    result.replaced = static_cast<int>(result.replacedRows.size());
    if (result.replaced > 0 && !replaceConfirmed) {
        result.outcome = ImportOutcome::NeedsConfirmation;
        return result;
    }

    store::Savepoint unit(db, "herd_import");
    db.exec("UPDATE t_info SET p_os = ?1 WHERE id = ?2 AND (p_os IS NULL OR p_os <> ?1)", pOs, fy.clientId);
    // Every cattle row goes, whether the file can produce its type or not: otherwise the dairy cows
    // entered by yield level would stay beside the imported cows and be counted twice.
    db.exec("DELETE FROM t_obrot_stada WHERE id_info = ?1 AND id_year = ?2 AND id_type_animal IN (SELECT id FROM "
            "t_type_animal WHERE id_group_animal IN (?3, ?4))",
            fy.clientId, fy.yearId, kCattleGroups[0], kCattleGroups[1]);
    // The columns come from the herd's field table; the rules of a herd row do not run here: the
    // housing systems and the production stay empty until the adviser splits the average stock.
    const HerdField fields[] = {HerdField::IdTypeAnimal, HerdField::StanNaPocz, HerdField::PrZUr, HerdField::PrZZakup,
                                HerdField::PrZPrzek, HerdField::PrRazem, HerdField::RozSprzed, HerdField::RozPrzek,
                                HerdField::RozRazem, HerdField::StanNaKon, HerdField::StanSr, HerdField::IlMiesGrup,
                                HerdField::ColDJP, HerdField::Przelotow};
    std::string sql = "INSERT INTO t_obrot_stada (id_info, id_year";
    std::string values = "?1, ?2";
    int n = 2;
    for (const auto f : fields) {
        sql += ", " + std::string(columnName(f));
        values += ", ?" + std::to_string(++n);
    }
    sql += ") VALUES (" + values + ")";
    auto ins = db.prepare(sql);
    for (const auto& s : summary) {
        ins.reset();
        ins.bindAll(fy.clientId, fy.yearId, s.classId, s.stanNaPocz, s.prZUr, s.prZZakup, s.prZPrzek, s.prRazem,
                    s.rozSprzed, s.rozPrzek, s.rozRazem, s.stanNaKon, s.stanSr, s.months, s.djp, s.przelotow);
        ins.run();
        ++result.rows;
    }
    unit.commit();
    result.storageSizingOutOfDate = true;
    return result;
}

} // namespace zentrix::herd

#pragma once

// The herd turnover from the animal register's file: one line per animal (keeper, identification
// number, species, dates of coming in and leaving, sex, breed, birth date), read, split into the
// age and production classes of cattle for the reporting period, summed per class and stored as
// the farm-year's herd rows.
//
// One unit per file: a file with a bad line (too few fields, a date that is not a date) is refused
// as a whole, every bad line named by its number, and nothing is stored. Loading a good file fills
// the work tables (List_os_3, t_obrot_stada_2); the herd rows change only by importHerd(), in one
// transaction.

#include "app/context.h"
#include "app/period.h"
#include "store/database.h"
#include "util/csv_reader.h"
#include "util/dates.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zentrix::herd {

// ---- Texts of the import, shown alike by the window and the command line --------------------

inline constexpr std::string_view kHerdImportCaption = "Ładowanie z CSV (obrót stada)";
inline constexpr std::string_view kReadErrorText = "Błąd odczytu z pliku!";
inline constexpr std::string_view kFarmNumberLabel = "Numer identyfikacyjny gospodarstwa:";
inline constexpr std::string_view kOtherFarmText =
    "Importowane dane dotyczą innego gospodarstwa. Sprawdź poprawność numeru identyfikacyjnego gospodarstwa.";
inline constexpr std::string_view kNoAnimalLinesText =
    "Plik nie zawiera żadnego wiersza ze zwierzętami (jest w nim tylko nagłówek albo nic). Niczego nie zmieniono.";
// A herd row of the farm-year that the import replaces: a row of any cattle type.
struct ReplacedRow {
    int type = 0;
    std::string name; // the animal type as the herd grid shows it
    friend bool operator==(const ReplacedRow&, const ReplacedRow&) = default;
};
// The question before the import replaces the farm-year's cattle rows: how many and which, one
// type per line; the rows of other animals stay.
std::string replaceHerdQuestion(const std::vector<ReplacedRow>& rows);
inline constexpr std::string_view kToBeefCommand = "Przenieś do grupy \"Bydło mięsne\"";
inline constexpr std::string_view kToBeefQuestion =
    "Czy na pewno chcesz przenieść zwierzęta z grupy \"Bydło mleczne\" do grupy \"Bydło mięsne\"?";
inline constexpr std::string_view kToDairyCommand = "Przenieś do grupy \"Bydło mleczne\"";
inline constexpr std::string_view kToDairyQuestion =
    "Czy na pewno chcesz przenieść zwierzęta z grupy \"Bydło mięsne\" do grupy \"Bydło mleczne\"?";

// ---- The file ----------------------------------------------------------------------------------

inline constexpr int kHerdFileFields = 9;

// One animal line of the file, its fields as read.
struct AnimalLine {
    int line = 0;         // the line of the file (the header is line 1)
    std::string numDz;    // 0, kept, not used
    std::string keeper;   // 1 nm_pr, the keeper's identification number
    std::string ident;    // 2 num_ident
    std::string species;  // 3 Gatunek, only "bydło" is imported
    std::string cameIn;   // 4 data_p
    std::string left;     // 5 data_w, empty while the animal is in the herd
    std::string sex;      // 6 Pl, "XX" or "XY"
    std::string breed;    // 7 Rasa
    std::string born;     // 8 Data_r
};

// A line the import names: refused (the file must be corrected) or left out (a note).
struct LineProblem {
    int line = 0;
    std::string text; // "wiersz 7: …"
};

// The file cannot be imported; problems() names every bad line, what() is "Błąd odczytu z pliku!"
// followed by them, one per line.
class HerdImportError : public std::runtime_error {
public:
    explicit HerdImportError(std::vector<LineProblem> problems);
    explicit HerdImportError(const std::string& message);
    const std::vector<LineProblem>& problems() const { return problems_; }

private:
    std::vector<LineProblem> problems_;
};

struct HerdFile {
    std::vector<AnimalLine> animals;
    std::vector<LineProblem> problems; // lines with fewer than nine fields, a short header
};

// The animal lines of a reader already opened (delimiter ";").
HerdFile readHerdRecords(const util::CsvReader& reader);
// Throws HerdImportError when the file cannot be read at all.
HerdFile readHerdFile(const std::filesystem::path& file);
// The same without keeping anything: each animal line is handed to `animal` as it is read; the
// lines with too few fields (or a short header, and then no line at all) go into `problems`.
void streamHerdFile(const std::filesystem::path& file, const std::function<void(AnimalLine&&)>& animal,
                    std::vector<LineProblem>& problems);

// ---- Classes ------------------------------------------------------------------------------------

// The calf classes (up to 182 days).
inline constexpr int kDairyCalf = 10;
inline constexpr int kBeefCalf = 112;
// Dairy breeds; every other code is a beef breed.
bool isDairyBreed(std::string_view breed);
// The twin class of the other kind (1 and 103, 3 and 104, 5 and 107 … 10 and 112).
std::optional<int> twinClass(int classId);
bool isDairyClass(int classId);
// The context-menu command and its question for a summary row of this class; nothing for a class
// that has no twin.
struct ClassMove {
    std::string_view command;
    std::string_view question;
    int target = 0;
};
std::optional<ClassMove> classMove(int classId);

// A row of the work table: one animal in one class it stayed in (each count 0 or 1).
struct WorkRow {
    std::string ident;
    int classId = 0;
    int stanNaPocz = 0, prZPrzek = 0, prZZakup = 0, prRazem = 0;
    int rozPrzek = 0, rozSprzed = 0, rozRazem = 0, stanNaKon = 0;
    friend bool operator==(const WorkRow&, const WorkRow&) = default;
};

struct Classification {
    std::vector<WorkRow> rows;          // in the order of the file
    std::vector<LineProblem> problems;  // cattle lines whose dates are not dates: the file is refused
    std::vector<LineProblem> leftOut;   // cattle over 182 days whose sex is neither XX nor XY
    int animals = 0;                    // animals taken
    std::optional<std::string> keeper;  // the keeper number of the last animal taken
};

// The animals of the period and their classes. Dates are "yyyy-mm-dd" (the register's form);
// "dd.mm.yyyy" is read too.
Classification classifyAnimals(const std::vector<AnimalLine>& animals, const app::Period& period);
// One animal line of them: its work rows are handed to `row` as they are made (out.rows stays as it
// is); its problem or left-out note, the count and the keeper go into `out`.
void classifyAnimal(const AnimalLine& animal, const app::Period& period, Classification& out,
                    const std::function<void(WorkRow&&)>& row);

// Whether the keeper number of the file is the farm's: the farm's number itself, or a herd
// number made of the farm's nine digits, a dash and the herd's digits (012345676-001).
bool isFarmHerdNumber(std::string_view keeper, std::string_view farm);

// Birth and coming-in dates per identification number (of its line with the latest birth date),
// which tell births from purchases.
struct BirthDates {
    util::Date born;
    util::Date cameIn;
};
std::map<std::string, BirthDates> birthDatesOf(const std::vector<AnimalLine>& animals);

// What the summary needs of a class (t_type_animal with its group).
struct ClassInfo {
    std::string group;
    std::string name;
    std::optional<double> coefDJP;
    std::optional<double> months; // time_p
};

// One row of the class summary: the herd row the import stores for the class. The three derived
// figures are empty when the class lacks the coefficient they need ("brak danych").
struct ClassSummaryRow {
    int classId = 0;
    std::string group;
    std::string name;
    int stanNaPocz = 0, prZUr = 0, prZZakup = 0, prZPrzek = 0, prRazem = 0;
    int rozSprzed = 0, rozPrzek = 0, rozRazem = 0, stanNaKon = 0;
    std::optional<double> months;
    std::optional<double> przelotow;
    std::optional<double> stanSr;
    std::optional<double> djp;
};

// Sums per class in ascending order of the class, births told from purchases, and the throughput,
// average stock and livestock units (each one rounding to two decimals of the whole expression).
std::vector<ClassSummaryRow> summarize(const std::vector<WorkRow>& rows,
                                       const std::map<std::string, BirthDates>& births, const app::Period& period,
                                       const std::function<ClassInfo(int)>& classInfo);

// The same summary built as the work rows and the animal lines come, in any order, keeping only
// the counts per class and, per animal, the two dates that tell a birth from a purchase (never the
// lines or the rows themselves).
class SummaryTally {
public:
    explicit SummaryTally(const app::Period& period);
    // Its rows point into its own animals: not copied.
    SummaryTally(const SummaryTally&) = delete;
    SummaryTally& operator=(const SummaryTally&) = delete;
    // Room for about this many animals at once (the tally grows beyond it as needed).
    void reserve(std::size_t animals);
    void addRow(const WorkRow& row);
    // An animal line's dates; a line whose birth or coming-in date is not a date is passed over.
    // Of an animal's lines the one with the latest birth date counts (the later line on a tie).
    void addLine(const std::string& ident, std::string_view born, std::string_view cameIn);
    void addBirth(const std::string& ident, const BirthDates& dates);
    std::vector<ClassSummaryRow> summary(const std::function<ClassInfo(int)>& classInfo) const;

private:
    struct Animal {
        int born = 0;   // days since 1970-01-01
        int cameIn = 0;
        bool dated = false;
    };
    // A calf-class row that did not start the period in the herd: a birth or a purchase, told
    // once every line of its animal has been seen.
    struct CalfRow {
        int classId = 0;
        const Animal* animal = nullptr;
        bool movedUp = false;
    };
    void addDates(const std::string& ident, int born, int cameIn);

    int start_ = 0;
    std::map<int, ClassSummaryRow> byClass_;
    std::unordered_map<std::string, Animal> animals_;
    std::vector<CalfRow> calves_;
};

// The columns of the summary as the preview grid and the command line show them; the four counts
// and the livestock units have totals.
enum class SummaryColumn { Group, Name, StanNaPocz, PrRazem, RozRazem, StanNaKon, StanSr, Djp };
struct SummaryColumnInfo {
    SummaryColumn column;
    std::string_view key;     // the work table's column (the group and name: of the class)
    std::string_view caption; // the grid's title ("|" starts the next lower title level)
    bool total;
    bool real;                // two decimals, empty as "brak danych"
};
const std::vector<SummaryColumnInfo>& summaryColumns();
// A numeric cell (nothing for the group and name columns, and for a figure that waits for a
// coefficient).
std::optional<double> summaryValue(const ClassSummaryRow& row, SummaryColumn column);
// The column's total; nothing when a row's figure is missing.
std::optional<double> summaryTotal(const std::vector<ClassSummaryRow>& rows, SummaryColumn column);

// "Okres raportowania dla obrotu stada od: S do E", dates as yyyy-mm-dd.
std::string importPeriodText(const app::Period& period);

// ---- The import on the database ----------------------------------------------------------------

// The reporting period of the farm-year for the period start `pOs` (0 July, 1 March).
app::Period importPeriod(store::Database& db, const app::FarmYear& farmYear, int pOs);

struct LoadResult {
    int linesRead = 0;
    int animals = 0;                      // animals taken
    std::string keeper;                   // empty when no animal was taken
    bool otherFarm = false;               // the keeper is not the farm's number (or no animal): stop
    std::vector<LineProblem> leftOut;
    std::vector<ClassSummaryRow> summary; // empty for another farm
};

// Loading the file: throws HerdImportError (nothing changed) when a line is bad; otherwise, in one
// transaction, replaces the farm-year's lines of List_os_3, refills t_obrot_stada_2 and returns
// the summary. The herd rows are not touched. The file is read, classified and written as it
// streams by (a bad line undoes the unit), so memory follows the animals, not the file's lines;
// `progress` counts bytes of the file (estimated from the lines read).
LoadResult loadHerdFile(store::Database& db, const app::FarmYear& farmYear, const std::filesystem::path& file,
                        int pOs, const std::function<void(int done, int total)>& progress = {});

// The summary of what t_obrot_stada_2 holds for the farm-year.
std::vector<ClassSummaryRow> classSummary(store::Database& db, const app::FarmYear& farmYear, int pOs);

// Moves every work row of the class to its twin class (after the question of classMove()).
// Throws HerdImportError for a class without a twin. Returns the rows moved.
int moveClass(store::Database& db, const app::FarmYear& farmYear, int classId);

// The animal types the import produces (the cattle classes of both chains), ascending.
const std::vector<int>& importedClasses();
// The animal groups of cattle ("Bydło mleczne", "Bydło mięsne"): every type of them is cattle,
// the import's classes and the types it never produces alike (the dairy cows entered by yield
// level).
inline constexpr std::array<int, 2> kCattleGroups = {1, 2};
// The herd rows of the farm-year of a cattle type, in the order of the type: the rows an import
// replaces.
std::vector<ReplacedRow> cattleRowsToReplace(store::Database& db, const app::FarmYear& farmYear);

enum class ImportOutcome {
    Imported,
    NeedsConfirmation, // the farm-year has cattle rows: ask replaceHerdQuestion(replaced), then again with Yes
};
struct ImportResult {
    ImportOutcome outcome = ImportOutcome::Imported;
    int rows = 0;
    int replaced = 0; // cattle rows of the farm-year replaced (or, when asking, to be replaced)
    std::vector<ReplacedRow> replacedRows; // which they are
    bool storageSizingOutOfDate = false;
};

// Stores the summary as the farm-year's cattle rows, replacing every row of a cattle type (pigs,
// sheep, poultry and the other animals typed by hand stay), and the period
// start when it changed; all in one transaction. Throws HerdImportError with kOtherFarmText when the loaded
// animals are not the farm's (or none were loaded).
ImportResult importHerd(store::Database& db, const app::FarmYear& farmYear, int pOs, bool replaceConfirmed);

} // namespace zentrix::herd

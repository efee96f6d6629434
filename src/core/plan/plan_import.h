#pragma once

// The plan's imports from the files an outside system exports for the farm:
//
// - the parcel file (comma-separated, one cadastral parcel per line with the agricultural parcel
//   it belongs to) becomes the farm-year's agricultural parcels, replacing those already there;
// - the practice file (semicolon-separated, prak*.csv: per agricultural parcel the dates on which
//   natural fertilizer was applied) becomes, once the adviser has given the rows a fertilizer and
//   a dose, natural-fertilizer applications of the register.
//
// Parse, then apply: a file is read directly (any line end, with or without a byte-order mark,
// UTF-8 or Windows-1250) and checked as a whole; a file with a bad line is refused with every bad
// line named by its number, and nothing is staged. Each store is one transaction: all or nothing.
// Every value is bound, never written into the statement's text.

#include "app/context.h"
#include "plan/applications.h"
#include "plan/parcels.h"
#include "plan/plan_messages.h"
#include "plan/recalculation.h"
#include "store/database.h"
#include "util/csv_reader.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::plan {

// ---- Texts of the two windows, shown alike by the command line ----------------------------------

inline constexpr std::string_view kParcelImportCaption = "Ładowanie z CSV";
inline constexpr std::string_view kPracticeImportCaption = "Ładowanie z CSV_Praktyka";
inline constexpr std::string_view kImportFileHint = "Wybierz plik do przesłania";
inline constexpr std::string_view kImportFarmNumberLabel = "Numer identyfikacyjny gospodarstwa:";
inline constexpr std::string_view kFarmNumberMismatchText = "Uwaga! Numer identyfikacyjny nie pasuje.";
inline constexpr std::string_view kImportReadErrorText = "Błąd odczytu z pliku!";
inline constexpr std::string_view kReplaceParcelsQuestion =
    "Baza danych zawiera już dane o obiektach. Podczas ładowania nowych danych z pliku, dane z bazy danych "
    "zostaną usunięte. Czy na pewno chcesz załadować informacje z pliku?";
inline constexpr std::string_view kPracticeLoadedQuestion =
    "Dane zostały załadowane do rejestru nawozów. Otworzyć okno zmiany danych rejestru nawozów?";
inline constexpr std::string_view kPracticeStoreFailedText = "Błąd modyfikacji danych grupy. Spróbuj ponownie";
inline constexpr std::string_view kRemovePracticeRowsQuestion = "Czy na pewno chcesz usunąć informacje?";
inline constexpr std::string_view kUnstoredPracticeQuestion =
    "Przypisane nawozy i dawki nie zostały zapisane w rejestrze. Zamknąć okno bez zapisywania?";
// Asked the same way before another file replaces rows with unstored assignments.
inline constexpr std::string_view kUnstoredPracticeReloadQuestion =
    "Przypisane nawozy i dawki nie zostały zapisane w rejestrze. Wczytać nowy plik bez zapisywania?";
inline constexpr std::string_view kPracticeSelectHint =
    "Wybierz te, które chcesz zmienić (trzymając przycisk Ctrl wybierz żądane pozycje myszką)";

// A line of a file that is refused (the file must be corrected) or left out (a note).
struct ImportLineProblem {
    int line = 0;     // the line of the file, the header being line 1
    std::string text; // "wiersz 7: …"
};

// A file that cannot be read or taken: its farm number is not the client's, it cannot be read,
// or lines are bad (problems() names each; what() is "Błąd odczytu z pliku!" followed by them,
// one per line).
class PlanImportError : public std::runtime_error {
public:
    enum class Kind { FarmNumberMismatch, Unreadable, BadLines };
    PlanImportError(Kind kind, const std::string& message);
    explicit PlanImportError(std::vector<ImportLineProblem> problems);
    Kind kind() const noexcept { return kind_; }
    const std::vector<ImportLineProblem>& problems() const { return problems_; }

private:
    Kind kind_;
    std::vector<ImportLineProblem> problems_;
};

// The farm identification number a file's name carries: the first nine characters of a parcel
// file's name, the nine characters from the 11th on of a practice file's name (fewer when the
// name is shorter).
std::string parcelFileFarmNumber(const std::filesystem::path& file);
std::string practiceFileFarmNumber(const std::filesystem::path& file);
// Whether `number` is the client's code_firm (a missing client or an empty number matches nothing).
bool isClientFarmNumber(store::Database& db, const app::FarmYear& farmYear, std::string_view number);

// ---- Parcel file ---------------------------------------------------------------------------------

inline constexpr int kParcelFileFields = 13;

// One cadastral parcel of the file, the six fields the import stages (a1 … a6).
struct CadastralLine {
    int line = 0;
    std::string designation; // field 0 (a1): the agricultural parcel, becomes rol_dz
    std::string area;        // field 2 (a2): its area in ha, decimal comma or point
    std::string crop;        // field 3 (a3): the crop as written, becomes uprawa_file
    std::string cadastral;   // field 10 (a4): e.g. 141201_2.0005.123/4
    std::string field11;     // a5, staged only
    std::string field12;     // a6, staged only
};

struct ParcelFile {
    std::string text; // the file's text as read (UTF-8)
    std::vector<CadastralLine> lines;
    std::vector<ImportLineProblem> problems; // a short header or line, an area that is not a number
};

// The cadastral lines of a reader already opened (delimiter ',').
ParcelFile readParcelRecords(const util::CsvReader& reader);
// Throws PlanImportError (Unreadable) when the file cannot be read at all.
ParcelFile readParcelFile(const std::filesystem::path& file);

// The parcel number of a cadastral identifier: the part after its last point ("123/4" of
// "141201_2.0005.123/4", "259/2" of "160902_2.0002.AR_1.259/2" with its map sheet); the whole
// identifier when it has fewer than two points.
std::string cadastralNumber(std::string_view identifier);

// The staged lines as the window's memo lists them: the six texts joined by " | ".
std::string stagedLineText(const CadastralLine& line);

// An agricultural parcel the import creates: one per designation, in the order of the file.
struct ImportedParcel {
    std::string designation;  // rol_dz
    std::string cadastral;    // nom_dz: the identifiers joined by "; "
    std::string numbers;      // nom_dz_2: their parcel numbers joined by ", "
    std::optional<double> area; // pow_h_real and pow_h, from the first line of the parcel
    std::string crop;         // uprawa_file, from the first line of the parcel
};
std::vector<ImportedParcel> groupParcels(const std::vector<CadastralLine>& lines);

// The values every created parcel starts with (soil category 3, pH class 4, content classes 3,
// no crop, no yield, no kind of plant).
struct ParcelDefaults {
    std::int64_t katGleby = 3, zPh = 4, zP2O5 = 3, zK2O = 3, zMg = 3;
    std::int64_t uprawa = 0, typePlant = 0;
    double plon = 0;
};

// ---- The file's crop and the crop list ------------------------------------------------------------

// The crop of the crop list (t_culture) a file's crop name stands for: the name itself; else the
// same words ignoring letter case and Polish letters ("PSZENICA OZIMA", "Zyto mieszancowe");
// else the one crop whose words all stand in the file's name, or whose name holds all the file's
// words ("Rzepak ozimy" is "Rzepak", "Lucerna" is "Lucerna, zielona masa"), the fewest words
// apart. Nothing for an empty name, a name matching no crop, or one that fits two crops equally
// ("Jęczmień jary"): the adviser picks it.
std::optional<std::int64_t> matchCrop(std::string_view fileCrop, const std::vector<Choice>& crops);

// A crop name of the staged parcels and what it became.
struct StagedCrop {
    std::string fileCrop;             // as written in the file (trimmed)
    int parcels = 0;                  // agricultural parcels of that crop
    std::optional<std::int64_t> crop; // the matched crop; nothing when the adviser must pick
};
// The distinct non-empty crop names of the staged parcels, in the order of the file.
std::vector<StagedCrop> stagedCrops(store::Database& db);
// The crops the adviser picked for file crop names (the file's name, trimmed → t_culture id, 0
// for no crop); a pick takes the place of the match.
using CropPicks = std::map<std::string, std::int64_t>;

struct StagedParcelFile {
    std::string farmNumber;
    std::string text;
    std::vector<CadastralLine> lines;
};

// "Załaduj dane z pliku ": the file's farm number must be the client's (PlanImportError
// FarmNumberMismatch, nothing read); a file with a bad line is refused (BadLines, the staging
// table as it was); otherwise the staging table load_csv is emptied and filled with the file's
// lines in one transaction.
StagedParcelFile stageParcelFile(store::Database& db, const app::FarmYear& farmYear,
                                 const std::filesystem::path& file);
// What load_csv holds, in the order staged.
std::vector<CadastralLine> stagedParcelLines(store::Database& db);

bool farmHasParcels(store::Database& db, const app::FarmYear& farmYear);

enum class ParcelImportOutcome {
    Created,
    NeedsConfirmation, // the farm-year has parcels: ask kReplaceParcelsQuestion, then again with Yes
    NothingStaged,     // load_csv is empty: nothing to create, nothing changed
};
struct ParcelImportResult {
    ParcelImportOutcome outcome = ParcelImportOutcome::Created;
    int created = 0;
    int withoutCrop = 0;   // created parcels whose file crop matched no crop and was not picked
    int replaced = 0;      // parcels deleted with their applications
    BalanceRun balances;   // the balances recalculated after the deletion
};

// "Załaduj dane do bazy danych i zamknij": one parcel per designation of the staging table, its
// crop the one picked for its file crop name, else the matched one (matchCrop), else none. A
// farm-year with parcels needs `replaceConfirmed`; then its parcels and their applications are
// deleted, the balances of every fertilizer of the farm-year recalculated and the new parcels
// created — all in one transaction. A pick that is no crop of the list is refused (PlanError),
// nothing changed.
ParcelImportResult createParcelsFromStaging(store::Database& db, const app::FarmYear& farmYear,
                                            bool replaceConfirmed, const ParcelDefaults& defaults = {},
                                            const CropPicks& picks = {});

// ---- Practice file --------------------------------------------------------------------------------

inline constexpr int kPracticeFileFields = 15;

// The kind of the practice rows (the file's field 12) and of the fertilizers offered for them.
enum class PracticeKind {
    Liquid = 1, // " Nawozy płynne": rows of kind 1, slurry and liquid manure (groups 4 and 5)
    Solid = 2,  // " Nawóz stały": rows of kind 2, manure (group 3)
};
// The kind of a row's field 12; nothing for another number.
std::optional<PracticeKind> practiceKindOf(int pref);
// Whether a natural fertilizer's group (id_group_ob_przed) is offered for the kind.
bool groupFitsKind(std::optional<std::int64_t> group, PracticeKind kind);

// One row of a practice file as the window holds it (never stored as such).
struct PracticeRow {
    int id = 0;        // the row's key: its line in the file
    std::string nDz;   // "Ozn. działki rolnej" (field 3)
    std::string cult;  // "Zasiew" (field 14)
    std::string date;  // "Data zastosowania nawozu": field 13 for kind 2, field 10 otherwise; dd.mm.yyyy
    int term = 0;      // "Termin naw.": 1 for July to December, 2 for January to June
    std::string termName; // t_term.name_term of the term
    std::int64_t fertilizerId = 0; // "Planowany rodzaj nawozu": 0 until chosen
    std::string fertilizerName;
    double dose = 0;   // "Ilość w t/ha lub m3/ha": 0 until entered
    int pref = 0;      // the kind field of the file
    std::string typeNaw; // "Rodzaj nawozu": "E_OPN" for kind 2, otherwise "E_OBR"

    // Complete rows have a date, a fertilizer and a dose; the others are drawn on cream.
    bool complete() const { return !date.empty() && fertilizerId != 0 && dose != 0; }
};

// The background of an incomplete row: RGB 253, 245, 221.
inline constexpr CellColour kIncompleteRowColour{253, 245, 221};

struct PracticeFile {
    std::vector<PracticeRow> rows;
    std::vector<ImportLineProblem> problems; // a short header or line, a date or kind that cannot be read
    std::vector<ImportLineProblem> leftOut;  // rows of a kind neither 1 nor 2: never shown or stored
};
PracticeFile readPracticeRecords(const util::CsvReader& reader);
PracticeFile readPracticeFile(const std::filesystem::path& file);

// "Okres raportowania: 01.07.2023-30.06.2024" for the farming year labelled 2024.
std::string practicePeriodText(store::Database& db, const app::FarmYear& farmYear);

// The fertilizer box: the farm-year's natural fertilizers of the kind's groups, with their saldo.
std::vector<FertilizerChoice> practiceFertilizers(store::Database& db, const app::FarmYear& farmYear,
                                                   PracticeKind kind);

// What storing the shown rows did.
struct PracticeStoreResult {
    int stored = 0;
    std::vector<int> storedRows;        // the rows stored, by their line in the file
    std::vector<PracticeRow> unmatched; // their designation is no parcel of the farm-year: skipped
    int incomplete = 0;                 // no date, fertilizer or dose: skipped
    // Rows an application typed in the dialog could not be (a parcel without a crop or a yield,
    // a date outside the farming year or the window of its term), each by its line and reason:
    // nothing of them is stored.
    std::vector<ImportLineProblem> refused;
    int parcels = 0;                    // parcels recalculated
    RecalcReport report;                // of those recalculations
};
// The final message: stored, unmatched (with their designations), refused (each line and
// reason) and incomplete counts.
// `saved` false: the counts of a dry run, which stored nothing ("Dawek nawozów do zapisania: N.").
std::string practiceStoreSummary(const PracticeStoreResult& result, bool saved = true);

// The practice window's rows and the commands on them ("Wybierz plik", the kind, "Dodaj
// wybrane", "Usuń", "Załaduj dane do bazy danych i zamknij"); the window and the command line
// both work through it.
class PracticeImport {
public:
    PracticeImport(store::Database& db, const app::FarmYear& farmYear) : db_(&db), farmYear_(farmYear) {}

    // Reads a file, replacing the rows. The file's farm number must be the client's
    // (PlanImportError FarmNumberMismatch); a file with a bad line is refused (BadLines) and the
    // rows are left empty. Selects the liquid kind. Returns the notes of rows left out.
    std::vector<ImportLineProblem> load(const std::filesystem::path& file);

    PracticeKind kind() const { return kind_; }
    void setKind(PracticeKind kind) { kind_ = kind; }

    const std::vector<PracticeRow>& rows() const { return rows_; }
    // The rows of the current kind, in file order.
    std::vector<PracticeRow> shownRows() const;
    const PracticeRow* row(int id) const;
    // The rows (of either kind) whose designation is no parcel of the farm-year: they are listed
    // by the window and skipped when storing.
    std::vector<int> unmatchedRowIds() const;

    // "Dodaj wybrane": gives the rows (of the current kind) the fertilizer and the dose; an empty
    // fertilizer or dose text leaves that value as it is. Throws PlanError, changing no row, for a
    // fertilizer that is not offered for the kind, a dose that is not a number or is negative, or
    // a row that is not shown.
    void assign(const std::vector<int>& ids, std::optional<std::int64_t> fertilizerId, std::string_view doseText);
    // "Usuń" (after kRemovePracticeRowsQuestion): removes the rows; returns how many there were.
    int remove(const std::vector<int>& ids);
    // Whether some row (of either kind) was given a fertilizer or a dose that is not stored yet:
    // closing the window asks kUnstoredPracticeQuestion first.
    bool hasAssignments() const;

    // "Załaduj dane do bazy danych i zamknij": every complete row of either kind (liquid and
    // solid rows given a fertilizer are kept until stored) whose designation is a parcel of the
    // farm-year becomes a natural application (date, term,
    // fertilizer, dose rounded to two decimals, an actual application); then the balance of each
    // fertilizer used and the parcel recalculation of each parcel touched. All in one transaction:
    // a failure stores nothing and throws.
    PracticeStoreResult store();
    // The question asked before store(), as before an application typed in the dialog or added
    // to a group: the lines of the parcels the stored rows would bring above 170 kg N/ha from
    // natural fertilizers or above 100 % coverage, and of the fertilizers whose balance would fall
    // below 0, then "Zapisać?"; nothing when all is well. Stores nothing.
    std::optional<std::string> storeQuestion();

private:
    // The rows store() writes and the recalculations it runs, without a transaction of its own;
    // `inserted` gets the rows written.
    PracticeStoreResult write(std::vector<const PracticeRow*>& inserted);

    // The farm-year's parcels by designation (the first of equal ones).
    std::map<std::string, std::int64_t> parcelsByDesignation() const;

    store::Database* db_;
    app::FarmYear farmYear_;
    PracticeKind kind_ = PracticeKind::Liquid;
    std::vector<PracticeRow> rows_;
    // The fertilizer and dose of each row as last stored: those are no longer unstored work.
    std::map<int, std::pair<std::int64_t, double>> stored_;
};

} // namespace zentrix::plan

#pragma once

// Contracts that pass natural fertilizer of the farm to another holder (t_contract with its lines
// t_contract_detail). Every quantity on a line of a saved contract of the farm-year is deducted
// from the farm's natural-fertilizer balance (col_p of t_list_natural, computed by recalcNn).
//
// A contract is edited through a ContractSession, the one edit buffer of the contract window and
// the command line: the header lives in memory until save(); lines are stored as soon as they are
// added or changed, under a temporary negative key while the contract is new. save() moves them to
// the real key, close() deletes the lines of a contract that was never saved. After each action
// every natural fertilizer of the farm-year is recalculated, and each action is all or nothing.

#include "util/field_error.h"
#include "app/context.h"
#include "store/database.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::contracts {

// Texts of the program.
inline constexpr std::string_view kDeleteQuestion = "Czy na pewno chcesz usunąć rekord z tabeli?";

// A value the contract rules refuse; the text is the Polish message naming the field by its label.
// `column` is the column behind the field (for the command line; empty when none).
enum class ContractErrorKind {
    UnknownField,
    NotANumber,
    NotADate,
    OutOfRange,
    NoBalance,       // the fertilizer has nothing left to pass on
    AboveBalance,    // more than is left
    UnknownFertilizer,
    UnknownContract,
    UnknownLine,
    MissingFertilizer, // a line without its fertilizer
    NoLines,           // a contract saved without any line
    NotAllowed,
};

class ContractError : public util::FieldError<ContractErrorKind> {
public:
    using FieldError::FieldError;
};

// The header fields typed by the user: column, Polish label, and whether typed letters become
// capitals. The window's fields, the command line's options and the messages derive from it.
struct HeaderField {
    const char* column;
    const char* label;
    bool upperCase;
    bool date;
};
const std::vector<HeaderField>& headerFields();

// The line fields: column, Polish label (the grid's caption), unit.
struct LineField {
    const char* column;
    const char* label;
    const char* caption; // grid caption ("|" starts the next lower title level)
    bool editable;
};
const std::vector<LineField>& lineFields();

struct ContractHeader {
    std::int64_t id = 0; // 0 while the contract is new
    app::FarmYear farmYear;
    std::string nomContract;
    std::string dataContract; // dd.mm.yyyy
    std::string identSaller;
    std::string identClient;
    std::string nameClient;
    std::string adrClient;
    std::string waySale;

    // The value of a header field by its column.
    const std::string& field(std::string_view column) const;
};

struct ContractLine {
    std::int64_t id = 0;
    std::int64_t contractId = 0; // negative while the contract is new
    std::optional<std::int64_t> idNaw;
    std::string nawName; // the fertilizer's name in the farm-year's list
    std::optional<double> colNaw;
    std::optional<double> colN;
    std::optional<double> colNawJ;
    std::optional<double> colNawW;
    std::string saleDataBeg;
    std::string saleDataEnd;
};

// The farm-year's contracts, ordered by number in Polish order, then by id.
std::vector<ContractHeader> listContracts(store::Database& db, app::FarmYear farmYear);
std::optional<ContractHeader> loadContract(store::Database& db, std::int64_t id);
// The lines of a contract (a negative key: the lines of the unsaved contract), in the order added.
std::vector<ContractLine> loadLines(store::Database& db, app::FarmYear farmYear, std::int64_t contractId);

// A fertilizer a line may take: an entry of the farm-year's list with saldo > 0, in Polish order.
struct FertilizerChoice {
    std::int64_t id = 0;
    std::string name;
    double saldo = 0;
    std::optional<double> nitrogen; // col_Azot_tn
};
std::vector<FertilizerChoice> fertilizerChoices(store::Database& db, app::FarmYear farmYear);

// The delivery period of a new line: 01.07. of the year before the farming year to 30.06. of it.
struct Period {
    std::string begin;
    std::string end;
};
Period defaultPeriod(store::Database& db, app::FarmYear farmYear);

// recalc_nn for every natural fertilizer of the farm-year, in list order.
void recalculateAllNatural(store::Database& db, app::FarmYear farmYear);

// Deletes a contract of the farm-year with its lines and recalculates the balances (all or
// nothing). Throws ContractError when the contract is not the farm-year's.
void deleteContract(store::Database& db, app::FarmYear farmYear, std::int64_t contractId);

// The edit buffer of one contract.
class ContractSession {
public:
    // A new contract: the date is today; lines get a temporary negative key. Lines left with a
    // negative key by a contract window that never closed (the program stopped) are removed first.
    static ContractSession create(store::Database& db, app::FarmYear farmYear);
    // "Utwórz umowę sprzedaży": a new contract whose first line is the fertilizer `fertilizerId`
    // of the farm-year's list with its whole saldo. The line takes the same temporary negative key
    // as a line added by "Dodaj".
    static ContractSession createForFertilizer(store::Database& db, app::FarmYear farmYear,
                                               std::int64_t fertilizerId);
    // An existing contract of the farm-year.
    static ContractSession open(store::Database& db, app::FarmYear farmYear, std::int64_t contractId);

    bool isNew() const { return header_.id == 0; }
    bool isModified() const { return modified_; }
    // The key the lines carry: the contract's id, or the temporary negative key while it is new.
    std::int64_t lineKey() const { return isNew() ? tempKey_ : header_.id; }
    const ContractHeader& header() const { return header_; }
    std::vector<ContractLine> lines() const;

    // Header fields from text as typed (capitals where the field says; a date as dd.mm.yyyy).
    void setText(std::string_view column, std::string_view text);

    // "Dodaj": a stored line with the default period; returns its id.
    std::int64_t addLine();
    // Choosing the fertilizer of a line: id_naw, col_naw = its whole saldo, col_N = its col_Azot_tn.
    // Only a fertilizer with saldo > 0 is accepted.
    void chooseFertilizer(std::int64_t lineId, std::int64_t fertilizerId);
    // A line field from text as typed: col_naw (more than 0, at most what the fertilizer has left
    // for this line), col_N (not negative), sale_data_beg, sale_data_end (dates).
    void setLineText(std::int64_t lineId, std::string_view column, std::string_view text);
    // "Usuń".
    void deleteLine(std::int64_t lineId);

    // Saves the header (a new contract gets its key and its lines move to it), recalculates the
    // balances; returns the contract's id. A contract without lines, or with a line without a
    // fertilizer, is refused.
    std::int64_t save();
    // Closing the window however it is closed: header changes are forgotten, the lines of a
    // contract that was never saved are deleted, the balances recalculated.
    void close();

private:
    ContractSession(store::Database& db, app::FarmYear farmYear) : db_(&db), farmYear_(farmYear) {}
    std::optional<ContractLine> findLine(std::int64_t lineId) const;
    // What the fertilizer has left for a line: its saldo plus what the line already takes from it.
    double availableFor(const ContractLine& line, std::int64_t fertilizerId) const;

    store::Database* db_;
    app::FarmYear farmYear_;
    ContractHeader header_;
    std::int64_t tempKey_ = -1;
    bool modified_ = false;
};

} // namespace zentrix::contracts

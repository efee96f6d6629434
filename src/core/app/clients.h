#pragma once

#include "store/database.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::app {

// Texts of the client commands, shown alike by the window and the command line.
namespace texts {
inline constexpr const char* kInvalidIdent = "Numer identyfikacyjny gospodarstwa jest nieprawidłowy!";
inline constexpr const char* kShortIdent = "Numer identyfikacyjny gospodarstwa nie może być krótsza niż 9 znaków!";
// The client is hidden, not deleted: its farm-years stay and "Przywróć klienta" brings it back.
inline constexpr const char* kAskHide =
    "Czy na pewno chcesz ukryć klienta? Zniknie z listy klientów, ale jego dane pozostaną w bazie danych "
    "i można go przywrócić.";
} // namespace texts

// A refusal with the user's text (nothing was stored).
class UserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A new client whose farm number another client (visible or hidden) already has: stored only
// once the user has answered question() with Yes.
class DuplicateNumberError : public UserError {
public:
    explicit DuplicateNumberError(const std::string& code);
    const std::string& code() const { return code_; }

private:
    std::string code_;
};

// "Klient o numerze … już istnieje. Czy na pewno dodać drugiego?"
std::string duplicateNumberQuestion(const std::string& code);

// The fields of the client record, as the add dialog, the farm tab and the messages name them.
struct ClientField {
    std::string_view column;
    std::string_view label;  // as shown beside the box
    bool required;           // a stored client must have it (the add dialog and the farm tab alike)
    bool editableOnFarmTab;  // the number is typed once, in the add dialog
};
const std::vector<ClientField>& clientFields();
// The field of a column; throws std::out_of_range for a column not in the table.
const ClientField& clientField(std::string_view column);
// The label without its closing colon, as messages quote it ("Powiat").
std::string messageLabel(const ClientField& field);

// A typed text without the spaces (and tabs, line ends) at both ends.
std::string trimmed(std::string_view text);

// One line of the client list.
struct ClientListRow {
    std::int64_t id = 0;
    std::string code;
    std::string name;
    bool visible = true;
};

// Which clients the list shows: the visible ones (normal), a search over number and name of
// every client, or every client (hidden ones too).
struct ClientFilter {
    enum class Kind { Visible, Search, All } kind = Kind::Visible;
    std::string text; // for Search
    static ClientFilter visible() { return {}; }
    static ClientFilter search(std::string t) { return {Kind::Search, std::move(t)}; }
    static ClientFilter all() { return {Kind::All, {}}; }
};

// In the order of t_info.id (the order the window lists them in).
std::vector<ClientListRow> listClients(store::Database& db, const ClientFilter& filter);
// Orders the rows by name in Polish order (then by number and id).
void sortByName(std::vector<ClientListRow>& rows);
bool anyClient(store::Database& db);

// The client record as the farm tab edits it.
struct ClientRecord {
    std::int64_t id = 0;
    std::string code;     // code_firm, read-only once stored
    std::string name;     // name_firm
    std::string address;  // adress_firm
    std::string postCode; // code_post
    std::string postOffice; // name_post
    std::string phone;
    std::string email;
    std::int64_t woj = 0;   // id_woj = t_Woj.code_woj
    std::int64_t pow = 0;   // id_pow = t_Pow.code_pow within the voivodeship
    std::int64_t place = 0; // id_place = t_Gmina.id
    std::int64_t yearId = 0;
    int pOs = 0;
    bool visible = true;
    bool obMix = false, pomiotMix = false, gncaMix = false, odchMix = false;

    // The address cascade: a new voivodeship empties county and commune, a new county the commune.
    void setWoj(std::int64_t v);
    void setPow(std::int64_t v);
    friend bool operator==(const ClientRecord&, const ClientRecord&) = default;
};

std::optional<ClientRecord> loadClient(store::Database& db, std::int64_t id);

// The rule every stored client follows, checked alike by the add dialog, the farm tab and the
// command line: number (only when adding; the farm tab cannot change it), name (not empty once
// trimmed), year, voivodeship, county and commune. Returns the required fields that are empty, in
// the order of clientFields().
struct ClientFieldValues {
    std::string code;
    std::string name;
    std::int64_t yearId = 0;
    std::int64_t woj = 0;
    std::int64_t pow = 0;
    std::int64_t place = 0;
};
std::vector<const ClientField*> missingClientFields(const ClientFieldValues& values, bool adding);
// "Wypełnij pole: "Gmina"." / "Wypełnij pola: "Imię i nazwisko rolnika (Nazwa)", "Powiat"."; nothing
// when no field is missing.
std::optional<std::string> missingFieldsMessage(const std::vector<const ClientField*>& missing);

// Stores the farm tab's record, its name trimmed and in capitals. Throws UserError naming the
// empty required fields (nothing stored). Returns the warning to show when the number is shorter
// than nine characters (the record is stored all the same).
std::optional<std::string> saveClient(store::Database& db, const ClientRecord& record);

// The new-client dialog's fields: the required ones and the animal-production flag.
struct NewClient : ClientFieldValues {
    int pOs = 0;
    // "Dodaj" is enabled only while all six are filled (a name of spaces only is empty).
    bool complete() const;
};

// Whether a client (visible or hidden) already has this farm number, compared as it would be
// stored (capitals, no surrounding spaces).
bool clientNumberExists(store::Database& db, const std::string& code);

// Whether a second client may share a farm number with an existing one.
enum class SameNumber { Refuse, Accept };

// Checks and stores a new client (number in capitals, name trimmed and in capitals); returns its
// id. Throws UserError with the dialog's message, and DuplicateNumberError when the number exists
// and `sameNumber` is Refuse (ask duplicateNumberQuestion, then call again with Accept).
std::int64_t addClient(store::Database& db, const NewClient& client, SameNumber sameNumber = SameNumber::Refuse);

void hideClient(store::Database& db, std::int64_t id);
void restoreClient(store::Database& db, std::int64_t id);

// Lists of the address and year boxes: the years by id, the units by name in Polish order.
struct Choice {
    std::int64_t id = 0;
    std::string text;
};
std::vector<Choice> years(store::Database& db);          // id = t_year.id, text = year
// Units out of use (a full TERC list no longer holds them) are not offered, apart from `keep`,
// the one a client already has.
std::vector<Choice> voivodeships(store::Database& db, std::optional<std::int64_t> keep = {}); // id = code_woj
std::vector<Choice> counties(store::Database& db, std::int64_t woj, std::optional<std::int64_t> keep = {}); // id = code_pow
std::vector<Choice> communes(store::Database& db, std::int64_t woj, std::int64_t pow,
                             std::optional<std::int64_t> keep = {}); // id = t_Gmina.id
std::optional<std::string> yearText(store::Database& db, std::int64_t yearId);
std::optional<std::int64_t> yearIdOf(store::Database& db, int year);

// "Rok gospodarczy: 2025  (123456781) KOWALSKI JAN" (the window shows it in capitals).
std::string headerLine(const std::string& year, const std::string& code, const std::string& name);
// The part of the header line that must always stay visible: "Rok gospodarczy: 2025  (123456781)";
// the name follows it after one space.
std::string headerYearAndNumber(const std::string& year, const std::string& code);

// Capitals of the Polish alphabet (names are entered in capitals).
std::string toUpperPolish(const std::string& utf8);

} // namespace zentrix::app

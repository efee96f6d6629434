#pragma once

#include "store/database.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentrix::app {

// Texts of the client commands, shown alike by the window and the command line.
namespace texts {
inline constexpr const char* kInvalidIdent = "Numer identyfikacyjny gospodarstwa jest nieprawidłowy!";
inline constexpr const char* kShortIdent = "Numer identyfikacyjny gospodarstwa nie może być krótsza niż 9 znaków!";
inline constexpr const char* kAskHide = "Czy na pewno chcesz usunąć klienta z bazy danych?";
inline constexpr const char* kMissingFields =
    "Wypełnij pola: rok gospodarczy, województwo, powiat, gmina, numer identyfikacyjny i nazwa.";
} // namespace texts

// A refusal with the user's text (nothing was stored).
class UserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

std::vector<ClientListRow> listClients(store::Database& db, const ClientFilter& filter);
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

// Stores the farm tab's record. Returns the warning to show when the number is shorter than nine
// characters (the record is stored all the same).
std::optional<std::string> saveClient(store::Database& db, const ClientRecord& record);

// The new-client dialog's fields.
struct NewClient {
    std::string code;
    std::string name;
    std::int64_t yearId = 0;
    std::int64_t woj = 0;
    std::int64_t pow = 0;
    std::int64_t place = 0;
    int pOs = 0;
    // "Dodaj" is enabled only while all six are filled.
    bool complete() const;
};

// Checks and stores a new client; returns its id. Throws UserError with the dialog's message.
std::int64_t addClient(store::Database& db, const NewClient& client);

void hideClient(store::Database& db, std::int64_t id);
void restoreClient(store::Database& db, std::int64_t id);

// Lists of the address and year boxes.
struct Choice {
    std::int64_t id = 0;
    std::string text;
};
std::vector<Choice> years(store::Database& db);          // id = t_year.id, text = year
std::vector<Choice> voivodeships(store::Database& db);   // id = code_woj
std::vector<Choice> counties(store::Database& db, std::int64_t woj);                 // id = code_pow
std::vector<Choice> communes(store::Database& db, std::int64_t woj, std::int64_t pow); // id = t_Gmina.id
std::optional<std::string> yearText(store::Database& db, std::int64_t yearId);
std::optional<std::int64_t> yearIdOf(store::Database& db, int year);

// "Rok gospodarczy: 2025  (123456781) KOWALSKI JAN" (the window shows it in capitals).
std::string headerLine(const std::string& year, const std::string& code, const std::string& name);

// Capitals of the Polish alphabet (names are entered in capitals).
std::string toUpperPolish(const std::string& utf8);

} // namespace zentrix::app

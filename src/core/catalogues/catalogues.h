#pragma once

// The catalogues the user maintains: natural fertilizers (t_list_natural_sprav), mineral
// fertilizers (t_list_mineral_sprav) and the kind of droppings of the animal groups
// (t_group_animal). Each fertilizer catalogue is one descriptor list (column, caption in the list,
// label in the edit dialog, kind) from which the list, the dialog, the command line and the
// messages derive. A value typed by the user is parsed and checked here; a row is edited through
// a CatalogueRecord (the one edit buffer of the dialog and the command line).

#include "util/field_error.h"
#include "app/clients.h"
#include "store/database.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::catalogues {

inline constexpr std::string_view kDeleteQuestion = "Czy na pewno chcesz usunąć informacje?";
inline constexpr std::string_view kSaveQuestion = "Czy chcesz zapisać wprowadzone dane?";

// A value the catalogue rules refuse; the text is the Polish message naming the field by its
// label. `column` is the column behind the field (for the command line; empty when none).
enum class CatalogueErrorKind { UnknownField, NotANumber, OutOfRange, UnknownChoice, NotAllowed, UnknownRow, EmptyName };

class CatalogueError : public util::FieldError<CatalogueErrorKind> {
public:
    using FieldError::FieldError;
};

enum class Catalogue { Natural, Mineral };

enum class FieldKind { Name, Number, Choice };

struct CatalogueField {
    const char* column;
    const char* listCaption;  // caption in the list ("|" starts the lower title line); "" = not listed
    const char* dialogLabel;  // the field's label in the edit dialog and in messages
    FieldKind kind;
};

struct CatalogueInfo {
    Catalogue catalogue;
    const char* table;
    const char* name;        // on the command line: natural, mineral
    const char* title;       // the list window's caption
    const char* dialogTitle; // the edit dialog's caption
    std::vector<CatalogueField> fields;

    const CatalogueField* field(std::string_view column) const;
};

const CatalogueInfo& catalogueInfo(Catalogue catalogue);
std::optional<Catalogue> catalogueByName(std::string_view name);

// The choices of a choice field (id and text), in Polish order.
std::vector<app::Choice> choices(store::Database& db, Catalogue catalogue, std::string_view column);

// One catalogue row: the name, the numbers and the chosen ids by column (empty = no value).
struct CatalogueRow {
    std::int64_t id = 0;
    std::string name;
    std::vector<std::pair<std::string, std::optional<double>>> numbers;
    std::vector<std::pair<std::string, std::optional<std::int64_t>>> choices;

    std::optional<double> number(std::string_view column) const;
    std::optional<std::int64_t> choice(std::string_view column) const;
};

// The catalogue in Polish order of the names; with a search text only the rows whose name or a listed number
// (as shown, decimal comma) contains it, without regard to letter case.
std::vector<CatalogueRow> loadCatalogue(store::Database& db, Catalogue catalogue, std::string_view search = {});
std::optional<CatalogueRow> loadCatalogueRow(store::Database& db, Catalogue catalogue, std::int64_t id);

// Whether a number of a catalogue row is shown as "brak danych": the catalogue has no value for
// it. The natural catalogue's N is 0 in every row (a farm's nitrogen comes from its herd), so a 0
// there is no value either.
bool catalogueValueUnknown(Catalogue catalogue, std::string_view column, std::optional<double> value);
// Deletes a row (nothing checks the farm records built from it). False when there was none.
bool deleteCatalogueRow(store::Database& db, Catalogue catalogue, std::int64_t id);

// The edit buffer of one catalogue row: new (not stored) or an existing row.
class CatalogueRecord {
public:
    static CatalogueRecord create(Catalogue catalogue);
    static CatalogueRecord edit(store::Database& db, Catalogue catalogue, std::int64_t id);

    Catalogue catalogue() const { return catalogue_; }
    bool isNew() const { return row_.id == 0; }
    bool isModified() const { return modified_; }
    const CatalogueRow& row() const { return row_; }

    // A field from text as typed: a number with a decimal comma or point (empty clears it), a
    // choice by its id or its text. Refused values leave the record unchanged.
    void setText(store::Database& db, std::string_view column, std::string_view text);
    // Stores the record (inserting a new one) and returns its id.
    std::int64_t post(store::Database& db);

private:
    Catalogue catalogue_ = Catalogue::Natural;
    CatalogueRow row_;
    bool modified_ = false;
};

// --- Animal groups ------------------------------------------------------------------------

struct AnimalGroup {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::int64_t> chkPomOdch; // 1 = "Odchody stałe", 0 = "Gnojowica"
};

// Every animal group, in Polish order of the names.
std::vector<AnimalGroup> loadAnimalGroups(store::Database& db);
// Only the groups 12, 13, 14, 15, 18, 19 and 29 may change their "Rodzaj nawozu".
bool groupKindEditable(std::int64_t groupId);
// What the "Rodzaj nawozu" cell shows: "Odchody stałe", "Gnojowica", or nothing for a group that
// may not change it (whatever is stored).
std::string groupKindText(const AnimalGroup& group);
inline constexpr std::string_view kGroupKindSolid = "Odchody stałe";
inline constexpr std::string_view kGroupKindSlurry = "Gnojowica";
// Sets the kind from "1"/"0" or the choice's text; refused for the other groups.
void setGroupKind(store::Database& db, std::int64_t groupId, std::string_view text);

} // namespace zentrix::catalogues

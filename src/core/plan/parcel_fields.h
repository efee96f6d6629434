#pragma once

// The columns of an agricultural parcel of the plan (table t_plan_nawozovy), declared once: the
// column name, the Polish label, the unit, the kind, who writes it, and whether it is one of the
// twelve values a parcel needs before it can be saved. Statements over parcels, the parcel
// window, the grids, the messages and the command line all derive from this table.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace zentrix::plan {

enum class ParcelField {
    // Entered in the parcel window (and by the command line)
    RolDz,
    NomDz,
    PowHReal,
    PowH,
    IdUprawa,
    PlonT,
    IdTypePlant,
    IdKatGleby,
    IdZPH,
    IdZP2O5,
    IdZK2O,
    IdZMg,
    IdRodPrzed,
    IdObPrzed,
    ColTnPrzed,
    // Written only by the parcel import
    NomDz2,
    UprawaFile,
    // Results of the nitrogen recalculation
    Field1,
    Field2,
    Field3,
    Field4,
    Field5,
    Field6,
    Field7,
    Field8,
    NBilans,
    DawNnNSt,
    DawNnNPl,
    DawNnNAll,
    DawNmNAll,
    NNmRosl,
    NNnSRosl,
    NNnPRosl,
    // Results of the nutrient requirements and coverage
    P2O5T,
    K2OT,
    MgOT,
    CaOT,
    RnPP2O5,
    RnPK2O,
    RnPMg,
    RnPCaO,
    // Columns no operation of the plan writes
    AllNawDoz,
    DawkaNawMin,
    IlNawMin,
    PobraniePlonKg,
    ZapNPokr,
    IlNawMineral,
    FieldTxt1,
    FieldTxt2,
    FieldTxt3,
    FieldInt1,
    FieldInt2,
    FieldInt3,
    FieldReal1,
    FieldReal2,
    FieldReal3,
};

inline constexpr std::size_t kParcelFieldCount = static_cast<std::size_t>(ParcelField::FieldReal3) + 1;

enum class ParcelFieldKind {
    Text,
    Real,
    Integer,
    Key, // a choice from a list: the id of a reference row (or of the farm's natural fertilizer)
};

// Who writes a field.
enum class ParcelFieldAccess {
    Entered,  // the user, in the parcel window or by parcel-add / parcel-edit
    Imported, // only the parcel import
    Result,   // only the recalculations
    Unused,   // carried; no operation of the plan writes it
};

// The lists a key field chooses from.
enum class ParcelLookup {
    None,
    Culture,        // t_culture by id, shown by uprawa
    TypePlant,      // t_type_plant
    SoilCategory,   // t_soil_category
    Acidity,        // t_type_acidity
    ContentClass,   // t_content_comp
    PreviousCrop,   // t_quantity_n_after_legumes
    FarmNatural,    // the farm-year's natural fertilizers (t_list_natural.id)
};

struct ParcelFieldInfo {
    ParcelField field;
    std::string_view column;
    std::string_view label; // Polish; "A|B" is a two-level title
    std::string_view unit;  // empty when none
    ParcelFieldKind kind;
    ParcelFieldAccess access;
    bool required;          // one of the twelve values that enable "Zapisz i zamknij"
    ParcelLookup lookup;
    std::string_view lookupColumn; // the name of the shown lookup value (uprawa, kat_gleby, ...)
};

const std::array<ParcelFieldInfo, kParcelFieldCount>& parcelFields();
const ParcelFieldInfo& parcelFieldInfo(ParcelField field);
std::string_view parcelColumn(ParcelField field);
std::string_view parcelLabel(ParcelField field);

// A field by its column name (letter case ignored, as the database does) or by the name of its
// lookup value (uprawa → id_uprawa).
std::optional<ParcelField> parcelFieldByName(std::string_view name);

// The fields a user edits, in the order of the parcel window.
std::vector<ParcelField> enteredParcelFields();
// The twelve required fields.
std::vector<ParcelField> requiredParcelFields();

// The caption of the nitrogen the soil, the previous crop and last year's manure supply: Field_5
// holds it only between the two routines of the recalculation (afterwards the nitrogen taken up
// from this year's fertilizers, which is Field_5's caption), so it is shown computed
// (parcelInsight).
inline constexpr std::string_view kNitrogenSupplyLabel =
    "Dawka azotu z gleby, przedplonu i obornika z ub.r. na 1 ha (kgN/ha)";

// The columns written by the recalculations, for "brak danych" and the reports.
bool isResultField(ParcelField field);

} // namespace zentrix::plan

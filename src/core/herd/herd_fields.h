#pragma once

// The fields of the herd turnover, declared once: the columns of a herd row (t_obrot_stada) with
// their kinds, limits, Polish labels and units; the coefficients and flags of an animal type
// (t_type_animal) with their catalogue captions; and the housing systems and products that tie
// them together. Statements, the grid, the row dialog, the catalogue, the messages and the
// command line all take their columns from these tables.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix::herd {

enum class HerdField {
    IdTypeAnimal,
    StanNaPocz,
    PrZUr,
    PrZPrzek,
    PrZZakup,
    PrRazem,
    RozPrzek,
    RozSprzed,
    RozPad,
    RozRazem,
    StanNaKon,
    Przelotow,
    IlMiesGrup,
    StanSr,
    ColDJP,
    GlObColSr,
    GlObProdOg,
    GlObOgVNaw,
    GlObSrZaw,
    PlObColSr,
    PlObProdOg,
    PlObOgVNaw,
    PlObSrZaw,
    PlObGProdOg,
    PlObGOgVNaw,
    PlObGSrZaw,
    BzColSr,
    BzProdOg,
    BzOgVNaw,
    BzSrZaw,
    SoColSr,
    SoProdOg,
    SoOgVNaw,
    SoSrZaw,
    WOg,
    WOp,
    WOpg,
    WBz,
    WSo,
};

inline constexpr std::size_t kHerdFieldCount = static_cast<std::size_t>(HerdField::WSo) + 1;

enum class FieldKind {
    TypeKey, // id_type_animal: choosing it applies the animal type
    Count,   // whole head counts (INTEGER)
    Real,    // REAL
    Flag,    // 0/1 (INTEGER)
};

// Who may assign a field.
enum class FieldAccess {
    Entered,  // typed by the user (subject to the row's cell rules)
    Computed, // written by the rules only; the end stock is one of them (under simplified
              // processing the rules leave it as stored, but nobody types it)
};

struct FieldInfo {
    HerdField field;
    std::string_view column;
    FieldKind kind;
    FieldAccess access;
    // The field's Polish label as the row dialog shows it, under its group's title when it has
    // one ("Przychody", "SYSTEM UTRZYMANIA …"); computed fields the dialog does not show carry
    // the label of their own caption.
    std::string_view group;
    std::string_view label;
    std::string_view unit;
    // The herd grid's title of the column ("|" starts the next lower title level); empty when
    // the grid does not carry the field.
    std::string_view gridCaption;
    std::optional<double> minValue; // the smallest value the field accepts
    std::optional<double> maxValue; // the largest value the field accepts
};

// Every field of a herd row in the order of the table's columns.
const std::array<FieldInfo, kHerdFieldCount>& herdFields();
const FieldInfo& fieldInfo(HerdField field);
std::string_view columnName(HerdField field);
// How messages in the window name a field: its label, after its group's title when it has one
// ("Przychody – urodzenia").
std::string fieldTitle(HerdField field);

// A field by its column name (letter case ignored, as the database does).
std::optional<HerdField> fieldByName(std::string_view column);

// The names of the fields a user may type (a housing-system head or a concentration flag only
// where the row's animal type allows it; see HerdRow::editableFields).
std::vector<std::string_view> editableFieldNames();

// ---- The animal type's reference values (t_type_animal) -----------------------------------

// The coefficients of an animal type.
enum class TypeCoefficient {
    CoefDJP,
    WarKon,
    TimeP,
    GlObProdSz,
    GlObZaw,
    PlObProdSz,
    PlObZaw,
    PlObGProdSz,
    PlObGZaw,
    BzGpoSz,
    BzGpoZaw,
    SoOdProdSz,
    SoOdZaw,
};
inline constexpr std::size_t kTypeCoefficientCount = static_cast<std::size_t>(TypeCoefficient::SoOdZaw) + 1;

struct CoefficientInfo {
    TypeCoefficient coefficient;
    std::string_view column;
    // The coefficient catalogue's title of the column ("|" starts the next lower title level).
    std::string_view caption;
    // How messages name it.
    std::string_view label;
    std::string_view unit;
    // Whether the catalogue's "Open" command makes it editable.
    bool editableInCatalogue;
};
const std::array<CoefficientInfo, kTypeCoefficientCount>& typeCoefficients();
const CoefficientInfo& coefficientInfo(TypeCoefficient coefficient);
std::optional<TypeCoefficient> coefficientByName(std::string_view column);

// The 0/1 flags of an animal type: which housing systems exist for it, and to which products the
// concentration coefficient may be applied.
enum class TypeFlag { GC, PC, BzC, SoC, WOg, WOp, WOpg, WBz, WSo };
inline constexpr std::size_t kTypeFlagCount = static_cast<std::size_t>(TypeFlag::WSo) + 1;

struct TypeFlagInfo {
    TypeFlag flag;
    std::string_view column;   // in t_type_animal
    std::string_view rowAlias; // as the herd row shows it beside its own columns (G_c, chk_visible_w_og …)
    bool editableInCatalogue;
};
const std::array<TypeFlagInfo, kTypeFlagCount>& typeFlags();
const TypeFlagInfo& typeFlagInfo(TypeFlag flag);
std::optional<TypeFlag> typeFlagByName(std::string_view column);

// ---- Housing systems and their products ----------------------------------------------------

enum class HousingSystem { DeepLitter, ShallowLitter, Litterless, OpenSystem };
inline constexpr std::array<HousingSystem, 4> kHousingSystems = {HousingSystem::DeepLitter, HousingSystem::ShallowLitter,
                                                                 HousingSystem::Litterless, HousingSystem::OpenSystem};

struct SystemInfo {
    HousingSystem system;
    HerdField head;      // head of the average stock kept in the system
    TypeFlag typeFlag;   // the type's G_c, P_c, Bz_c, So_c
};
const SystemInfo& systemInfo(HousingSystem system);
HerdField headField(HousingSystem system);
std::optional<HousingSystem> systemOfHeadField(HerdField field);

// The five natural-fertilizer products of the housing systems.
enum class Product { DeepLitterManure, ShallowLitterManure, ShallowLitterLiquidManure, Litterless, OpenSystem };
inline constexpr std::array<Product, 5> kProducts = {Product::DeepLitterManure, Product::ShallowLitterManure,
                                                     Product::ShallowLitterLiquidManure, Product::Litterless,
                                                     Product::OpenSystem};

struct ProductFields {
    Product product;
    HousingSystem system;
    HerdField head;        // head of the average stock kept in the system
    HerdField flag;        // apply the concentration coefficient
    HerdField quantity;    // t or m3 per year
    HerdField nitrogen;    // kg N
    HerdField meanContent; // kg N per t or m3
    TypeCoefficient perHeadProduction;
    TypeCoefficient perHeadContent;
    TypeFlag concentrationAllowed; // the type's w_og … w_so
    // The product under the concentration titles ("Płytka ściółka|Obornik").
    std::string_view caption;
};
const ProductFields& productFields(Product product);
// The product whose concentration flag (w_og … w_so) the field is.
std::optional<Product> productOfFlag(HerdField field);

} // namespace zentrix::herd

#pragma once

// The columns of a herd row (table t_obrot_stada), declared once: their names, kinds and limits.
// Every statement over herd rows is built from this list, and the command line and the grid look
// fields up here by their column names.

#include <array>
#include <cstddef>
#include <optional>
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
    Entered,      // typed by the user (subject to the row's cell rules)
    EndStock,     // stan_na_kon: computed, typed only when the farm uses simplified processing
    Computed,     // written by the rules only
};

struct FieldInfo {
    HerdField field;
    std::string_view column;
    FieldKind kind;
    FieldAccess access;
    std::optional<double> minValue; // the smallest value the field accepts
    std::optional<double> maxValue; // the largest value the field accepts
};

// Every field of a herd row in the order of the table's columns.
const std::array<FieldInfo, kHerdFieldCount>& herdFields();
const FieldInfo& fieldInfo(HerdField field);
std::string_view columnName(HerdField field);

// A field by its column name (letter case ignored, as the database does).
std::optional<HerdField> fieldByName(std::string_view column);

// The names of the fields a user may assign (the end stock only under simplified processing,
// a housing system or concentration flag only where the row's animal type allows it).
std::vector<std::string_view> editableFieldNames();

// The five natural-fertilizer products of the housing systems, and the fields of each.
enum class Product { DeepLitterManure, ShallowLitterManure, ShallowLitterLiquidManure, Litterless, OpenSystem };
inline constexpr std::array<Product, 5> kProducts = {Product::DeepLitterManure, Product::ShallowLitterManure,
                                                     Product::ShallowLitterLiquidManure, Product::Litterless,
                                                     Product::OpenSystem};

struct ProductFields {
    HerdField head;        // head of the average stock kept in the system
    HerdField flag;        // apply the concentration coefficient
    HerdField quantity;    // t or m3 per year
    HerdField nitrogen;    // kg N
    HerdField meanContent; // kg N per t or m3
};
const ProductFields& productFields(Product product);

// The four housing systems and their head fields.
enum class HousingSystem { DeepLitter, ShallowLitter, Litterless, OpenSystem };
inline constexpr std::array<HousingSystem, 4> kHousingSystems = {HousingSystem::DeepLitter, HousingSystem::ShallowLitter,
                                                                 HousingSystem::Litterless, HousingSystem::OpenSystem};
HerdField headField(HousingSystem system);
std::optional<HousingSystem> systemOfHeadField(HerdField field);

} // namespace zentrix::herd

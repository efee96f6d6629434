#include "herd/herd_fields.h"

#include <algorithm>
#include <cctype>

namespace zentrix::herd {

namespace {

using K = FieldKind;
using A = FieldAccess;
using F = HerdField;

// Head counts are whole numbers of the engine's 32-bit integer field, never negative.
constexpr double kCountMax = 2147483647.0;
// The housing-system heads of deep litter, shallow litter and litterless keeping.
constexpr double kHeadMax = 99999999.0;

constexpr std::string_view kIntake = "Przychody";
constexpr std::string_view kOutgo = "Rozchody";
constexpr std::string_view kSystems = "SYSTEM UTRZYMANIA liczba w szt. st. średniorocznego";
constexpr std::string_view kApplied = "Zastosowany współczynnik koncentracji azotu";
constexpr std::string_view kDeep = "Głęboka ściółka|Obornik z głębokiej ściółki";
constexpr std::string_view kShallow = "Płytka ściółka|Obornik z płytkiej ściółki";
constexpr std::string_view kLiquid = "Płytka ściółka|Gnojówka";
constexpr std::string_view kLitterless = "Bezściółkowo|Gnojowica/pomiot/odchody";
constexpr std::string_view kOpen = "System otwarty|Odchody (obornik / pomiot)";

constexpr std::optional<double> kNone = std::nullopt;

// column, kind, access, group, label, unit, grid caption, smallest, largest
constexpr std::array<FieldInfo, kHerdFieldCount> kFields = {{
    {F::IdTypeAnimal, "id_type_animal", K::TypeKey, A::Entered, "", "Rodzaj zwierząt ", "", "", 1.0, kCountMax},
    {F::StanNaPocz, "stan_na_pocz", K::Count, A::Entered, "", "Stan na początku roku (w sztukach)", "szt.",
     "Stan na początku roku (w sztukach)", 0.0, kCountMax},
    {F::PrZUr, "pr_z_ur", K::Count, A::Entered, kIntake, "urodzenia", "szt.", "Przychody (w sztukach)|urodzenia",
     0.0, kCountMax},
    {F::PrZPrzek, "pr_z_przek", K::Count, A::Entered, kIntake, "z przeklasowania", "szt.",
     "Przychody (w sztukach)|z przeklaso- wania", 0.0, kCountMax},
    {F::PrZZakup, "pr_z_zakup", K::Count, A::Entered, kIntake, "zakup", "szt.", "Przychody (w sztukach)|zakup", 0.0,
     kCountMax},
    {F::PrRazem, "pr_razem", K::Count, A::Computed, "", "Przychody razem", "szt.", "Przychody razem", kNone, kNone},
    {F::RozPrzek, "roz_przek", K::Count, A::Entered, kOutgo, "na przeklasowanie", "szt.",
     "Rozchody (w sztukach)|na przeklaso- wanie", 0.0, kCountMax},
    {F::RozSprzed, "roz_sprzed", K::Count, A::Entered, kOutgo, "sprzedaż, uboje na własny użytek", "szt.",
     "Rozchody (w sztukach)|sprzedaż, uboje na własny użytek", 0.0, kCountMax},
    {F::RozPad, "roz_pad", K::Count, A::Entered, kOutgo, "upadki, uboje z konieczności", "szt.",
     "Rozchody (w sztukach)|upadki, uboje z konieczności", 0.0, kCountMax},
    {F::RozRazem, "roz_razem", K::Count, A::Computed, "", "Rozchody razem", "szt.", "Rozchody razem", kNone, kNone},
    {F::StanNaKon, "stan_na_kon", K::Count, A::Computed, "", "Stan na koniec roku (w sztukach)", "szt.",
     "Stan na koniec roku (w sztukach)", kNone, kNone},
    {F::Przelotow, "przelotow", K::Real, A::Computed, "", "Stan przelotowy", "szt.", "Stan przelotowy", kNone, kNone},
    {F::IlMiesGrup, "Il_mies_grup", K::Real, A::Entered, "", "Okres przebywania w grupie w miesiącach", "mies.",
     "Okres przebywania w grupie w miesiącach", 0.0, 12.0},
    {F::StanSr, "stan_sr", K::Real, A::Computed, "", "Stan średnioroczny", "szt.", "Stan średnio- roczny", kNone,
     kNone},
    {F::ColDJP, "col_DJP", K::Real, A::Computed, "", "Ilość DJP", "DJP", "Ilość DJP", kNone, kNone},
    {F::GlObColSr, "gl_ob_col_sr", K::Real, A::Entered, kSystems, "Głęboka ściółka", "szt.",
     "SYSTEM UTRZYMANIA liczba w szt. st. średniorocznego|Głęboka ściółka", 0.0, kHeadMax},
    {F::GlObProdOg, "gl_ob_prod_og", K::Real, A::Computed, kDeep, "Produkcja ogółem (ton)", "t", "", kNone, kNone},
    {F::GlObOgVNaw, "gl_ob_og_v_naw", K::Real, A::Computed, kDeep, "Ogółem ilość kgN w nawozie", "kg N", "", kNone,
     kNone},
    {F::GlObSrZaw, "gl_ob_sr_zaw", K::Real, A::Computed, kDeep, "Średnia zawartość (kgN/t)", "kg N/t", "", kNone,
     kNone},
    {F::PlObColSr, "pl_ob_col_sr", K::Real, A::Entered, kSystems, "Płytka ściółka", "szt.",
     "SYSTEM UTRZYMANIA liczba w szt. st. średniorocznego|Płytka ściółka", 0.0, kHeadMax},
    {F::PlObProdOg, "pl_ob_prod_og", K::Real, A::Computed, kShallow, "Produkcja ogółem (ton)", "t", "", kNone, kNone},
    {F::PlObOgVNaw, "pl_ob_og_v_naw", K::Real, A::Computed, kShallow, "Ogółem ilość kgN w nawozie", "kg N", "",
     kNone, kNone},
    {F::PlObSrZaw, "pl_ob_sr_zaw", K::Real, A::Computed, kShallow, "Średnia zawartość (kgN/t)", "kg N/t", "", kNone,
     kNone},
    {F::PlObGProdOg, "pl_ob_g_prod_og", K::Real, A::Computed, kLiquid, "Produkcja ogółem (ton)", "m3", "", kNone,
     kNone},
    {F::PlObGOgVNaw, "pl_ob_g_og_v_naw", K::Real, A::Computed, kLiquid, "Ogółem ilość kgN w nawozie", "kg N", "",
     kNone, kNone},
    {F::PlObGSrZaw, "pl_ob_g_sr_zaw", K::Real, A::Computed, kLiquid, "Średnia zawartość (kgN/m3)", "kg N/m3", "",
     kNone, kNone},
    {F::BzColSr, "bz_col_sr", K::Real, A::Entered, kSystems, "Bezściółkowo", "szt.",
     "SYSTEM UTRZYMANIA liczba w szt. st. średniorocznego|Bezściółkowo", 0.0, kHeadMax},
    {F::BzProdOg, "bz_prod_og", K::Real, A::Computed, kLitterless, "Produkcja ogółem (m3 lub ton)", "m3 lub t", "",
     kNone, kNone},
    {F::BzOgVNaw, "bz_og_v_naw", K::Real, A::Computed, kLitterless, "Ogółem ilość kgN w nawozie", "kg N", "", kNone,
     kNone},
    {F::BzSrZaw, "bz_sr_zaw", K::Real, A::Computed, kLitterless, "Średnia zawartość (kgN/m3 lub t)",
     "kg N/m3 lub kg N/t", "", kNone, kNone},
    {F::SoColSr, "so_col_sr", K::Real, A::Entered, kSystems, "System otwarty", "szt.",
     "SYSTEM UTRZYMANIA liczba w szt. st. średniorocznego|System otwarty", 0.0, kNone},
    {F::SoProdOg, "so_prod_og", K::Real, A::Computed, kOpen, "Produkcja ogółem (m3 lub ton)", "m3 lub t", "", kNone,
     kNone},
    {F::SoOgVNaw, "so_og_v_naw", K::Real, A::Computed, kOpen, "Ogółem ilość kgN w nawozie", "kg N", "", kNone, kNone},
    {F::SoSrZaw, "so_sr_zaw", K::Real, A::Computed, kOpen, "Średnia zawartość (kgN/m3 lub t)", "kg N/m3 lub kg N/t",
     "", kNone, kNone},
    {F::WOg, "w_og", K::Flag, A::Entered, kApplied, "Głęboka ściółka", "",
     "Zastosowany współczynnik koncentracji azotu|Głęboka ściółka", 0.0, 1.0},
    {F::WOp, "w_op", K::Flag, A::Entered, kApplied, "Płytka ściółka|Obornik", "",
     "Zastosowany współczynnik koncentracji azotu|Płytka ściółka|Obornik", 0.0, 1.0},
    {F::WOpg, "w_opg", K::Flag, A::Entered, kApplied, "Płytka ściółka|Gnojówka", "",
     "Zastosowany współczynnik koncentracji azotu|Płytka ściółka|Gnojówka", 0.0, 1.0},
    {F::WBz, "w_bz", K::Flag, A::Entered, kApplied, "Bezściółkowo", "",
     "Zastosowany współczynnik koncentracji azotu|Bezściółkowo", 0.0, 1.0},
    {F::WSo, "w_so", K::Flag, A::Entered, kApplied, "System otwarty", "",
     "Zastosowany współczynnik koncentracji azotu|System otwarty", 0.0, 1.0},
}};

using C = TypeCoefficient;
// column, catalogue caption, label in messages, unit, editable after "Open"
constexpr std::array<CoefficientInfo, kTypeCoefficientCount> kCoefficients = {{
    {C::CoefDJP, "coef_DJP", "Wsp. przelicznia na DJP", "Wsp. przelicznia na DJP", "DJP/szt.", true},
    {C::WarKon, "war_kon", "Wartość współczynnika odliczania koncentracji",
     "Wartość współczynnika odliczania koncentracji", "", true},
    {C::TimeP, "time_p", "Ilość miesięcy przeby wania", "Ilość miesięcy przebywania", "mies.", true},
    {C::GlObProdSz, "gl_ob_prod_sz", "Głęboka ściółka|Obornik z głębokiej ściółki|Produkcja od sztuki (t/rok)",
     "Głęboka ściółka – Obornik z głębokiej ściółki – Produkcja od sztuki (t/rok)", "t/rok", true},
    {C::GlObZaw, "gl_ob_zaw", "Głęboka ściółka|Obornik z głębokiej ściółki|Zawartość (kgN/t)",
     "Głęboka ściółka – Obornik z głębokiej ściółki – Zawartość (kgN/t)", "kg N/t", true},
    {C::PlObProdSz, "pl_ob_prod_sz", "Płytka ściółka|Obornik z płytkiej ściółki|Produkcja od sztuki (t/rok)",
     "Płytka ściółka – Obornik z płytkiej ściółki – Produkcja od sztuki (t/rok)", "t/rok", true},
    {C::PlObZaw, "pl_ob_zaw", "Płytka ściółka|Obornik z płytkiej ściółki|Zawartość (kgN/t)",
     "Płytka ściółka – Obornik z płytkiej ściółki – Zawartość (kgN/t)", "kg N/t", true},
    {C::PlObGProdSz, "pl_ob_g_prod_sz", "Płytka ściółka|Gnojówka|Produkcja od sztuki (m3/rok)",
     "Płytka ściółka – Gnojówka – Produkcja od sztuki (m3/rok)", "m3/rok", true},
    {C::PlObGZaw, "pl_ob_g_zaw", "Płytka ściółka|Gnojówka|Zawartość (kgN/m3)",
     "Płytka ściółka – Gnojówka – Zawartość (kgN/m3)", "kg N/m3", true},
    {C::BzGpoSz, "bz_gpo_sz", "Bezściółkowo|Gnojowica/pomiot/ odchody|Produkcja od sztuki (m3/rok lub t/rok)",
     "Bezściółkowo – Gnojowica/pomiot/odchody – Produkcja od sztuki (m3/rok lub t/rok)", "m3/rok lub t/rok", true},
    {C::BzGpoZaw, "bz_gpo_zaw", "Bezściółkowo|Gnojowica/pomiot/ odchody|Zawartość (kgN/m3 lub kgN/t)",
     "Bezściółkowo – Gnojowica/pomiot/odchody – Zawartość (kgN/m3 lub kgN/t)", "kg N/m3 lub kg N/t", true},
    {C::SoOdProdSz, "So_od_prod_sz",
     "System otwarty|Odchody (obornik / pomiot)|Produkcja od sztuki (m3/rok lub t/rok)",
     "System otwarty – Odchody (obornik / pomiot) – Produkcja od sztuki (m3/rok lub t/rok)", "m3/rok lub t/rok",
     false},
    {C::SoOdZaw, "So_od_zaw", "System otwarty|Odchody (obornik / pomiot)|Zawartość (kgN/m3 lub kgN/t)",
     "System otwarty – Odchody (obornik / pomiot) – Zawartość (kgN/m3 lub kgN/t)", "kg N/m3 lub kg N/t", false},
}};

using T = TypeFlag;
constexpr std::array<TypeFlagInfo, kTypeFlagCount> kTypeFlags = {{
    {T::GC, "G_c", "G_c", true},
    {T::PC, "P_c", "P_c", false},
    {T::BzC, "Bz_c", "Bz_c", false},
    {T::SoC, "So_c", "So_c", false},
    {T::WOg, "w_og", "chk_visible_w_og", true},
    {T::WOp, "w_op", "chk_visible_w_op", true},
    {T::WOpg, "w_opg", "chk_visible_w_opg", true},
    {T::WBz, "w_bz", "chk_visible_w_bz", true},
    {T::WSo, "w_so", "chk_visible_w_so", false},
}};

constexpr std::array<SystemInfo, 4> kSystemInfo = {{
    {HousingSystem::DeepLitter, F::GlObColSr, T::GC},
    {HousingSystem::ShallowLitter, F::PlObColSr, T::PC},
    {HousingSystem::Litterless, F::BzColSr, T::BzC},
    {HousingSystem::OpenSystem, F::SoColSr, T::SoC},
}};

constexpr std::array<ProductFields, 5> kProductFields = {{
    {Product::DeepLitterManure, HousingSystem::DeepLitter, F::GlObColSr, F::WOg, F::GlObProdOg, F::GlObOgVNaw,
     F::GlObSrZaw, C::GlObProdSz, C::GlObZaw, T::WOg, "Głęboka ściółka"},
    {Product::ShallowLitterManure, HousingSystem::ShallowLitter, F::PlObColSr, F::WOp, F::PlObProdOg, F::PlObOgVNaw,
     F::PlObSrZaw, C::PlObProdSz, C::PlObZaw, T::WOp, "Płytka ściółka|Obornik"},
    {Product::ShallowLitterLiquidManure, HousingSystem::ShallowLitter, F::PlObColSr, F::WOpg, F::PlObGProdOg,
     F::PlObGOgVNaw, F::PlObGSrZaw, C::PlObGProdSz, C::PlObGZaw, T::WOpg, "Płytka ściółka|Gnojówka"},
    {Product::Litterless, HousingSystem::Litterless, F::BzColSr, F::WBz, F::BzProdOg, F::BzOgVNaw, F::BzSrZaw,
     C::BzGpoSz, C::BzGpoZaw, T::WBz, "Bezściółkowo"},
    {Product::OpenSystem, HousingSystem::OpenSystem, F::SoColSr, F::WSo, F::SoProdOg, F::SoOgVNaw, F::SoSrZaw,
     C::SoOdProdSz, C::SoOdZaw, T::WSo, "System otwarty"},
}};

template <typename Table, typename Key>
constexpr bool declaredInOrder(const Table& table, Key Table::value_type::*key)
{
    for (std::size_t i = 0; i < table.size(); ++i)
        if (static_cast<std::size_t>(table[i].*key) != i)
            return false;
    return true;
}
static_assert(declaredInOrder(kFields, &FieldInfo::field), "the field table follows the enumeration");
static_assert(declaredInOrder(kCoefficients, &CoefficientInfo::coefficient), "the coefficients follow the enumeration");
static_assert(declaredInOrder(kTypeFlags, &TypeFlagInfo::flag), "the type flags follow the enumeration");
static_assert(declaredInOrder(kSystemInfo, &SystemInfo::system), "the systems follow the enumeration");
static_assert(declaredInOrder(kProductFields, &ProductFields::product), "the products follow the enumeration");

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return std::string(text);
}

// "A|B" as a title on one line: "A – B".
std::string oneLine(std::string_view caption)
{
    std::string out;
    for (char c : caption) {
        if (c == '|')
            out += " – ";
        else
            out += c;
    }
    return out;
}

} // namespace

const std::array<FieldInfo, kHerdFieldCount>& herdFields()
{
    return kFields;
}

const FieldInfo& fieldInfo(HerdField field)
{
    return kFields.at(static_cast<std::size_t>(field));
}

std::string_view columnName(HerdField field)
{
    return fieldInfo(field).column;
}

std::string fieldTitle(HerdField field)
{
    const auto& info = fieldInfo(field);
    const std::string label = oneLine(trimmed(info.label));
    return info.group.empty() ? label : oneLine(info.group) + " – " + label;
}

std::optional<HerdField> fieldByName(std::string_view column)
{
    for (const auto& f : kFields)
        if (equalIgnoringCase(f.column, column))
            return f.field;
    return std::nullopt;
}

std::vector<std::string_view> editableFieldNames()
{
    std::vector<std::string_view> out;
    for (const auto& f : kFields)
        if (f.access == FieldAccess::Entered)
            out.push_back(f.column);
    return out;
}

const std::array<CoefficientInfo, kTypeCoefficientCount>& typeCoefficients()
{
    return kCoefficients;
}

const CoefficientInfo& coefficientInfo(TypeCoefficient coefficient)
{
    return kCoefficients.at(static_cast<std::size_t>(coefficient));
}

std::optional<TypeCoefficient> coefficientByName(std::string_view column)
{
    for (const auto& c : kCoefficients)
        if (equalIgnoringCase(c.column, column))
            return c.coefficient;
    return std::nullopt;
}

const std::array<TypeFlagInfo, kTypeFlagCount>& typeFlags()
{
    return kTypeFlags;
}

const TypeFlagInfo& typeFlagInfo(TypeFlag flag)
{
    return kTypeFlags.at(static_cast<std::size_t>(flag));
}

std::optional<TypeFlag> typeFlagByName(std::string_view column)
{
    for (const auto& f : kTypeFlags)
        if (equalIgnoringCase(f.column, column))
            return f.flag;
    return std::nullopt;
}

const SystemInfo& systemInfo(HousingSystem system)
{
    return kSystemInfo.at(static_cast<std::size_t>(system));
}

HerdField headField(HousingSystem system)
{
    return systemInfo(system).head;
}

std::optional<HousingSystem> systemOfHeadField(HerdField field)
{
    for (const auto& s : kSystemInfo)
        if (s.head == field)
            return s.system;
    return std::nullopt;
}

const ProductFields& productFields(Product product)
{
    return kProductFields.at(static_cast<std::size_t>(product));
}

std::optional<Product> productOfFlag(HerdField field)
{
    for (const auto& p : kProductFields)
        if (p.flag == field)
            return p.product;
    return std::nullopt;
}

} // namespace zentrix::herd

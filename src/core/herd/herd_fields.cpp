#include "herd/herd_fields.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace zentrix::herd {

namespace {

using K = FieldKind;
using A = FieldAccess;

// Head counts are whole numbers of the engine's 32-bit integer field.
constexpr double kCountMin = -2147483648.0;
constexpr double kCountMax = 2147483647.0;
// The housing-system heads of deep litter, shallow litter and litterless keeping.
constexpr double kHeadMax = 99999999.0;

constexpr std::array<FieldInfo, kHerdFieldCount> kFields = {{
    {HerdField::IdTypeAnimal, "id_type_animal", K::TypeKey, A::Entered, 1.0, kCountMax},
    {HerdField::StanNaPocz, "stan_na_pocz", K::Count, A::Entered, kCountMin, kCountMax},
    {HerdField::PrZUr, "pr_z_ur", K::Count, A::Entered, kCountMin, kCountMax},
    {HerdField::PrZPrzek, "pr_z_przek", K::Count, A::Entered, kCountMin, kCountMax},
    {HerdField::PrZZakup, "pr_z_zakup", K::Count, A::Entered, kCountMin, kCountMax},
    {HerdField::PrRazem, "pr_razem", K::Count, A::Computed, {}, {}},
    {HerdField::RozPrzek, "roz_przek", K::Count, A::Entered, kCountMin, kCountMax},
    {HerdField::RozSprzed, "roz_sprzed", K::Count, A::Entered, kCountMin, kCountMax},
    {HerdField::RozPad, "roz_pad", K::Count, A::Entered, kCountMin, kCountMax},
    {HerdField::RozRazem, "roz_razem", K::Count, A::Computed, {}, {}},
    {HerdField::StanNaKon, "stan_na_kon", K::Count, A::EndStock, kCountMin, kCountMax},
    {HerdField::Przelotow, "przelotow", K::Real, A::Computed, {}, {}},
    {HerdField::IlMiesGrup, "Il_mies_grup", K::Real, A::Entered, {}, {}},
    {HerdField::StanSr, "stan_sr", K::Real, A::Computed, {}, {}},
    {HerdField::ColDJP, "col_DJP", K::Real, A::Computed, {}, {}},
    {HerdField::GlObColSr, "gl_ob_col_sr", K::Real, A::Entered, {}, kHeadMax},
    {HerdField::GlObProdOg, "gl_ob_prod_og", K::Real, A::Computed, {}, {}},
    {HerdField::GlObOgVNaw, "gl_ob_og_v_naw", K::Real, A::Computed, {}, {}},
    {HerdField::GlObSrZaw, "gl_ob_sr_zaw", K::Real, A::Computed, {}, {}},
    {HerdField::PlObColSr, "pl_ob_col_sr", K::Real, A::Entered, {}, kHeadMax},
    {HerdField::PlObProdOg, "pl_ob_prod_og", K::Real, A::Computed, {}, {}},
    {HerdField::PlObOgVNaw, "pl_ob_og_v_naw", K::Real, A::Computed, {}, {}},
    {HerdField::PlObSrZaw, "pl_ob_sr_zaw", K::Real, A::Computed, {}, {}},
    {HerdField::PlObGProdOg, "pl_ob_g_prod_og", K::Real, A::Computed, {}, {}},
    {HerdField::PlObGOgVNaw, "pl_ob_g_og_v_naw", K::Real, A::Computed, {}, {}},
    {HerdField::PlObGSrZaw, "pl_ob_g_sr_zaw", K::Real, A::Computed, {}, {}},
    {HerdField::BzColSr, "bz_col_sr", K::Real, A::Entered, {}, kHeadMax},
    {HerdField::BzProdOg, "bz_prod_og", K::Real, A::Computed, {}, {}},
    {HerdField::BzOgVNaw, "bz_og_v_naw", K::Real, A::Computed, {}, {}},
    {HerdField::BzSrZaw, "bz_sr_zaw", K::Real, A::Computed, {}, {}},
    {HerdField::SoColSr, "so_col_sr", K::Real, A::Entered, {}, {}},
    {HerdField::SoProdOg, "so_prod_og", K::Real, A::Computed, {}, {}},
    {HerdField::SoOgVNaw, "so_og_v_naw", K::Real, A::Computed, {}, {}},
    {HerdField::SoSrZaw, "so_sr_zaw", K::Real, A::Computed, {}, {}},
    {HerdField::WOg, "w_og", K::Flag, A::Entered, 0.0, 1.0},
    {HerdField::WOp, "w_op", K::Flag, A::Entered, 0.0, 1.0},
    {HerdField::WOpg, "w_opg", K::Flag, A::Entered, 0.0, 1.0},
    {HerdField::WBz, "w_bz", K::Flag, A::Entered, 0.0, 1.0},
    {HerdField::WSo, "w_so", K::Flag, A::Entered, 0.0, 1.0},
}};

constexpr bool declaredInOrder()
{
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (static_cast<std::size_t>(kFields[i].field) != i)
            return false;
    return true;
}
static_assert(declaredInOrder(), "the field table follows the enumeration");

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

const std::array<ProductFields, 5> kProductFields = {{
    {HerdField::GlObColSr, HerdField::WOg, HerdField::GlObProdOg, HerdField::GlObOgVNaw, HerdField::GlObSrZaw},
    {HerdField::PlObColSr, HerdField::WOp, HerdField::PlObProdOg, HerdField::PlObOgVNaw, HerdField::PlObSrZaw},
    {HerdField::PlObColSr, HerdField::WOpg, HerdField::PlObGProdOg, HerdField::PlObGOgVNaw, HerdField::PlObGSrZaw},
    {HerdField::BzColSr, HerdField::WBz, HerdField::BzProdOg, HerdField::BzOgVNaw, HerdField::BzSrZaw},
    {HerdField::SoColSr, HerdField::WSo, HerdField::SoProdOg, HerdField::SoOgVNaw, HerdField::SoSrZaw},
}};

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
        if (f.access != FieldAccess::Computed)
            out.push_back(f.column);
    return out;
}

const ProductFields& productFields(Product product)
{
    return kProductFields.at(static_cast<std::size_t>(product));
}

HerdField headField(HousingSystem system)
{
    switch (system) {
    case HousingSystem::DeepLitter: return HerdField::GlObColSr;
    case HousingSystem::ShallowLitter: return HerdField::PlObColSr;
    case HousingSystem::Litterless: return HerdField::BzColSr;
    case HousingSystem::OpenSystem: return HerdField::SoColSr;
    }
    throw std::logic_error("unknown housing system");
}

std::optional<HousingSystem> systemOfHeadField(HerdField field)
{
    for (auto s : kHousingSystems)
        if (headField(s) == field)
            return s;
    return std::nullopt;
}

} // namespace zentrix::herd

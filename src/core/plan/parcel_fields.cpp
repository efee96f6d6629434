#include "plan/parcel_fields.h"

#include <algorithm>
#include <cctype>

namespace zentrix::plan {

namespace {

using F = ParcelField;
using K = ParcelFieldKind;
using A = ParcelFieldAccess;
using L = ParcelLookup;

constexpr std::array<ParcelFieldInfo, kParcelFieldCount> kFields = {{
    {F::RolDz, "rol_dz", "Oznaczenie działki rolnej", "", K::Text, A::Entered, true, L::None, ""},
    {F::NomDz, "nom_dz", "Numery dz. ewidencyjnych", "", K::Text, A::Entered, true, L::None, ""},
    {F::PowHReal, "pow_h_real", "Powierzchnia działki rolnej (ha)", "ha", K::Real, A::Entered, true, L::None, ""},
    {F::PowH, "pow_h", "Powierzchnia, na której zastosowano nawóz", "ha", K::Real, A::Entered, true, L::None, ""},
    {F::IdUprawa, "id_uprawa", "Zasiew z listy rozporządzenia", "", K::Key, A::Entered, true, L::Culture, "uprawa"},
    {F::PlonT, "plon_t", "Planowany plon rośliny (t/ha)", "t/ha", K::Real, A::Entered, true, L::None, ""},
    {F::IdTypePlant, "id_type_plant", "Rodzaj rośliny: ozima, jara, wieloletnia", "", K::Key, A::Entered, true,
     L::TypePlant, "type_plant"},
    {F::IdKatGleby, "id_kat_gleby", "Kategoria gleby", "", K::Key, A::Entered, true, L::SoilCategory, "kat_gleby"},
    {F::IdZPH, "id_z_pH", "Informacje o glebie|Kwasowość (pH)", "", K::Key, A::Entered, true, L::Acidity, "Kwas_pH"},
    {F::IdZP2O5, "id_z_P2O5", "Informacje o glebie|Zawartość P2O5", "", K::Key, A::Entered, true, L::ContentClass,
     "Zaw_P2O5"},
    {F::IdZK2O, "id_z_K2O", "Informacje o glebie|Zawartość K2O", "", K::Key, A::Entered, true, L::ContentClass,
     "Zaw_K2O"},
    {F::IdZMg, "id_z_Mg", "Informacje o glebie|Zawartość Mg", "", K::Key, A::Entered, true, L::ContentClass, "Zaw_Mg"},
    {F::IdRodPrzed, "id_rod_przed", "Przedplon|Rodzaj przedplonu", "", K::Key, A::Entered, false, L::PreviousCrop,
     "rod_przed"},
    {F::IdObPrzed, "id_ob_przed", "Przedplon|Obornik pod przedplon ", "", K::Key, A::Entered, false, L::FarmNatural,
     "ob_przed"},
    {F::ColTnPrzed, "col_tn_przed", "Przedplon|Dawka obornika (t/ha)", "t/ha", K::Real, A::Entered, false, L::None, ""},
    {F::NomDz2, "nom_dz_2", "Numery dz. ewidencyjnych (z pliku)", "", K::Text, A::Imported, false, L::None, ""},
    {F::UprawaFile, "uprawa_file", "Zasiew rzeczywisty", "", K::Text, A::Imported, false, L::None, ""},
    {F::Field1, "Field_1", "Zasoby azotu mineralnego wiosną w glebie 0-60 cm (kgN/ha)", "kgN/ha", K::Real, A::Result,
     false, L::None, ""},
    {F::Field2, "Field_2", "Dawka azotu z obliczeń Planu nawozowego na 1 ha (kgN/ha) ", "kgN/ha", K::Real, A::Result,
     false, L::None, ""},
    {F::Field3, "Field_3", "Max. nawożenie azotem (jeśli nie mamy Planu nawozowego)", "kgN/ha", K::Real, A::Result,
     false, L::None, ""},
    {F::Field4, "Field_4", "Procent azotu z obliczeń do maksymalnej dawki %", "%", K::Real, A::Result, false, L::None,
     ""},
    {F::Field5, "Field_5", "Azot pobrany z nawozów zastosowanych w tym roku na 1 ha (kgN/ha)", "kgN/ha", K::Real,
     A::Result, false, L::None, ""},
    {F::Field6, "Field_6", "Dawka azotu możliwa do zastosowania na 1 ha (kgN/ha)", "kgN/ha", K::Real, A::Result, false,
     L::None, ""},
    {F::Field7, "Field_7", "Dawka azotu OGÓŁEM (do zastosowana) na całą działkę (kgN/dz.)", "kgN", K::Real, A::Result,
     false, L::None, ""},
    {F::Field8, "Field_8", "% pokrycia zapotrzebowania", "%", K::Real, A::Result, false, L::None, ""},
    {F::NBilans, "N_bilans", "Bilans N (kg/ha)", "kg/ha", K::Real, A::Result, false, L::None, ""},
    {F::DawNnNSt, "Daw_nn_N_st", "Dawka kgN/ha z nawozów stałych", "kgN/ha", K::Real, A::Result, false, L::None, ""},
    {F::DawNnNPl, "Daw_nn_N_pl", "Dawka kgN/ha z nawozów płynnych", "kgN/ha", K::Real, A::Result, false, L::None, ""},
    {F::DawNnNAll, "Daw_nn_N_all",
     "Dawka azotu ogółem ze WSZYSTKICH nawozów naturalnych na 1 hektar (max.170 kgN/ha)  ", "kgN/ha", K::Real,
     A::Result, false, L::None, ""},
    {F::DawNmNAll, "Daw_nm_N_all", "Dawka azotu z nawozów mineralnych na 1 hektar", "kgN/ha", K::Real, A::Result,
     false, L::None, ""},
    {F::NNmRosl, "N_nm_rosl", "Azot pobrany przez roślinę (kgN/ha)", "kgN/ha", K::Real, A::Result, false, L::None, ""},
    {F::NNnSRosl, "N_nn_s_rosl", "Azot z nawozów naturalnych stałych pobrany przez roślinę (kgN/ha)", "kgN/ha",
     K::Real, A::Result, false, L::None, ""},
    {F::NNnPRosl, "N_nn_p_rosl", "Azot z nawozów naturalnych płynnych pobrany przez roślinę (kgN/ha)", "kgN/ha",
     K::Real, A::Result, false, L::None, ""},
    {F::P2O5T, "P2O5_t", "P2O5 (kg/ha)", "kg/ha", K::Real, A::Result, false, L::None, ""},
    {F::K2OT, "K2O_t", "K2O (kg/ha)", "kg/ha", K::Real, A::Result, false, L::None, ""},
    {F::MgOT, "MgO_t", "MgO (kg/ha)", "kg/ha", K::Real, A::Result, false, L::None, ""},
    {F::CaOT, "CaO_t", "CaO (t/ha)", "t/ha", K::Real, A::Result, false, L::None, ""},
    {F::RnPP2O5, "rn_p_P2O5", "Procent nawożenia do ilości oblicz. w Planie nawoz. %|P2O5", "%", K::Real, A::Result,
     false, L::None, ""},
    {F::RnPK2O, "rn_p_K2O", "Procent nawożenia do ilości oblicz. w Planie nawoz. %|K2O", "%", K::Real, A::Result,
     false, L::None, ""},
    {F::RnPMg, "rn_p_Mg", "Procent nawożenia do ilości oblicz. w Planie nawoz. %|MgO", "%", K::Real, A::Result, false,
     L::None, ""},
    {F::RnPCaO, "rn_p_CaO", "Procent nawożenia do ilości oblicz. w Planie nawoz. %|CaO", "%", K::Real, A::Result,
     false, L::None, ""},
    {F::AllNawDoz, "all_naw_doz", "Razem dawka z nawoz. naturalych w kg N/ha ", "kgN/ha", K::Real, A::Unused, false,
     L::None, ""},
    {F::DawkaNawMin, "dawka_naw_min", "Dawka z nawoz. mineral. w kg N/ha ", "kgN/ha", K::Real, A::Unused, false,
     L::None, ""},
    {F::IlNawMin, "il_naw_min", "Ilość nawoż. mineral. w kg N", "kgN", K::Real, A::Unused, false, L::None, ""},
    {F::PobraniePlonKg, "pobranie_plon_kg", "Pobranie kg N w kg  plonu", "", K::Real, A::Unused, false, L::None, ""},
    {F::ZapNPokr, "zap_n_pokr", "Zapotrz. na N po odlicz. pokrycia ", "", K::Real, A::Unused, false, L::None, ""},
    {F::IlNawMineral, "il_naw_mineral", "Razem N mineralny (kg/ha)", "kg/ha", K::Real, A::Unused, false, L::None, ""},
    {F::FieldTxt1, "Field_txt_1", "Field_txt_1", "", K::Text, A::Unused, false, L::None, ""},
    {F::FieldTxt2, "Field_txt_2", "Field_txt_2", "", K::Text, A::Unused, false, L::None, ""},
    {F::FieldTxt3, "Field_txt_3", "Field_txt_3", "", K::Text, A::Unused, false, L::None, ""},
    {F::FieldInt1, "Field_int_1", "Field_int_1", "", K::Integer, A::Unused, false, L::None, ""},
    {F::FieldInt2, "Field_int_2", "Field_int_2", "", K::Integer, A::Unused, false, L::None, ""},
    {F::FieldInt3, "Field_int_3", "Field_int_3", "", K::Integer, A::Unused, false, L::None, ""},
    {F::FieldReal1, "Field_real_1", "Field_real_1", "", K::Real, A::Unused, false, L::None, ""},
    {F::FieldReal2, "Field_real_2", "Field_real_2", "", K::Real, A::Unused, false, L::None, ""},
    {F::FieldReal3, "Field_real_3", "Field_real_3", "", K::Real, A::Unused, false, L::None, ""},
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

} // namespace

const std::array<ParcelFieldInfo, kParcelFieldCount>& parcelFields()
{
    return kFields;
}

const ParcelFieldInfo& parcelFieldInfo(ParcelField field)
{
    return kFields.at(static_cast<std::size_t>(field));
}

std::string_view parcelColumn(ParcelField field)
{
    return parcelFieldInfo(field).column;
}

std::string_view parcelLabel(ParcelField field)
{
    return parcelFieldInfo(field).label;
}

std::optional<ParcelField> parcelFieldByName(std::string_view name)
{
    for (const auto& f : kFields)
        if (equalIgnoringCase(f.column, name))
            return f.field;
    // The window's second name of the plant kind.
    if (equalIgnoringCase(name, "rodz_rosliny"))
        return ParcelField::IdTypePlant;
    for (const auto& f : kFields)
        if (!f.lookupColumn.empty() && equalIgnoringCase(f.lookupColumn, name))
            return f.field;
    return std::nullopt;
}

std::vector<ParcelField> enteredParcelFields()
{
    std::vector<ParcelField> out;
    for (const auto& f : kFields)
        if (f.access == ParcelFieldAccess::Entered)
            out.push_back(f.field);
    return out;
}

std::vector<ParcelField> requiredParcelFields()
{
    std::vector<ParcelField> out;
    for (const auto& f : kFields)
        if (f.required)
            out.push_back(f.field);
    return out;
}

bool isResultField(ParcelField field)
{
    return parcelFieldInfo(field).access == ParcelFieldAccess::Result;
}

} // namespace zentrix::plan

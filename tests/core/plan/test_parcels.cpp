// Parcels of the plan: the edit buffer and its save rules, the lists and commands of the plan tab,
// and the register grid's warning font.

#include "plan/balances.h"
#include "plan/parcel_row.h"
#include "plan/parcels.h"
#include "plan/plan_messages.h"
#include "plan/plan_text.h"
#include "test_plan_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zentrix;
using namespace zentrix::testing;
using plan::ParcelField;
using plan::PlanError;
using F = plan::ParcelField;

namespace {

struct Parcels : PlanTest {
    // A new parcel with the twelve required values typed as in the window.
    plan::ParcelRow typedParcel(const std::string& powH = "2", const std::string& powHReal = "2")
    {
        auto row = plan::ParcelRow::create(db, fy);
        const std::pair<const char*, std::string> values[] = {
            {"rol_dz", "1"},       {"nom_dz", "12/1"},     {"pow_h_real", powHReal}, {"pow_h", powH},
            {"id_uprawa", "900"},  {"plon_t", "6,0"},      {"id_type_plant", "1"},   {"id_kat_gleby", "2"},
            {"id_z_pH", "1"},      {"id_z_P2O5", "1"},     {"id_z_K2O", "1"},        {"id_z_Mg", "1"},
        };
        for (const auto& [column, text] : values)
            row.set(column, text);
        return row;
    }
    std::int64_t parcelCount()
    {
        return *db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy WHERE id_info = ?1 AND id_year = ?2",
                                        fy.clientId, fy.yearId);
    }
};

PlanError::Kind refusalOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const PlanError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no refusal";
    return PlanError::Kind::Refused;
}

} // namespace

TEST_F(Parcels, TheTwelveRequiredValuesEnableSaving)
{
    auto row = typedParcel();
    EXPECT_TRUE(row.canSave());
    // Every one of the twelve, cleared alone, disables saving; the previous-crop values do not count.
    for (auto f : plan::requiredParcelFields()) {
        SCOPED_TRACE(std::string(plan::parcelColumn(f)));
        auto copy = row;
        copy.set(f, "");
        EXPECT_FALSE(copy.canSave());
        EXPECT_EQ(copy.missingRequired(), std::vector<ParcelField>{f});
        EXPECT_EQ(refusalOf([&] { copy.save(); }), PlanError::Kind::RequiredMissing);
    }
    EXPECT_EQ(plan::requiredParcelFields().size(), 12u);
    row.set("col_tn_przed", "");
    EXPECT_TRUE(row.canSave());
    EXPECT_EQ(parcelCount(), 0);
}

TEST_F(Parcels, TheFertilizedAreaMayNotExceedTheParcel)
{
    struct Case {
        const char* powH;
        const char* powHReal;
        bool saved;
    };
    for (const auto& c : {Case{"2", "2", true}, Case{"2,01", "2", false}, Case{"1,5", "2", true}}) {
        SCOPED_TRACE(c.powH);
        auto row = typedParcel(c.powH, c.powHReal);
        if (c.saved) {
            const auto outcome = row.save();
            EXPECT_TRUE(outcome.written);
            EXPECT_DOUBLE_EQ(*parcelValue(db, outcome.id, F::Field2), 150); // recalculated
            continue;
        }
        try {
            row.save();
            FAIL() << "saved";
        } catch (const PlanError& e) {
            EXPECT_EQ(e.what(), std::string(plan::kAreaTooLargeText));
            EXPECT_EQ(e.column(), "pow_h");
        }
        EXPECT_EQ(row.displayText(F::PowH), c.powH); // the edits stay
        EXPECT_TRUE(row.isNew());
    }
    EXPECT_EQ(parcelCount(), 2);
}

TEST_F(Parcels, SavingWithoutAChangeWritesAndRecalculatesNothing)
{
    const auto id = typedParcel().save().id;
    setParcel(db, id, "Field_2", 1);
    auto row = plan::ParcelRow::load(db, id);
    const auto outcome = row.save();
    EXPECT_FALSE(outcome.written);
    EXPECT_DOUBLE_EQ(*parcelValue(db, id, F::Field2), 1);
    row.set("plon_t", "5");
    EXPECT_TRUE(row.save().written);
    EXPECT_DOUBLE_EQ(*parcelValue(db, id, F::Field2), 125);
}

TEST_F(Parcels, ChangingTheFertilizedAreaRecalculatesTheBalancesOfItsFertilizers)
{
    // 100 m3 of slurry, 30 m3/ha; 1000 kg of a mineral fertilizer, 200 kg/ha. On 2 ha: 60 m3 and
    // 400 kg used; on 1.5 ha: 45 m3 and 300 kg.
    addNaturalFertilizer(db, fy, 14001, 100, 3.5, 4);
    const auto mineral = addMineralFertilizer(db, fy, 34);
    const auto id = addFullParcel(db, fy);
    addNaturalDose(db, id, 14001, 30, 2);
    const auto mineralRow = addMineralDose(db, id, mineral, 200);
    plan::recalcNn(db, fy, 14001);
    plan::recalcNm(db, fy, mineral);
    auto naturalSaldo = [&] {
        return *db.scalar<double>("SELECT saldo FROM t_list_natural WHERE id = 14001 AND id_info = ?1", fy.clientId);
    };
    auto mineralSaldo = [&] {
        return *db.scalar<double>("SELECT saldo FROM t_list_mineral_nitr_fert WHERE id = ?1", mineral);
    };
    ASSERT_DOUBLE_EQ(naturalSaldo(), 40);
    ASSERT_DOUBLE_EQ(mineralSaldo(), 600);

    auto row = plan::ParcelRow::load(db, id);
    row.set("pow_h", "1,5");
    row.save();
    EXPECT_DOUBLE_EQ(naturalSaldo(), 55);
    EXPECT_DOUBLE_EQ(mineralSaldo(), 700);
    EXPECT_DOUBLE_EQ(*db.scalar<double>("SELECT col_naw_mineral_tn_pow FROM t_plan_nawozovy_mineral_detail "
                                        "WHERE id = ?1",
                                        mineralRow),
                     300);

    // A failure in the same save undoes the area, the figures and the balances together.
    db.exec("CREATE TRIGGER fail_balance BEFORE UPDATE ON t_list_mineral_nitr_fert "
            "BEGIN SELECT RAISE(ABORT, 'awaria testowa'); END");
    row.set("pow_h", "1");
    EXPECT_ANY_THROW(row.save());
    EXPECT_DOUBLE_EQ(*parcelValue(db, id, F::PowH), 1.5);
    EXPECT_DOUBLE_EQ(naturalSaldo(), 55);
}

TEST_F(Parcels, TypedValuesAreCheckedWhenAssigned)
{
    auto row = plan::ParcelRow::create(db, fy);
    struct Case {
        const char* column;
        const char* text;
        PlanError::Kind kind;
    };
    const Case cases[] = {
        {"pow_h", "abc", PlanError::Kind::NotANumber},
        {"pow_h", "-1", PlanError::Kind::Negative},
        {"id_uprawa", "99999", PlanError::Kind::UnknownKey},
        {"id_uprawa", "1,5", PlanError::Kind::NotAWholeNumber},
        {"id_ob_przed", "11003", PlanError::Kind::UnknownKey}, // not in this farm-year's list
        {"Field_2", "1", PlanError::Kind::ReadOnlyField},
        {"uprawa_file", "x", PlanError::Kind::ReadOnlyField},
        {"nie_ma", "1", PlanError::Kind::UnknownField},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + "=" + c.text);
        EXPECT_EQ(refusalOf([&] { row.set(c.column, c.text); }), c.kind);
    }
    EXPECT_FALSE(row.isModified());
    // A refusal names the field by its Polish label.
    try {
        row.set("pow_h", "abc");
    } catch (const PlanError& e) {
        EXPECT_NE(std::string(e.what()).find("Powierzchnia, na której zastosowano nawóz"), std::string::npos);
    }
    addNaturalFertilizer(db, fy, 11003, 10, 5, 3);
    row.set("ob_przed", "11003");
    EXPECT_EQ(row.key(F::IdObPrzed), 11003);
}

TEST_F(Parcels, DeletingAParcelTakesItsApplicationsAndRunsTheBalancesWhateverTheAnswer)
{
    addNaturalFertilizer(db, fy, 11003, 100, 5, 3);
    const auto mineral = addMineralFertilizer(db, fy, 34, 0, 0, 1000);
    const auto kept = addFullParcel(db, fy, "1");
    const auto gone = addFullParcel(db, fy, "2");
    addNaturalDose(db, kept, 11003, 10, 2);
    addNaturalDose(db, gone, 11003, 20, 2);
    addMineralDose(db, gone, mineral, 100);
    plan::recalcAllBalances(db, fy);
    auto used = [&] {
        return *db.scalar<double>("SELECT col_inv FROM t_list_natural WHERE id = 11003 AND id_info = ?1", fy.clientId);
    };
    EXPECT_DOUBLE_EQ(used(), 60);

    // No: nothing deleted, the balances run (a stale balance is corrected).
    db.exec("UPDATE t_list_natural SET col_inv = 0 WHERE id = 11003");
    EXPECT_FALSE(plan::deleteParcel(db, fy, gone, false));
    EXPECT_DOUBLE_EQ(used(), 60);

    EXPECT_TRUE(plan::deleteParcel(db, fy, gone, true));
    EXPECT_EQ(*db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy_natural_detail WHERE id_plan_nawozovy = ?1",
                                       gone),
              0);
    EXPECT_EQ(*db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy_mineral_detail WHERE id_plan_nawozovy = ?1",
                                       gone),
              0);
    EXPECT_DOUBLE_EQ(used(), 20);
    EXPECT_DOUBLE_EQ(*db.scalar<double>("SELECT saldo FROM t_list_mineral_nitr_fert WHERE id = ?1", mineral), 1000);

    EXPECT_EQ(plan::deleteAllParcels(db, fy), 1);
    EXPECT_EQ(parcelCount(), 0);
    EXPECT_EQ(*db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy_natural_detail"), 0);
    EXPECT_DOUBLE_EQ(used(), 0);
}

TEST_F(Parcels, CopyFromThePreviousYearTakesExactlyTheListedColumns)
{
    // Year 10 is 2024; year 9 is 2023.
    const app::FarmYear previous{fy.clientId, 9};
    const auto old = addFullParcel(db, previous, "7");
    db.exec("UPDATE t_plan_nawozovy SET uprawa_file = 'pszenica', id_rod_przed = 1, col_tn_przed = 20, "
            "Field_2 = 99, nom_dz_2 = 'x' WHERE id = ?1",
            old);
    addNaturalDose(db, old, 11003, 10, 2);
    addFullParcel(db, addClient(db, 9), "other farm");

    const auto copied = plan::copyParcelsFromPreviousYear(db, fy);
    EXPECT_EQ(copied.outcome, plan::CopyOutcome::Copied);
    EXPECT_EQ(copied.parcels, 1);
    const auto rows = plan::loadParcels(db, fy);
    ASSERT_EQ(rows.size(), 1u);
    const auto& r = rows[0];
    EXPECT_EQ(r.text(F::RolDz), "7");
    EXPECT_EQ(r.text(F::UprawaFile), "pszenica");
    EXPECT_EQ(r.number(F::IdUprawa), 900);
    EXPECT_EQ(r.number(F::PlonT), 6);
    EXPECT_EQ(r.number(F::IdZMg), 1);
    EXPECT_FALSE(r.number(F::IdRodPrzed));
    EXPECT_FALSE(r.number(F::ColTnPrzed));
    EXPECT_FALSE(r.number(F::Field2));
    EXPECT_FALSE(r.text(F::NomDz2));
    EXPECT_EQ(*db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy_natural_detail WHERE id_plan_nawozovy = ?1",
                                       r.id),
              0);

    EXPECT_EQ(plan::copyParcelsFromPreviousYear(db, fy).outcome, plan::CopyOutcome::Refused);
    // The first year has no previous one: nothing, no message.
    EXPECT_EQ(plan::copyParcelsFromPreviousYear(db, {fy.clientId, 1}).outcome, plan::CopyOutcome::NoPreviousYear);
}

TEST_F(Parcels, SowingSummaryGroupsByCropNameWithUnplacedFirst)
{
    db.execScript("INSERT INTO t_culture (id, uprawa) VALUES (901, 'Łubin'), (902, 'Ziemniak'), (903, 'Ziemniak');");
    const std::pair<std::optional<int>, double> parcels[] = {
        {902, 1.5}, {901, 2}, {std::nullopt, 0.25}, {903, 1}, {900, 3}};
    for (const auto& [crop, area] : parcels) {
        db.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, id_uprawa, pow_h) VALUES (?1, ?2, ?3, ?4)", fy.clientId,
                fy.yearId, crop, area);
    }
    const auto text = plan::sowingSummaryText(plan::sowingSummary(db, fy));
    EXPECT_EQ(text, "Nie rozmieszczone - 0,25 (ha)\n\rŁubin - 2 (ha)\n\rTestowa - 3 (ha)\n\rZiemniak - 2,5 (ha)\n\r");
}

TEST_F(Parcels, SortingByTheTitlesFollowsThePolishAlphabet)
{
    db.execScript("INSERT INTO t_culture (id, uprawa) VALUES (901, 'Łubin'), (902, 'Lucerna'), (903, 'Żyto');");
    for (int crop : {903, 901, 902})
        db.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, id_uprawa, rol_dz, pow_h) VALUES (?1, ?2, ?3, ?4, ?5)",
                fy.clientId, fy.yearId, crop, std::to_string(crop), crop / 100.0);
    auto names = [&](plan::ParcelOrder order) {
        std::vector<std::string> out;
        for (const auto& r : plan::loadParcels(db, fy, order))
            out.push_back(*r.lookup(plan::ParcelLookupValue::Uprawa));
        return out;
    };
    EXPECT_EQ(names({plan::ParcelSort::Uprawa, false}), (std::vector<std::string>{"Lucerna", "Łubin", "Żyto"}));
    EXPECT_EQ(names({plan::ParcelSort::Uprawa, true}), (std::vector<std::string>{"Żyto", "Łubin", "Lucerna"}));
    EXPECT_EQ(names({plan::ParcelSort::PowH, false}), (std::vector<std::string>{"Łubin", "Lucerna", "Żyto"}));
    EXPECT_EQ(names({}), (std::vector<std::string>{"Żyto", "Łubin", "Lucerna"})); // as entered
}

TEST_F(Parcels, RegisterGridWarningFont)
{
    struct Case {
        const char* column;
        std::optional<double> dawNnNAll, field8, field6, rnP;
        bool warning;
    };
    const Case cases[] = {
        {"Daw_nn_N_all", 170, {}, {}, {}, false},
        {"Daw_nn_N_all", 170.01, {}, {}, {}, true},
        {"Daw_nn_N_all", std::nullopt, {}, {}, {}, false},
        {"Field_8", {}, 120, 0, {}, true},
        {"uprawa", {}, 120, 0, {}, true},
        {"Field_8", {}, 120, 10, {}, true},
        {"uprawa", {}, 120, 10, {}, false},
        {"uprawa", {}, 100, 0, {}, false},
        {"rn_p_CaO", {}, {}, {}, 100.01, true},
        {"rn_p_CaO", {}, {}, {}, 100, false},
        {"pow_h", {}, 500, 0, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column));
        plan::ParcelRecord r;
        r.numbers[static_cast<std::size_t>(F::DawNnNAll)] = c.dawNnNAll;
        r.numbers[static_cast<std::size_t>(F::Field8)] = c.field8;
        r.numbers[static_cast<std::size_t>(F::Field6)] = c.field6;
        r.numbers[static_cast<std::size_t>(F::RnPCaO)] = c.rnP;
        EXPECT_EQ(plan::registerCellStyle(r, c.column), c.warning ? plan::kWarningStyle : plan::CellStyle{});
    }
}

TEST_F(Parcels, ARequirementAboveTheMaximumDoseIsFlaggedInBothGridsWithALineNamingTheMaximum)
{
    // Wheat typed with 70 t/ha: requirement 1802.80 kg N/ha against a maximum of 190.
    struct Case {
        std::optional<double> field2, field3, field4;
        bool flagged;
    };
    const Case cases[] = {
        {1802.8, 190, 948.84, true},
        {190, 190, 100, false},
        {190.01, 190, 100.01, true},
        {std::nullopt, 190, std::nullopt, false},
        {150, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field2.value_or(-1));
        plan::ParcelRecord r;
        r.numbers[static_cast<std::size_t>(F::Field2)] = c.field2;
        r.numbers[static_cast<std::size_t>(F::Field3)] = c.field3;
        r.numbers[static_cast<std::size_t>(F::Field4)] = c.field4;
        EXPECT_EQ(plan::requirementAboveMaximum(r), c.flagged);
        const auto expected = c.flagged ? plan::kWarningStyle : plan::CellStyle{};
        for (const char* column : {"plon_t", "Field_2", "Field_4", "Field_6"}) {
            EXPECT_EQ(plan::planCellStyle(r, column), expected) << column;
            EXPECT_EQ(plan::registerCellStyle(r, column), expected) << column;
        }
        EXPECT_EQ(plan::planCellStyle(r, "rol_dz"), plan::CellStyle{});
        EXPECT_EQ(plan::requirementAboveMaximumText(r).empty(), !c.flagged);
    }
    plan::ParcelRecord r;
    r.numbers[static_cast<std::size_t>(F::Field2)] = 1802.8;
    r.numbers[static_cast<std::size_t>(F::Field3)] = 190;
    r.numbers[static_cast<std::size_t>(F::Field4)] = 948.84;
    EXPECT_EQ(plan::requirementAboveMaximumText(r),
              "Zapotrzebowanie na azot 1\u00A0802,80 kg N/ha przekracza dawkę maksymalną 190,00 kg N/ha (948,84 %): "
              "sprawdź planowany plon.");
}

TEST_F(Parcels, ACoverageAgainstARequirementOfZeroShowsWhatWasApplied)
{
    struct Case {
        std::optional<double> requirement, coverage;
        const char* text;
    };
    const Case cases[] = {
        {0, 700, "brak potrzeb, zastosowano 7,00 kg/ha"},
        {0, 0, "0,00%"},
        {60, 80, "80,00%"},
        {std::nullopt, std::nullopt, "brak danych"},
    };
    const plan::GridColumn column{"rn_p_P2O5", "", plan::CellFormat::TwoDecimalsPercent};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        plan::ParcelRecord r;
        r.numbers[static_cast<std::size_t>(F::P2O5T)] = c.requirement;
        r.numbers[static_cast<std::size_t>(F::RnPP2O5)] = c.coverage;
        EXPECT_EQ(plan::parcelCellText(r, column), c.text);
    }
}

TEST_F(Parcels, GridTextsUseTheColumnFormats)
{
    plan::ParcelRecord r;
    r.texts[static_cast<std::size_t>(F::RolDz)] = "12";
    r.numbers[static_cast<std::size_t>(F::Field8)] = 95.5;
    r.numbers[static_cast<std::size_t>(F::PowH)] = 2.345;
    const auto& columns = plan::registerGridColumns();
    auto column = [&](std::string_view name) {
        return *std::find_if(columns.begin(), columns.end(), [&](const auto& c) { return c.name == name; });
    };
    EXPECT_EQ(plan::parcelCellText(r, column("rol_dz")), " 12");
    EXPECT_EQ(plan::parcelCellText(r, column("Field_8")), "95,50%");
    EXPECT_EQ(plan::parcelCellText(r, column("pow_h")), "2,35");
    // A result never computed shows "brak danych".
    EXPECT_EQ(plan::parcelCellText(r, column("Daw_nn_N_all")), "brak danych");
    // A coverage is known only with its requirement: the stored 0 of a parcel whose lime
    // requirement could not be computed is not shown as 0 %.
    r.numbers[static_cast<std::size_t>(F::RnPCaO)] = 0.0;
    r.numbers[static_cast<std::size_t>(F::RnPP2O5)] = 86.84;
    r.numbers[static_cast<std::size_t>(F::P2O5T)] = 76.0;
    EXPECT_EQ(plan::parcelCellText(r, column("rn_p_CaO")), "brak danych");
    EXPECT_EQ(plan::parcelCellText(r, column("rn_p_P2O5")), "86,84%");
    r.numbers[static_cast<std::size_t>(F::CaOT)] = 0.0;
    EXPECT_EQ(plan::parcelCellText(r, column("rn_p_CaO")), "0,00%");
    EXPECT_EQ(plan::kPlanGridFrozenColumns, 4);
    EXPECT_EQ(plan::planGridColumns().front().title, "Ozn. działki rolnej");
}

TEST_F(Parcels, FarmLevelNitrogenFromNaturalFertilizers)
{
    // 2 ha × 30 t/ha × 3 kg N/t = 180 kg; 1 ha × 0 = 0; the farm has 3 ha: 60 kg N/ha.
    addNaturalFertilizer(db, fy, 11003, 100, 3, 3);
    const auto a = addFullParcel(db, fy, "1");
    const auto b = addFullParcel(db, fy, "2");
    setParcel(db, b, "pow_h", 1);
    addNaturalDose(db, a, 11003, 30, 2);
    auto figure = plan::farmNaturalNitrogen(db, fy);
    EXPECT_DOUBLE_EQ(*figure.kgPerHa, 60);
    EXPECT_FALSE(figure.aboveLimit());
    EXPECT_EQ(plan::farmNaturalNitrogenLine(figure),
              "Średnia dawka N z nawozów naturalnych w gospodarstwie: 60,00 kg N/ha (limit 170)");
    addNaturalDose(db, b, 11003, 100, 2); // + 300 kg: 160 kg N/ha... and above with more
    addNaturalDose(db, b, 11003, 10, 2);  // + 30 kg: 170 kg N/ha
    EXPECT_FALSE(plan::farmNaturalNitrogen(db, fy).aboveLimit());
    addNaturalDose(db, b, 11003, 0.01, 2);
    EXPECT_TRUE(plan::farmNaturalNitrogen(db, fy).aboveLimit());
    // A fertilizer without its nitrogen content cannot be counted: no figure is shown.
    db.exec("UPDATE t_list_natural SET col_Azot_tn = NULL WHERE id = 11003");
    figure = plan::farmNaturalNitrogen(db, fy);
    EXPECT_EQ(plan::farmNaturalNitrogenLine(figure),
              "Średnia dawka N z nawozów naturalnych w gospodarstwie: brak danych (limit 170) – brak zawartości "
              "azotu: nawóz");
}

TEST_F(Parcels, ChoicesOfTheParcelWindow)
{
    // Crops by name in Polish order; the previous-crop manure list only with manure (group 3) when
    // filtered, in the order of the farm's list.
    const auto crops = plan::parcelChoices(db, fy, plan::ParcelLookup::Culture);
    for (std::size_t i = 1; i < crops.size(); ++i)
        EXPECT_FALSE(plan::polishLess(crops[i].text, crops[i - 1].text)) << crops[i].text;
    addNaturalFertilizer(db, fy, 14001, 10, 3, 4);
    addNaturalFertilizer(db, fy, 11003, 10, 5, 3);
    addNaturalFertilizer(db, addClient(db, 10), 11004, 10, 5, 3);
    EXPECT_EQ(plan::parcelChoices(db, fy, plan::ParcelLookup::FarmNatural).size(), 2u);
    const auto manure = plan::parcelChoices(db, fy, plan::ParcelLookup::FarmNatural, true);
    ASSERT_EQ(manure.size(), 1u);
    EXPECT_EQ(manure[0].id, 11003);
    const auto soils = plan::parcelChoices(db, fy, plan::ParcelLookup::SoilCategory);
    EXPECT_EQ(soils.front().id, 1);

    // The pH class 6 keeps the stray back-quote an old upgrade stored in its name; it is shown
    // without it in the choice and in the parcel's text.
    ASSERT_EQ(db.scalar<std::string>("SELECT name FROM t_type_acidity WHERE id = 6"), "pH 6,1-6,5`");
    const auto acidity = plan::parcelChoices(db, fy, plan::ParcelLookup::Acidity);
    const auto six = std::find_if(acidity.begin(), acidity.end(), [](const auto& c) { return c.id == 6; });
    ASSERT_NE(six, acidity.end());
    EXPECT_EQ(six->text, "pH 6,1-6,5");
    const auto parcel = addParcel(db, fy, 1.0);
    db.exec("UPDATE t_plan_nawozovy SET id_z_pH = 6 WHERE id = ?1", parcel);
    EXPECT_EQ(plan::loadParcelRecord(db, parcel)->lookup(plan::ParcelLookupValue::KwasPH), "pH 6,1-6,5");
}

TEST_F(Parcels, AYieldBeyondTheCropsPlausibleYieldIsAskedAboutOnce)
{
    // The shipped crop list has no largest yields: the bound of the crop's group stands in; a
    // largest yield of the crop list, where it has one, comes first.
    db.exec("UPDATE t_culture SET max_plon = 12 WHERE id = 15"); // Rzepak
    struct Case {
        const char* crop;
        const char* yield;
        const char* asked; // the bound the question names; nullptr: not asked
    } const cases[] = {
        {"1", "70", "przekracza 20,00 t/ha,"},   // Pszenica ozima: 70 typed for 7,0
        {"1", "20", nullptr},          // at the grain bound
        {"1", "7", nullptr},
        {"21", "70", nullptr},         // Burak cukrowy: a bulk crop
        {"21", "151", "przekracza 150,00 t/ha,"},
        {"40", "151", "przekracza 150,00 t/ha,"},  // Łąka 1 pokos
        {"15", "13", "największy plon rośliny \"Rzepak\" (12,00 t/ha)"},  // the crop list's own largest yield
        {"15", "12", nullptr},
        {"900", "160", "przekracza 150,00 t/ha,"}, // a crop of no group: the larger bound
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.crop) + " " + c.yield);
        auto row = typedParcel();
        row.set("id_uprawa", c.crop);
        row.set("plon_t", c.yield);
        const auto question = row.yieldQuestion();
        if (!c.asked) {
            EXPECT_FALSE(question) << *question;
            continue;
        }
        ASSERT_TRUE(question);
        EXPECT_NE(question->find(std::string("Planowany plon ") + c.yield + ",00 t/ha"), std::string::npos) << *question;
        EXPECT_NE(question->find(c.asked), std::string::npos) << *question;
        EXPECT_TRUE(question->ends_with("Czy na pewno?")) << *question;
    }

    // Once saved, the confirmed yield is not asked about again for another change; a new yield is.
    auto row = typedParcel();
    row.set("id_uprawa", "1");
    row.set("plon_t", "70");
    const auto id = row.save().id;
    auto stored = plan::ParcelRow::load(db, id);
    stored.set("nom_dz", "12/2");
    EXPECT_FALSE(stored.yieldQuestion());
    stored.set("plon_t", "71");
    EXPECT_TRUE(stored.yieldQuestion());
    stored.set("plon_t", "70");
    stored.set("id_uprawa", "2"); // Pszenica jara
    EXPECT_TRUE(stored.yieldQuestion());
}

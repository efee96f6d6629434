// Fertilizer applications: who may get one, the date windows of the terms, the soil operations,
// the mineral dose on the parcel, and the recalculations that follow a save or a deletion.

#include "plan/application_checks.h"
#include "plan/applications.h"
#include "plan/balances.h"
#include "plan/plan_messages.h"
#include "test_plan_support.h"

#include <gtest/gtest.h>

using namespace zentrix;
using namespace zentrix::testing;
using plan::ApplicationKind;
using plan::ApplicationRow;
using plan::PlanError;

namespace {

// Each test gets a full parcel of 2 ha. Commune 1 is renamed "Testowa" with an autumn end of
// 15.10, and the client's place points at it, so mineral windows and refusal texts use that date
// and name.
struct Applications : PlanTest {
    std::int64_t parcel = 0;
    void SetUp() override
    {
        PlanTest::SetUp();
        parcel = addFullParcel(db, fy);
        // The client's commune ends the mineral autumn on 15 October.
        db.execScript("UPDATE t_Gmina SET date_beg = '01.03', date_end = '15.10', Name = 'Testowa' WHERE id = 1;");
        db.exec("UPDATE t_info SET id_place = 1 WHERE id = ?1", fy.clientId);
    }
};

// Takes day, month, year to read like the dd.mm.yyyy texts, and passes them on in the year-first
// order Date expects.
util::Date d(int day, int month, int year)
{
    return {year, month, day};
}

} // namespace

TEST_F(Applications, DateWindowsOfTheTerms)
{
    // Year 2024: autumn 1 July – 30 November 2023 (mineral: to the commune's 15 October), spring
    // 1 March – 30 June 2024; the whole end day counts.
    struct Case {
        ApplicationKind kind;
        int term;
        util::Date date;
        bool inside;
    };
    const Case cases[] = {
        {ApplicationKind::Natural, 1, d(30, 11, 2023), true},
        {ApplicationKind::Natural, 1, d(1, 12, 2023), false},
        {ApplicationKind::Natural, 1, d(1, 7, 2023), true},
        {ApplicationKind::Natural, 1, d(30, 6, 2023), false},
        {ApplicationKind::Natural, 2, d(1, 3, 2024), true},
        {ApplicationKind::Natural, 2, d(28, 2, 2024), false},
        {ApplicationKind::Natural, 2, d(30, 6, 2024), true},
        {ApplicationKind::Natural, 2, d(1, 7, 2024), false},
        {ApplicationKind::Mineral, 1, d(15, 10, 2023), true},
        {ApplicationKind::Mineral, 1, d(16, 10, 2023), false},
        {ApplicationKind::Mineral, 2, d(1, 3, 2024), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(util::formatDate(c.date));
        // termWindow is given the fertiliser year and the commune's start and end dates. It
        // returns an empty optional for a term other than 1 or 2, and both end days count as
        // inside.
        const auto w = plan::termWindow(c.kind, c.term, 2024, "01.03", "15.10");
        ASSERT_TRUE(w);
        EXPECT_EQ(plan::isDateInPeriod(c.date, *w), c.inside);
    }
    EXPECT_FALSE(plan::termWindow(ApplicationKind::Natural, 3, 2024, "01.03", "15.10"));
}

TEST_F(Applications, ASaveOutsideTheWindowIsRefusedWithItsText)
{
    addNaturalFertilizer(db, fy, 11003, 100, 5, 3);
    auto row = ApplicationRow::create(db, ApplicationKind::Natural, parcel);
    row.setTerm(1);
    row.setFertilizer(11003);
    row.setDose("10");
    row.setDate("01.12.2023");
    // A refused save throws PlanError with the window in its text and stores no row.
    try {
        row.save();
        FAIL() << "saved";
    } catch (const PlanError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Wybrana data nie mieści się w okresie od 01.07.2023 do 30.11.2023 stosowania nawozów naturalnych");
    }
    EXPECT_EQ(*db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy_natural_detail"), 0);

    row.setDate("30.11.2023");
    // The same row saves once the date is moved inside the autumn window.
    const auto outcome = row.save();
    EXPECT_EQ(*db.scalar<std::string>("SELECT data_add_natural FROM t_plan_nawozovy_natural_detail WHERE id = ?1",
                                      outcome.id),
              "30.11.2023");
    // The parcel recalculation and the balance ran: 10 t/ha × 5 kg N/t; 10 t/ha × 2 ha spread.
    EXPECT_DOUBLE_EQ(*parcelValue(db, parcel, plan::ParcelField::DawNnNAll), 50);
    EXPECT_DOUBLE_EQ(*db.scalar<double>("SELECT col_inv FROM t_list_natural WHERE id = 11003"), 20);

    auto mineral = ApplicationRow::create(db, ApplicationKind::Mineral, parcel);
    mineral.setTerm(1);
    mineral.setFertilizer(addMineralFertilizer(db, fy, 34));
    mineral.setDose("100");
    mineral.setDate("16.10.2023");
    try {
        mineral.save();
        FAIL() << "saved";
    } catch (const PlanError& e) {
        // The end of the mineral autumn is the commune's date, and the refusal says so.
        EXPECT_EQ(std::string(e.what()),
                  "Wybrana data nie mieści się w okresie od 01.07.2023 do 15.10.2023 stosowania nawozów mineralnych "
                  "(koniec terminu jesiennego według gminy \"Testowa\": 15.10.2023)");
    }
    // Term 2 starts on 1 March, so 28.02.2024 is refused. Only the autumn end comes from the
    // commune, so this text has no commune note.
    mineral.setTerm(2);
    mineral.setDate("28.02.2024");
    try {
        mineral.save();
        FAIL() << "saved";
    } catch (const PlanError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Wybrana data nie mieści się w okresie od 01.03.2024 do 30.06.2024 stosowania nawozów mineralnych");
    }
}

TEST_F(Applications, ASaveBeyondTheStockThe170LimitOrFullCoverageAsksNamingTheFigure)
{
    // The parcel: 2 ha, allowed dose 100 kg N/ha (soil 50 of 150). 100 t of manure with 5 kg N/t;
    // 1000 kg of a fertilizer with 34 kg N/100 kg (coef_calc 0.9).
    addNaturalFertilizer(db, fy, 11003, 100, 5, 3);
    // The stock balances are recalculated first, so the question compares against them.
    plan::recalcNn(db, fy, 11003);
    const auto mineral = addMineralFertilizer(db, fy, 34);
    plan::recalcNm(db, fy, mineral);
    struct Case {
        const char* what;
        ApplicationKind kind;
        const char* dose;
        const char* expected; // empty: no question
    };
    // Worked checks on the 2 ha parcel. 60 t/ha × 2 ha = 120 t of 100 t gives -20 t. 40 t/ha × 5
    // kg N/t = 200 kg N/ha, above 170. 400 kg/ha × 0.34 × 0.9 = 122.4 kg of 100 allowed gives
    // 122.40 %. 600 kg/ha × 2 ha = 1200 kg gives -200 kg, so the mineral stock is 1000 kg.
    const Case cases[] = {
        {"within every limit", ApplicationKind::Natural, "10", ""},
        {"beyond the stock: 60 t/ha × 2 ha of 100 t", ApplicationKind::Natural, "60",
         "Saldo nawozu \"nawóz\" spadnie do -20,00 t.\n"},
        {"200 kg N/ha from manure", ApplicationKind::Natural, "40",
         "Działka A: azot z nawozów naturalnych wyniesie 200,00 kg N/ha (więcej niż 170 kg N/ha).\n"},
        {"122,4 kg N taken up of 100 allowed", ApplicationKind::Mineral, "400",
         "Działka A: pokrycie zapotrzebowania na azot wyniesie 122,40 % (więcej niż 100 %).\n"},
        {"beyond the mineral stock", ApplicationKind::Mineral, "600",
         "Saldo nawozu \"Mineralny\" spadnie do -200,00 kg.\n"},
    };
    // The parcel's figures must be complete before saveQuestion can judge the coverage.
    ASSERT_TRUE(plan::recalcParcel(db, parcel).complete());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto row = ApplicationRow::create(db, c.kind, parcel);
        row.setTerm(2);
        row.setFertilizer(c.kind == ApplicationKind::Natural ? 11003 : mineral);
        row.setDose(c.dose);
        const auto question = plan::saveQuestion(db, row);
        if (std::string(c.expected).empty()) {
            EXPECT_FALSE(question) << *question;
        } else {
            ASSERT_TRUE(question);
            // Only a contained fragment is checked, since one dose can trip several warnings.
            EXPECT_NE(question->find(c.expected), std::string::npos) << *question;
            EXPECT_TRUE(question->ends_with("Zapisać?"));
        }
        // Asking stored nothing: no row, the balances and figures as before.
        EXPECT_EQ(*db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy_natural_detail") +
                      *db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy_mineral_detail"),
                  0);
        EXPECT_DOUBLE_EQ(*db.scalar<double>("SELECT saldo FROM t_list_natural WHERE id = 11003"), 100);
        EXPECT_DOUBLE_EQ(*parcelValue(db, parcel, plan::ParcelField::Field8), 0);
    }
    // A liquid fertilizer's stock is measured in m³, and the question says so.
    db.exec("UPDATE t_list_natural SET id_type = 2 WHERE id = 11003");
    auto slurry = ApplicationRow::create(db, ApplicationKind::Natural, parcel);
    slurry.setTerm(2);
    slurry.setFertilizer(11003);
    slurry.setDose("60");
    const auto question = plan::saveQuestion(db, slurry);
    ASSERT_TRUE(question);
    EXPECT_NE(question->find("Saldo nawozu \"nawóz\" spadnie do -20,00 m³.\n"), std::string::npos) << *question;
}

TEST_F(Applications, ChoosingATermMovesThePicker)
{
    // The picker stays disabled until a term is chosen. Term 2 moves its date from the autumn
    // start, 1.7.2023, to the spring start, 1.3.2024.
    auto row = ApplicationRow::create(db, ApplicationKind::Natural, parcel);
    EXPECT_FALSE(row.datePickerEnabled());
    EXPECT_EQ(row.datePickerDate(), d(1, 7, 2023));
    row.setTerm(2);
    EXPECT_TRUE(row.datePickerEnabled());
    EXPECT_EQ(row.datePickerDate(), d(1, 3, 2024));
    EXPECT_EQ(row.caption(), "Dawka nawozu naturalnego na działce rolnej A");
}

TEST_F(Applications, OnlyAParcelWithACropAndAYieldGetsApplications)
{
    struct Case {
        std::optional<double> crop, yield;
        bool allowed;
    };
    // A crop of 0 or a yield of 0 or NULL refuses the parcel. A NULL crop is allowed.
    const Case cases[] = {
        {900, 6, true}, {0, 6, false}, {std::nullopt, 6, true}, {900, 0, false}, {900, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crop.value_or(-1) + c.yield.value_or(-1));
        setParcel(db, parcel, "id_uprawa", c.crop);
        setParcel(db, parcel, "plon_t", c.yield);
        try {
            ApplicationRow::create(db, ApplicationKind::Mineral, parcel);
            EXPECT_TRUE(c.allowed);
        } catch (const PlanError& e) {
            EXPECT_FALSE(c.allowed);
            EXPECT_EQ(std::string(e.what()), std::string(plan::kParcelNotReadyText));
        }
    }
}

TEST_F(Applications, SoilOperationsLockTheDoseAtZero)
{
    addNaturalFertilizer(db, fy, 11003, 100, 5, 3);
    addNaturalFertilizer(db, fy, plan::kStrawPloughingId, 0, std::nullopt, 3);
    auto row = ApplicationRow::create(db, ApplicationKind::Natural, parcel);
    // Choosing the straw ploughing entry resets the dose of 12 to 0 and locks it, so setDose
    // throws. Choosing a fertiliser again unlocks it.
    row.setDose("12");
    row.setFertilizer(plan::kStrawPloughingId);
    EXPECT_EQ(row.dose(), 0.0);
    EXPECT_FALSE(row.doseEditable());
    EXPECT_THROW(row.setDose("5"), PlanError);
    row.setFertilizer(11003);
    EXPECT_TRUE(row.doseEditable());
    row.setDose("5");
    EXPECT_EQ(row.dose(), 5.0);
}

TEST_F(Applications, MineralDoseOnTheParcel)
{
    // The result is kg/ha × ha, rounded to one decimal: 150 × 2.35 = 352.5. doseOnParcel takes the
    // hectares from the parcel's pow_h.
    EXPECT_DOUBLE_EQ(plan::mineralDoseOnParcel(150, 2.35), 352.5);
    EXPECT_DOUBLE_EQ(plan::mineralDoseOnParcel(0.5, 0.1), 0.1); // 0.0501 → 0.1
    setParcel(db, parcel, "pow_h", 2.35);
    auto row = ApplicationRow::create(db, ApplicationKind::Mineral, parcel);
    row.setDose("150");
    EXPECT_DOUBLE_EQ(*row.doseOnParcel(), 352.5);
}

TEST_F(Applications, DeletingAnApplicationRecalculatesTheParcelAndTheBalance)
{
    // The saldo of 1000 after deletion shows a stock of 1000 kg. A dose of 200 kg/ha at 34 kg N
    // per 100 kg gives 68 kg N/ha, and 200 kg/ha × 2 ha = 400 kg used leaves 600.
    const auto fertilizer = addMineralFertilizer(db, fy, 34, 0, 0, 1000);
    auto row = ApplicationRow::create(db, ApplicationKind::Mineral, parcel);
    row.setTerm(2);
    row.setFertilizer(fertilizer);
    row.setDose("200");
    const auto id = row.save().id;
    EXPECT_DOUBLE_EQ(*parcelValue(db, parcel, plan::ParcelField::DawNmNAll), 68);
    EXPECT_DOUBLE_EQ(*db.scalar<double>("SELECT saldo FROM t_list_mineral_nitr_fert WHERE id = ?1", fertilizer), 600);

    plan::deleteApplication(db, ApplicationKind::Mineral, id);
    EXPECT_DOUBLE_EQ(*parcelValue(db, parcel, plan::ParcelField::DawNmNAll), 0);
    EXPECT_DOUBLE_EQ(*db.scalar<double>("SELECT col_inv FROM t_list_mineral_nitr_fert WHERE id = ?1", fertilizer), 0);
    EXPECT_DOUBLE_EQ(*db.scalar<double>("SELECT saldo FROM t_list_mineral_nitr_fert WHERE id = ?1", fertilizer), 1000);
    // Deleting an id that no longer exists throws PlanError.
    EXPECT_THROW(plan::deleteApplication(db, ApplicationKind::Mineral, id), PlanError);
}

// Group changes of parcels and applications: the amounts on the parcel, complete parcels only,
// refused values that change nothing, one transaction per action, the date windows of the
// terms, the changes and deletions of selected rows with the balances that follow.

#include "plan/group_changes.h"
#include "plan/plan_messages.h"
#include "test_plan_support.h"

#include <gtest/gtest.h>

using namespace zentrix;
using namespace zentrix::testing;
using plan::ApplicationKind;
using plan::GroupApplicationValues;
using plan::PlanError;

namespace {

util::Date d(int day, int month, int year)
{
    return {year, month, day};
}

std::int64_t count(store::Database& db, const std::string& table)
{
    return *db.scalar<std::int64_t>("SELECT count(*) FROM " + table);
}

struct GroupChanges : PlanTest {
    std::int64_t a = 0, b = 0, mineral = 0;
    void SetUp() override
    {
        PlanTest::SetUp();
        a = addFullParcel(db, fy, "A");
        b = addFullParcel(db, fy, "B");
        mineral = addMineralFertilizer(db, fy, 34, 0, 0, 1000);
        addNaturalFertilizer(db, fy, 11003, 100, 5, 3);
        db.execScript("UPDATE t_Gmina SET date_beg = '01.03', date_end = '15.10' WHERE id = 1;");
        db.exec("UPDATE t_info SET id_place = 1 WHERE id = ?1", fy.clientId);
    }

    GroupApplicationValues mineralValues(const std::string& amount) const
    {
        GroupApplicationValues v;
        v.kind = ApplicationKind::Mineral;
        v.term = 2;
        v.fertilizer = mineral;
        v.amountText = amount;
        return v;
    }
    GroupApplicationValues naturalValues(const std::string& amount) const
    {
        GroupApplicationValues v;
        v.kind = ApplicationKind::Natural;
        v.term = 2;
        v.fertilizer = 11003;
        v.amountText = amount;
        return v;
    }
    // Empty until the balance has been computed once.
    std::optional<double> saldo(std::int64_t id)
    {
        return db.scalar<double>("SELECT saldo FROM t_list_mineral_nitr_fert WHERE id = ?1", id);
    }
};

} // namespace

TEST_F(GroupChanges, MineralAmountsPerHectareAndOnTheParcel)
{
    // The documented examples: 30 kg/ha on 2.35 ha; 25 on 1.337 ha (33.425 + 0.0001 → 33.43);
    // "2,5" typed with a comma on 2 ha.
    struct Case {
        double area;
        const char* typed;
        double perHa, onParcel;
    };
    const Case cases[] = {{2.35, "30", 30, 70.5}, {1.337, "25", 25, 33.43}, {2, "2,5", 2.5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_DOUBLE_EQ(plan::groupMineralOnParcel(c.perHa, c.area), c.onParcel);
        setParcel(db, a, "pow_h", c.area);
        const auto out = plan::addApplications(db, fy, {a}, mineralValues(c.typed));
        EXPECT_EQ(out.changed, 1);
        const auto id = db.lastInsertRowId();
        EXPECT_DOUBLE_EQ(*db.scalar<double>("SELECT col_naw_mineral_tn_ga FROM t_plan_nawozovy_mineral_detail "
                                            "WHERE id = ?1", id),
                         c.perHa);
        EXPECT_DOUBLE_EQ(*db.scalar<double>("SELECT col_naw_mineral_tn_pow FROM t_plan_nawozovy_mineral_detail "
                                            "WHERE id = ?1", id),
                         c.onParcel);
    }
}

TEST_F(GroupChanges, AddingSkipsIncompleteParcelsAndRecalculatesTheOthers)
{
    // B has no plant kind: it is skipped, keeps no row and is not recalculated.
    setParcel(db, b, "id_type_plant", 0);
    const auto c = addFullParcel(db, fy, "C");
    setParcel(db, c, "id_uprawa", std::nullopt);
    auto v = naturalValues("10");
    v.date = d(15, 3, 2024);
    v.factDate = true;
    const auto out = plan::addApplications(db, fy, {a, b, c}, v);
    EXPECT_EQ(out.changed, 1);
    EXPECT_EQ(out.skipped, 2);
    EXPECT_EQ(*db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy_natural_detail WHERE id_plan_nawozovy = ?1",
                                       a),
              1);
    EXPECT_EQ(count(db, "t_plan_nawozovy_natural_detail"), 1);
    EXPECT_EQ(*db.scalar<std::string>("SELECT data_add_natural || '/' || id_term || '/' || chk_fact_data || '/' || "
                                      "chk_full_data FROM t_plan_nawozovy_natural_detail"),
              "15.03.2024/2/1/0");
    // 10 t/ha × 5 kg N/t on A; 10 t/ha × 2 ha spread of 100.
    EXPECT_DOUBLE_EQ(*parcelValue(db, a, plan::ParcelField::DawNnNAll), 50);
    EXPECT_FALSE(parcelValue(db, b, plan::ParcelField::DawNnNAll));
    EXPECT_DOUBLE_EQ(*db.scalar<double>("SELECT saldo FROM t_list_natural WHERE id = 11003"), 80);
}

TEST_F(GroupChanges, ABadValueIsRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* typed;
        const char* line;
    };
    const Case cases[] = {
        {"abc", "Nieprawidłowa wartość pola \"Ilość w kg/ha\": \"abc\" nie jest liczbą."},
        {"3,5,1", "Nieprawidłowa wartość pola \"Ilość w kg/ha\": \"3,5,1\" nie jest liczbą."},
        {"-4", "Wartość pola \"Ilość w kg/ha\" nie może być ujemna: \"-4\"."},
    };
    const auto before = saldo(mineral);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        try {
            plan::addApplications(db, fy, {a, b}, mineralValues(c.typed));
            FAIL() << "added";
        } catch (const PlanError& e) {
            EXPECT_EQ(std::string(e.what()), std::string(plan::kGroupErrorText) + "\n" + c.line);
        }
        EXPECT_EQ(count(db, "t_plan_nawozovy_mineral_detail"), 0);
    }
    EXPECT_EQ(saldo(mineral), before);

    // A changed amount and a yield are checked the same way.
    plan::addApplications(db, fy, {a}, mineralValues("30"));
    auto change = mineralValues("x");
    change.term.reset();
    EXPECT_THROW(plan::changeApplications(db, fy, {db.lastInsertRowId()}, change), PlanError);
    EXPECT_DOUBLE_EQ(*db.scalar<double>("SELECT col_naw_mineral_tn_ga FROM t_plan_nawozovy_mineral_detail"), 30);

    plan::ParcelGroupValues yield;
    yield.yieldText = "sześć";
    yield.crop = kCrop;
    yield.plantKind = 1;
    try {
        plan::updateParcels(db, fy, {a, b}, yield);
        FAIL() << "updated";
    } catch (const PlanError& e) {
        EXPECT_EQ(std::string(e.what()), std::string(plan::kGroupErrorText) +
                                             "\nNieprawidłowa wartość pola \"Plon w t/ha\": \"sześć\" nie jest liczbą.");
    }
    EXPECT_DOUBLE_EQ(*parcelValue(db, a, plan::ParcelField::PlonT), 6);
}

TEST_F(GroupChanges, AFailurePartWayLeavesNothingOfTheAction)
{
    // The engine refuses the row of the second parcel: the first parcel's row, its recalculation
    // and the balance are all undone.
    db.exec("CREATE TRIGGER refuse_b BEFORE INSERT ON t_plan_nawozovy_mineral_detail "
            "WHEN NEW.id_plan_nawozovy = " + std::to_string(b) + " BEGIN SELECT RAISE(ABORT, 'odmowa'); END");
    const auto nBefore = parcelValue(db, a, plan::ParcelField::DawNmNAll);
    try {
        plan::addApplications(db, fy, {a, b}, mineralValues("200"));
        FAIL() << "added";
    } catch (const PlanError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(std::string(plan::kGroupErrorText) + "\n", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("odmowa"), std::string::npos);
    }
    EXPECT_EQ(count(db, "t_plan_nawozovy_mineral_detail"), 0);
    EXPECT_EQ(parcelValue(db, a, plan::ParcelField::DawNmNAll), nBefore);
    EXPECT_FALSE(saldo(mineral)); // never computed

    // Deleting: the rows stay, the balances still run.
    db.exec("DROP TRIGGER refuse_b");
    plan::addApplications(db, fy, {a, b}, mineralValues("200"));
    const auto rows = plan::groupApplicationList(db, fy, ApplicationKind::Mineral);
    ASSERT_EQ(rows.size(), 2u);
    db.exec("CREATE TRIGGER refuse_delete BEFORE DELETE ON t_plan_nawozovy_mineral_detail "
            "WHEN OLD.id_plan_nawozovy = " + std::to_string(b) + " BEGIN SELECT RAISE(ABORT, 'odmowa'); END");
    db.exec("UPDATE t_list_mineral_nitr_fert SET saldo = 12345 WHERE id = ?1", mineral);
    EXPECT_THROW(plan::deleteApplications(db, fy, ApplicationKind::Mineral, {rows[0].id, rows[1].id}, true), PlanError);
    EXPECT_EQ(count(db, "t_plan_nawozovy_mineral_detail"), 2);
    EXPECT_DOUBLE_EQ(*saldo(mineral), 200); // 1000 − 2 × 200 × 2 ha
}

TEST_F(GroupChanges, DateWindowsOfTheTerms)
{
    // Year 2025: natural autumn 1 July – 30 November 2024, mineral autumn to the commune's end;
    // spring from the commune's start to 30 June 2025. The current row's date is shown when it
    // lies in the window.
    plan::GroupFarmYear info{fy, 2025, "01.03", "15.10"};
    struct Case {
        ApplicationKind kind;
        int term;
        std::optional<util::Date> current;
        util::Date start, end, initial;
    };
    const Case cases[] = {
        {ApplicationKind::Natural, 1, {}, d(1, 7, 2024), d(30, 11, 2024), d(1, 7, 2024)},
        {ApplicationKind::Natural, 2, {}, d(1, 3, 2025), d(30, 6, 2025), d(1, 3, 2025)},
        {ApplicationKind::Mineral, 1, {}, d(1, 7, 2024), d(15, 10, 2024), d(1, 7, 2024)},
        {ApplicationKind::Mineral, 2, d(20, 4, 2025), d(1, 3, 2025), d(30, 6, 2025), d(20, 4, 2025)},
        {ApplicationKind::Natural, 1, d(20, 4, 2025), d(1, 7, 2024), d(30, 11, 2024), d(1, 7, 2024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        const auto dates = plan::groupTermDates(info, c.kind, c.term, c.current);
        ASSERT_TRUE(dates);
        EXPECT_EQ(dates->window.start, c.start);
        EXPECT_EQ(dates->window.end, c.end);
        EXPECT_EQ(dates->initial, c.initial);
    }
    EXPECT_FALSE(plan::groupTermDates(info, ApplicationKind::Natural, 3));

    // The farm-year's own values (2024) and a date outside the window refused, nothing written.
    const auto own = plan::loadGroupFarmYear(db, fy);
    EXPECT_EQ(own.yearLabel, 2024);
    EXPECT_EQ(own.communeEnd, "15.10");
    auto v = naturalValues("10");
    v.term = 1;
    v.date = d(1, 12, 2023);
    try {
        plan::addApplications(db, fy, {a}, v);
        FAIL() << "added";
    } catch (const PlanError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Wybrana data nie mieści się w okresie od 01.07.2023 do 30.11.2023 stosowania nawozów naturalnych");
    }
    EXPECT_EQ(count(db, "t_plan_nawozovy_natural_detail"), 0);
    // Without a date the term's start is written.
    v.date.reset();
    plan::addApplications(db, fy, {a}, v);
    EXPECT_EQ(*db.scalar<std::string>("SELECT data_add_natural FROM t_plan_nawozovy_natural_detail"), "01.07.2023");

    // The mineral autumn ends on the commune's date, and the refusal names it.
    auto m = mineralValues("100");
    m.term = 1;
    m.date = d(16, 10, 2023);
    try {
        plan::addApplications(db, fy, {a}, m);
        FAIL() << "added";
    } catch (const PlanError& e) {
        const auto commune = *db.scalar<std::string>("SELECT Name FROM t_Gmina WHERE id = 1");
        EXPECT_EQ(std::string(e.what()),
                  "Wybrana data nie mieści się w okresie od 01.07.2023 do 15.10.2023 stosowania nawozów mineralnych "
                  "(koniec terminu jesiennego według gminy \"" + commune + "\": 15.10.2023)");
    }
}

TEST_F(GroupChanges, ChangingSelectedRows)
{
    auto add = mineralValues("100");
    add.fullDate = true;
    plan::addApplications(db, fy, {a, b}, add);
    setParcel(db, b, "pow_h", 1.337);
    auto rows = plan::groupApplicationList(db, fy, ApplicationKind::Mineral);
    ASSERT_EQ(rows.size(), 2u);
    const auto other = addMineralFertilizer(db, fy, 10, 0, 0, 500);

    // Only the amount and the fertilizer: term, date and flags stay (neither box ticked).
    GroupApplicationValues change;
    change.kind = ApplicationKind::Mineral;
    change.fertilizer = other;
    change.amountText = "25";
    const auto out = plan::changeApplications(db, fy, {rows[0].id, rows[1].id}, change);
    EXPECT_EQ(out.changed, 2);
    EXPECT_EQ(*db.scalar<std::string>("SELECT group_concat(id_naw_mineral || '/' || col_naw_mineral_tn_ga || '/' || "
                                      "col_naw_mineral_tn_pow || '/' || id_term || '/' || chk_full_data || '/' || "
                                      "chk_fact_data, ' ') FROM (SELECT * FROM t_plan_nawozovy_mineral_detail ORDER BY id)"),
              std::to_string(other) + "/25.0/50.0/2/1/0 " + std::to_string(other) + "/25.0/33.43/2/1/0");
    // Both fertilizers' balances: the first one got its quantity back; the balance sums
    // round(dose × area, 2) without the nudge (33.425 → 33.42).
    EXPECT_DOUBLE_EQ(*saldo(mineral), 1000);
    EXPECT_NEAR(*saldo(other), 500 - 50 - 33.42, 1e-9);
    // The parcels were recalculated: 25 kg/ha × 10 %.
    EXPECT_DOUBLE_EQ(*parcelValue(db, a, plan::ParcelField::DawNmNAll), 2.5);

    // A term sets the term and its date; a ticked box sets its flag.
    GroupApplicationValues when;
    when.kind = ApplicationKind::Mineral;
    when.term = 1;
    when.date = d(1, 10, 2023);
    when.factDate = true;
    plan::changeApplications(db, fy, {rows[0].id}, when);
    EXPECT_EQ(*db.scalar<std::string>("SELECT data_add_mineral || '/' || id_term || '/' || chk_fact_data || '/' || "
                                      "chk_full_data FROM t_plan_nawozovy_mineral_detail WHERE id = ?1",
                                      rows[0].id),
              "01.10.2023/1/1/1");
    // A row of another farm-year is refused.
    EXPECT_THROW(plan::changeApplications(db, fy, {rows[0].id + 1000}, when), PlanError);
}

TEST_F(GroupChanges, DeleteAnsweredNoStillRecalculatesTheBalances)
{
    plan::addApplications(db, fy, {a, b}, mineralValues("100"));
    const auto rows = plan::groupApplicationList(db, fy, ApplicationKind::Mineral);
    db.exec("UPDATE t_list_mineral_nitr_fert SET saldo = 12345 WHERE id = ?1", mineral);

    const auto no = plan::deleteApplications(db, fy, ApplicationKind::Mineral, {rows[0].id}, false);
    EXPECT_EQ(no.changed, 0);
    EXPECT_EQ(count(db, "t_plan_nawozovy_mineral_detail"), 2);
    EXPECT_DOUBLE_EQ(*saldo(mineral), 600);

    setParcel(db, b, "plon_t", 0); // B is no longer complete: not recalculated after the deletion
    const auto yes = plan::deleteApplications(db, fy, ApplicationKind::Mineral, {rows[0].id, rows[1].id}, true);
    EXPECT_EQ(yes.changed, 2);
    EXPECT_EQ(yes.skipped, 1);
    EXPECT_EQ(count(db, "t_plan_nawozovy_mineral_detail"), 0);
    EXPECT_DOUBLE_EQ(*saldo(mineral), 1000);
    EXPECT_DOUBLE_EQ(*parcelValue(db, a, plan::ParcelField::DawNmNAll), 0);
    EXPECT_DOUBLE_EQ(*parcelValue(db, b, plan::ParcelField::DawNmNAll), 34);
}

TEST_F(GroupChanges, ParcelGroupUpdate)
{
    plan::ParcelGroupValues crop;
    crop.yieldText = "4,5";
    crop.crop = kCrop;
    EXPECT_FALSE(plan::canUpdateParcels(crop));
    crop.plantKind = 1;
    EXPECT_TRUE(plan::canUpdateParcels(crop));
    setParcel(db, b, "id_type_plant", 0);
    setParcel(db, b, "Field_1", std::nullopt);
    auto out = plan::updateParcels(db, fy, {b, a}, crop);
    EXPECT_EQ(out.changed, 2);
    EXPECT_EQ(out.skipped, 0); // B is complete again
    EXPECT_DOUBLE_EQ(*parcelValue(db, b, plan::ParcelField::PlonT), 4.5);
    EXPECT_DOUBLE_EQ(*parcelValue(db, b, plan::ParcelField::IdTypePlant), 1);
    EXPECT_TRUE(parcelValue(db, b, plan::ParcelField::Field1)); // recalculated

    // Soil: only the boxes filled are written; an incomplete parcel is changed but not recalculated.
    plan::ParcelGroupValues soil;
    soil.mode = plan::ParcelGroupMode::Soil;
    EXPECT_FALSE(plan::canUpdateParcels(soil));
    soil.soilCategory = kOrganicSoil;
    EXPECT_TRUE(plan::canUpdateParcels(soil));
    setParcel(db, a, "id_uprawa", 0);
    setParcel(db, a, "Field_1", std::nullopt);
    out = plan::updateParcels(db, fy, {a, b}, soil);
    EXPECT_EQ(out.changed, 2);
    EXPECT_EQ(out.skipped, 1);
    EXPECT_DOUBLE_EQ(*parcelValue(db, a, plan::ParcelField::IdKatGleby), kOrganicSoil);
    EXPECT_DOUBLE_EQ(*parcelValue(db, a, plan::ParcelField::IdZPH), 1);
    EXPECT_FALSE(parcelValue(db, a, plan::ParcelField::Field1));

    // A choice outside its list and a parcel of another farm-year are refused.
    soil.ph = 999;
    EXPECT_THROW(plan::updateParcels(db, fy, {a}, soil), PlanError);
    soil.ph.reset();
    const auto stranger = addFullParcel(db, addClient(db, 10), "X");
    EXPECT_THROW(plan::updateParcels(db, fy, {a, stranger}, soil), PlanError);
    EXPECT_DOUBLE_EQ(*parcelValue(db, stranger, plan::ParcelField::IdKatGleby), kLightSoil);
}

TEST_F(GroupChanges, ApplicationListOrderAndCells)
{
    // Parcels in Polish order of their designation; within a parcel by term, then date text.
    db.exec("UPDATE t_plan_nawozovy SET rol_dz = 'Ź' WHERE id = ?1", a);
    db.exec("UPDATE t_plan_nawozovy SET rol_dz = 'Z' WHERE id = ?1", b);
    auto spring = mineralValues("100");
    spring.date = d(20, 3, 2024);
    plan::addApplications(db, fy, {a, b}, spring);
    auto autumn = mineralValues("50");
    autumn.term = 1;
    autumn.factDate = true;
    plan::addApplications(db, fy, {a}, autumn);
    db.exec("UPDATE t_plan_nawozovy SET Field_8 = 120 WHERE id = ?1", a);

    const auto rows = plan::groupApplicationList(db, fy, ApplicationKind::Mineral);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].rolDz, "Z");
    EXPECT_EQ(rows[1].rolDz, "Ź");
    EXPECT_EQ(rows[1].term, 1);
    EXPECT_EQ(rows[2].term, 2);
    EXPECT_TRUE(rows[0].firstOfParcel);
    EXPECT_TRUE(rows[1].firstOfParcel);
    EXPECT_FALSE(rows[2].firstOfParcel);
    EXPECT_EQ(rows[2].tnAll, "200,00");
    EXPECT_EQ(rows[1].tnAll, "100,00");
    EXPECT_EQ(rows[1].nameTerm, "Jesień");

    const auto& autumnRow = rows[1];
    const auto even = autumnRow.parcelId % 2 == 0;
    EXPECT_EQ(plan::groupApplicationCellStyle(autumnRow, "naw").background.has_value(), even);
    EXPECT_EQ(plan::groupApplicationCellStyle(autumnRow, "Field_8").colour, plan::kWarningColour);
    EXPECT_EQ(plan::groupApplicationCellStyle(autumnRow, "data_add").colour, plan::kFactDateColour);
    EXPECT_FALSE(plan::groupApplicationCellStyle(rows[2], "data_add").colour);
    EXPECT_EQ(plan::groupApplicationColumns(ApplicationKind::Mineral)[8].title, "Ilość w kg/ha");
    EXPECT_EQ(plan::groupApplicationColumns(ApplicationKind::Natural)[8].title, "Ilość w t/ha lub m3/ha");
}

TEST_F(GroupChanges, CellColoursOfTheLists)
{
    struct Case {
        std::optional<double> proc;
        bool good;
    };
    const Case cases[] = {{94.9, false}, {95, true}, {105, true}, {105.1, false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proc.value_or(-1));
        const auto s = plan::remainingCellStyle({1, "N", 10, c.proc}, "Proc_saldo");
        EXPECT_TRUE(s.bold);
        EXPECT_EQ(s.colour, c.good ? plan::kGoodColour : plan::kWarningColour);
    }
    EXPECT_EQ(plan::remainingCellStyle({1, "N", -0.01, 100}, "saldo").colour, plan::kWarningColour);
    EXPECT_FALSE(plan::remainingCellStyle({1, "N", 0, 100}, "saldo").bold);

    setParcel(db, b, "id_uprawa", 0);
    db.exec("UPDATE t_plan_nawozovy SET Daw_nn_N_all = 170.5 WHERE id = ?1", a);
    const auto parcels = plan::loadParcels(db, fy);
    ASSERT_EQ(parcels.size(), 2u);
    EXPECT_EQ(plan::groupAddingCellStyle(parcels[0], "Daw_nn_N_all"),
              (plan::GroupCellStyle{true, plan::kWarningColour, std::nullopt}));
    EXPECT_EQ(plan::groupAddingCellStyle(parcels[1], "rol_dz"),
              (plan::GroupCellStyle{false, std::nullopt, plan::kIncompleteBackground}));
}

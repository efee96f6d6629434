// The nitrogen and nutrient recalculations of a parcel and of the register.

#include "plan/recalculation.h"
#include "test_plan_support.h"
#include "util/rounding.h"

#include <gtest/gtest.h>

using namespace zentrix;
using namespace zentrix::testing;
using plan::ParcelField;
using F = plan::ParcelField;

namespace {

struct Recalculation : PlanTest {
    double value(std::int64_t parcel, F field)
    {
        const auto v = parcelValue(db, parcel, field);
        EXPECT_TRUE(v.has_value()) << plan::parcelColumn(field);
        return v.value_or(-999999);
    }
};

} // namespace

TEST_F(Recalculation, RequirementAndMaximumDoseFollowTheCropAndSoil)
{
    // plon_t 6 × pobr_skladnik 25 = 150, capped by redukcja when it is set and smaller; the maximum
    // dose is max_daw_n_m − max_daw_n_m × coef_n − 20 × id_bob.
    struct Case {
        double redukcja, maxDose, coefN;
        int bob;
        double field2, field3;
    };
    const Case cases[] = {
        {0, 200, 0.1, 0, 150, 180},
        {140, 200, 0.1, 0, 140, 180},
        {160, 200, 0.1, 0, 150, 180},
        {0, 200, 0.1, 1, 150, 160},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.redukcja + c.bob);
        db.exec("UPDATE t_culture SET redukcja = ?1, max_daw_n_m = ?2, id_bob = ?3 WHERE id = 900", c.redukcja,
                c.maxDose, c.bob);
        db.exec("UPDATE t_soil_category SET coef_n = ?1 WHERE id = 2", c.coefN);
        const auto parcel = addFullParcel(db, fy);
        const auto report = plan::recalcParcel(db, parcel);
        EXPECT_TRUE(report.complete()) << plan::recalcReportText(report);
        EXPECT_DOUBLE_EQ(value(parcel, F::Field2), c.field2);
        EXPECT_DOUBLE_EQ(value(parcel, F::Field3), c.field3);
        EXPECT_DOUBLE_EQ(value(parcel, F::Field4), util::round2(c.field2 / c.field3 * 100));
    }
}

TEST_F(Recalculation, SoilPreviousCropAndLastYearsManureLowerTheAllowedDoseNeverBelowZero)
{
    // S = 50 × 1; R = 150. 20 t/ha of manure with 5 kg N/t adds 15 % of 100 kg N = 15.
    addNaturalFertilizer(db, fy, 11003, 100, 5, 3);
    struct Case {
        std::optional<std::int64_t> previousCrop;
        std::optional<double> manureDose;
        double plon;
        double field5, field6, field7;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 6, 50, 100, 200},
        {std::nullopt, 20, 6, 65, 85, 170},
        {1, 20, 6, 95, 55, 110},  // 30 kg N left by the legume previous crop
        {1, 20, 2, 95, 0, 0},     // R = 50 < 95: nothing allowed, never negative
    };
    for (const auto& c : cases) {
        const auto parcel = addFullParcel(db, fy);
        setParcel(db, parcel, "plon_t", c.plon);
        if (c.previousCrop)
            setParcel(db, parcel, "id_rod_przed", static_cast<double>(*c.previousCrop));
        if (c.manureDose) {
            setParcel(db, parcel, "id_ob_przed", 11003);
            setParcel(db, parcel, "col_tn_przed", *c.manureDose);
        }
        // Only the requirement side: update_N_pn would replace Field_5.
        auto r = plan::Recalculator::forParcel(db, parcel);
        r.recalcDzPn(parcel);
        EXPECT_TRUE(r.report().complete()) << plan::recalcReportText(r.report());
        SCOPED_TRACE(c.field5);
        EXPECT_DOUBLE_EQ(value(parcel, F::Field1), 50);
        EXPECT_DOUBLE_EQ(value(parcel, F::Field5), c.field5);
        EXPECT_DOUBLE_EQ(value(parcel, F::Field6), c.field6);
        EXPECT_DOUBLE_EQ(value(parcel, F::Field7), c.field7);
    }
}

TEST_F(Recalculation, NaturalAndMineralApplicationsGiveTheirNitrogenAndTheUptake)
{
    // 30 m3/ha of slurry (group 4) with 3.5 kg N/m3: 105 kg N; autumn J 0.5 → 52.5, spring W 0.6 → 63.
    addNaturalFertilizer(db, fy, 14001, 500, 3.5, 4, 0.5, 0.6);
    // 200 kg/ha of a fertilizer with 34 kg N per 100 kg on a soil with coef_calc 0.9: 68 and 61.2.
    const auto mineral = addMineralFertilizer(db, fy, 34);
    struct Case {
        int term;
        double takenLiquid;
    };
    for (const auto& c : {Case{1, 52.5}, Case{2, 63}}) {
        SCOPED_TRACE(c.term);
        const auto parcel = addFullParcel(db, fy);
        addNaturalDose(db, parcel, 14001, 30, c.term);
        addMineralDose(db, parcel, mineral, 200);
        const auto report = plan::recalcParcel(db, parcel);
        EXPECT_TRUE(report.complete()) << plan::recalcReportText(report);
        EXPECT_DOUBLE_EQ(value(parcel, F::DawNnNPl), 105);
        EXPECT_DOUBLE_EQ(value(parcel, F::DawNnNAll), 105);
        EXPECT_DOUBLE_EQ(value(parcel, F::DawNnNSt), 0);
        EXPECT_DOUBLE_EQ(value(parcel, F::NNnPRosl), c.takenLiquid);
        EXPECT_DOUBLE_EQ(value(parcel, F::NNnSRosl), 0);
        EXPECT_DOUBLE_EQ(value(parcel, F::DawNmNAll), 68);
        EXPECT_DOUBLE_EQ(value(parcel, F::NNmRosl), 61.2);
        // Field_5 becomes the nitrogen taken up; Field_8 its share of the allowed dose (100).
        EXPECT_DOUBLE_EQ(value(parcel, F::Field5), 61.2 + c.takenLiquid);
        EXPECT_DOUBLE_EQ(value(parcel, F::Field8), util::round2((61.2 + c.takenLiquid) / 100 * 100));
    }
}

TEST_F(Recalculation, CoverageOfTheAllowedDoseFallsBackToTheMaximumWhenNothingIsAllowed)
{
    // 80 kg N taken up (200 kg/ha × 40 % × coef_calc 1); maximum dose 160.
    db.execScript("UPDATE t_soil_category SET coef_calc = 1, coef_n = 0.2 WHERE id = 2;");
    const auto mineral = addMineralFertilizer(db, fy, 40);
    struct Case {
        double plon;   // R = 25 × plon, P = 50
        double field6; // max(R − P, 0)
        double field8;
    };
    for (const auto& c : {Case{1, 0, 50}, Case{3.6, 40, 200}}) {
        SCOPED_TRACE(c.field8);
        const auto parcel = addFullParcel(db, fy);
        setParcel(db, parcel, "plon_t", c.plon);
        addMineralDose(db, parcel, mineral, 200);
        plan::recalcParcel(db, parcel);
        EXPECT_DOUBLE_EQ(value(parcel, F::Field3), 160);
        EXPECT_DOUBLE_EQ(value(parcel, F::Field6), c.field6);
        EXPECT_DOUBLE_EQ(value(parcel, F::Field8), c.field8);
    }
}

TEST_F(Recalculation, SumsOverNoApplicationRowsAreZero)
{
    // Only a mineral application: the natural uptake is 0, so Field_5 and Field_8 are computed.
    const auto parcel = addFullParcel(db, fy);
    addMineralDose(db, parcel, addMineralFertilizer(db, fy, 34), 200);
    const auto report = plan::recalcParcel(db, parcel);
    EXPECT_TRUE(report.complete()) << plan::recalcReportText(report);
    EXPECT_DOUBLE_EQ(value(parcel, F::NNnPRosl), 0);
    EXPECT_DOUBLE_EQ(value(parcel, F::NNnSRosl), 0);
    EXPECT_DOUBLE_EQ(value(parcel, F::Field5), 61.2);
    EXPECT_DOUBLE_EQ(value(parcel, F::Field8), 61.2);
    for (auto f : {F::RnPP2O5, F::RnPK2O, F::RnPMg, F::RnPCaO})
        EXPECT_TRUE(parcelValue(db, parcel, f).has_value());
}

TEST_F(Recalculation, CoverageOfThePhosphorusPotassiumMagnesiumAndLimeRequirements)
{
    addNaturalFertilizer(db, fy, 14001, 500, 3, 4); // slurry
    addNaturalFertilizer(db, fy, 11003, 500, 5, 3); // manure
    db.exec("UPDATE t_list_natural SET col_P2O5 = 1.5 WHERE id IN (14001, 11003) AND id_info = ?1", fy.clientId);
    struct Case {
        const char* what;
        const char* requirement;
        double stored;
        std::int64_t natural;   // 0: none
        double naturalDose;
        double mineralP2O5, mineralCaO, mineralDose;
        F result;
        double expected;
    };
    const Case cases[] = {
        {"mineral P on a requirement of 0", "P2O5_t", 0, 0, 0, 46, 0, 100, F::RnPP2O5, 3220},
        {"slurry", "P2O5_t", 60, 14001, 40, 0, 0, 0, F::RnPP2O5, 80},
        {"manure", "P2O5_t", 60, 11003, 40, 0, 0, 0, F::RnPP2O5, 40},
        {"lime", "CaO_t", 1.5, 0, 0, 0, 50, 1000, F::RnPCaO, 30},
        {"no application", "P2O5_t", 0, 0, 0, 0, 0, 0, F::RnPP2O5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parcel = addFullParcel(db, fy);
        setParcel(db, parcel, c.requirement, c.stored);
        if (c.natural)
            addNaturalDose(db, parcel, c.natural, c.naturalDose, 2);
        if (c.mineralDose > 0)
            addMineralDose(db, parcel, addMineralFertilizer(db, fy, 0, c.mineralP2O5, c.mineralCaO), c.mineralDose);
        // calc_h_el_rn reads the stored requirement (as it does first in the register recalculation).
        auto r = plan::Recalculator::forParcel(db, parcel);
        r.calcHElRn(parcel);
        EXPECT_DOUBLE_EQ(value(parcel, c.result), c.expected);
    }
}

TEST_F(Recalculation, NutrientRequirementsByTheSoilGroup)
{
    // Light soil: lime from g_l (1.5 × 1 × 1); organic soil: no lime, magnesium from MgO_g_o (2).
    // MgO = round(K × 0.5 × 6 × 10, 0) = 30 K; P2O5 = 1 × 6 × 10 = 60; K2O = 2 × 6 × 10 = 120.
    struct Case {
        std::int64_t soil;
        double cao, mgo;
    };
    for (const auto& c : {Case{kLightSoil, 1.5, 30}, Case{kOrganicSoil, 0, 60}}) {
        SCOPED_TRACE(c.soil);
        const auto parcel = addFullParcel(db, fy);
        setParcel(db, parcel, "id_kat_gleby", static_cast<double>(c.soil));
        const auto report = plan::recalcParcel(db, parcel);
        EXPECT_TRUE(report.complete()) << plan::recalcReportText(report);
        EXPECT_DOUBLE_EQ(value(parcel, F::CaOT), c.cao);
        EXPECT_DOUBLE_EQ(value(parcel, F::MgOT), c.mgo);
        EXPECT_DOUBLE_EQ(value(parcel, F::P2O5T), 60);
        EXPECT_DOUBLE_EQ(value(parcel, F::K2OT), 120);
    }
}

TEST_F(Recalculation, NitrogenBalance)
{
    // Group 3 counts in N_sum: B = 2 × 6 × 10 = 120; with 10 t/ha of manure (N_coef 0.3) O = N_ob = 30.
    // N = round(120 − 30 + 0.01) = 90; balance = ((90 + 30) × 2 × 1.01 − 120 × 2) / 2 = 1.2.
    addNaturalFertilizer(db, fy, 11003, 100, 5, 3);
    const auto parcel = addFullParcel(db, fy);
    setParcel(db, parcel, "id_ob_przed", 11003);
    setParcel(db, parcel, "col_tn_przed", 10);
    plan::recalcParcel(db, parcel);
    EXPECT_NEAR(value(parcel, F::NBilans), 1.2, 1e-9);
}

TEST_F(Recalculation, AMissingCoefficientLeavesOnlyItsOwnColumnAndIsNamed)
{
    const auto parcel = addFullParcel(db, fy);
    addNaturalFertilizer(db, fy, 14001, 500, 3.5, 4);
    addNaturalDose(db, parcel, 14001, 30, 1);
    plan::recalcParcel(db, parcel);
    const auto before = value(parcel, F::MgOT);

    // The lime coefficient of the crop goes missing, and the stored CaO_t is an old figure.
    db.execScript("UPDATE t_culture SET CaO_coef = NULL WHERE id = 900;");
    setParcel(db, parcel, "CaO_t", 7.77);
    setParcel(db, parcel, "Daw_nn_N_all", 0);
    setParcel(db, parcel, "N_bilans", 0);
    const auto report = plan::recalcParcel(db, parcel);

    EXPECT_DOUBLE_EQ(value(parcel, F::CaOT), 7.77);         // unchanged
    EXPECT_DOUBLE_EQ(value(parcel, F::MgOT), before);       // the steps after it still ran
    EXPECT_DOUBLE_EQ(value(parcel, F::DawNnNAll), 105);
    EXPECT_NE(value(parcel, F::NBilans), 0);
    ASSERT_EQ(report.uncomputed.size(), 1u) << plan::recalcReportText(report);
    const auto* u = report.find(parcel, "CaO_t");
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(u->missing.size(), 1u);
    EXPECT_EQ(u->missing[0], (plan::MissingValue{"t_culture", 900, "CaO_coef"}));
    const auto text = plan::recalcReportText(report);
    EXPECT_NE(text.find("CaO (t/ha)"), std::string::npos) << text;
    EXPECT_NE(text.find("t_culture (id 900) CaO_coef"), std::string::npos) << text;
}

TEST_F(Recalculation, WithoutTheMaximumDoseTheSevenNitrogenFiguresKeepTheirValues)
{
    const auto parcel = addFullParcel(db, fy);
    for (int i = 1; i <= 7; ++i)
        setParcel(db, parcel, "Field_" + std::to_string(i), 1.0 * i);
    db.execScript("UPDATE t_culture SET max_daw_n_m = NULL WHERE id = 900;");
    // The requirement side alone (update_N_pn would replace Field_5 with the uptake).
    auto r = plan::Recalculator::forParcel(db, parcel);
    r.recalcDzPn(parcel);
    const auto& report = r.report();
    for (int i = 1; i <= 7; ++i)
        EXPECT_DOUBLE_EQ(*db.scalar<double>("SELECT Field_" + std::to_string(i) + " FROM t_plan_nawozovy WHERE id = ?1",
                                            parcel),
                         1.0 * i);
    const auto* u = report.find(parcel, "Field_4");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->missing.at(0), (plan::MissingValue{"t_culture", 900, "max_daw_n_m"}));
    // The requirement-side nutrient figures still came.
    EXPECT_DOUBLE_EQ(value(parcel, F::P2O5T), 60);
}

TEST_F(Recalculation, ShippedReferenceDataNamesWhatIsMissing)
{
    // The shipped data lack the crop's and the soil's lime coefficients, among others.
    TempDir other;
    auto shipped = openShippedCopy(other);
    const auto farm = addClient(shipped, 10);
    shipped.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, pow_h_real, pow_h, id_uprawa, plon_t, "
                 "id_type_plant, id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg) "
                 "VALUES (?1, ?2, 'X', 1, 1, 1, 6, 1, 2, 1, 1, 1, 1)",
                 farm.clientId, farm.yearId);
    const auto parcel = shipped.lastInsertRowId();
    const auto report = plan::recalcParcel(shipped, parcel);
    const auto* cao = report.find(parcel, "CaO_t");
    ASSERT_NE(cao, nullptr);
    EXPECT_EQ(cao->missing.at(0), (plan::MissingValue{"t_culture", 1, "CaO_coef"}));
    EXPECT_EQ(report.find(parcel, "Field_1"), nullptr);
    // What does not need a missing value is computed: the soil's mineral nitrogen (the plant kind's
    // factor of the shipped set), the requirement and the maximum dose.
    EXPECT_DOUBLE_EQ(*parcelValue(shipped, parcel, F::Field1), 53.1); // 59 × 0.9
    EXPECT_DOUBLE_EQ(*parcelValue(shipped, parcel, F::Field2), 162); // 6 × 27
    EXPECT_DOUBLE_EQ(*parcelValue(shipped, parcel, F::Field3), 180); // 200 − 200 × 0.1
    EXPECT_DOUBLE_EQ(*parcelValue(shipped, parcel, F::DawNnNAll), 0);
}

TEST_F(Recalculation, TheRegisterRecalculationSurvivesAFailingParcel)
{
    const auto first = addFullParcel(db, fy, "1");
    const auto failing = addFullParcel(db, fy, "2");
    const auto last = addFullParcel(db, fy, "3");
    db.exec("CREATE TRIGGER fail_one BEFORE UPDATE ON t_plan_nawozovy WHEN NEW.id = " + std::to_string(failing) +
            " BEGIN SELECT RAISE(ABORT, 'awaria testowa'); END");
    std::vector<std::pair<int, int>> progress;
    const auto report = plan::recalcRegister(db, fy, [&](int done, int total) { progress.emplace_back(done, total); });
    EXPECT_DOUBLE_EQ(value(first, F::Field2), 150);
    EXPECT_DOUBLE_EQ(value(last, F::Field2), 150);
    EXPECT_FALSE(parcelValue(db, failing, F::Field2).has_value());
    ASSERT_EQ(report.failures.size(), 3u); // each of its three routines
    for (const auto& f : report.failures) {
        EXPECT_EQ(f.parcelId, failing);
        EXPECT_NE(f.message.find("awaria testowa"), std::string::npos);
    }
    EXPECT_EQ(report.parcels, 3);
    EXPECT_EQ(progress.front(), std::make_pair(0, 3));
    EXPECT_EQ(progress.back(), std::make_pair(3, 3));
}

TEST_F(Recalculation, TheMessageListsEachCauseOnceWithItsParcels)
{
    // Three parcels on the shipped data: the crop's missing lime coefficient is one line naming all three.
    TempDir other;
    auto shipped = openShippedCopy(other);
    const auto farm = addClient(shipped, 10);
    for (const char* name : {"1", "2", "3"})
        shipped.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, pow_h_real, pow_h, id_uprawa, plon_t, "
                     "id_type_plant, id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg) "
                     "VALUES (?1, ?2, ?3, 1, 1, 1, 6, 1, 2, 1, 1, 1, 1)",
                     farm.clientId, farm.yearId, name);
    const auto text = plan::recalcReportText(plan::recalcRegister(shipped, farm));
    const std::string line = "Działki 1, 2, 3: \"CaO (t/ha)\" (CaO_t) – brak wartości: t_culture (id 1) CaO_coef; "
                             "t_soil_category (id 2) coef_CaO\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);
}

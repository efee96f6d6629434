// The nitrogen and nutrient recalculations of a parcel and of the register.

#include "plan/parcels.h"
#include "plan/recalculation.h"
#include "test_plan_support.h"
#include "util/rounding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace zentrix;
using namespace zentrix::testing;
using plan::ParcelField;
using F = plan::ParcelField;

namespace {

struct Recalculation : PlanTest {
    double value(std::int64_t parcel, F field) { return value(db, parcel, field); }
    double value(store::Database& in, std::int64_t parcel, F field)
    {
        const auto v = parcelValue(in, parcel, field);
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

TEST_F(Recalculation, ARequirementThatLastYearsManureMoreThanCoversIsZeroWithANote)
{
    // 20 t/ha of manure (group 3: P2O5 0.5, MgO 0.2): P2O5 60 − 100 < 0, MgO 30 − 40 < 0; K2O 120 − 120 = 0.
    addNaturalFertilizer(db, fy, 11004, 100, 5, 3);
    const auto parcel = addFullParcel(db, fy);
    setParcel(db, parcel, "id_ob_przed", 11004);
    setParcel(db, parcel, "col_tn_przed", 20);
    // A mineral application bringing 10 kg P2O5/ha of the requirement of 0.
    addMineralDose(db, parcel, addMineralFertilizer(db, fy, 0, 10), 100);
    const auto report = plan::recalcParcel(db, parcel);
    EXPECT_DOUBLE_EQ(value(parcel, F::P2O5T), 0);
    EXPECT_DOUBLE_EQ(value(parcel, F::MgOT), 0);
    EXPECT_DOUBLE_EQ(value(parcel, F::K2OT), 0);
    const auto notes = report.notesOf(parcel);
    for (const char* nutrient : {"P2O5 (wynik -40,00 kg/ha)", "MgO (wynik -10,00 kg/ha)"})
        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                                [&](const std::string& n) { return n.find(nutrient) != std::string::npos; }))
            << nutrient << "\n" << plan::recalcNotesText(report);
    EXPECT_TRUE(std::none_of(notes.begin(), notes.end(),
                             [](const std::string& n) { return n.find("potrzeby K2O") != std::string::npos; }));
    // Coverage against a requirement of 0 keeps what was brought (× 100): 10 × 0.7 = 7 kg/ha.
    EXPECT_DOUBLE_EQ(value(parcel, F::RnPP2O5), 700);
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

TEST_F(Recalculation, AFigureWhoseCoefficientIsRemovedBecomesEmptyNotItsOldValue)
{
    // Each case computes the parcel once on complete data, removes one reference value and
    // recalculates: the figures that need it are empty and name it; the others are computed.
    struct Case {
        const char* sql; // removes the value
        const char* restore;
        plan::MissingValue named;
        const char* shown; // where the adviser finds it
        std::vector<F> emptied;
        F stillComputed;
    };
    const Case cases[] = {
        {"UPDATE t_culture SET CaO_coef = NULL WHERE id = 900", "UPDATE t_culture SET CaO_coef = 1 WHERE id = 900",
         {"t_culture", 900, "CaO_coef"},
         "Katalog upraw → Uprawa \"Testowa\" → Współczynnik uprawy - wapń (CaO)",
         {F::CaOT, F::RnPCaO}, F::MgOT},
        {"UPDATE t_culture SET max_daw_n_m = NULL WHERE id = 900",
         "UPDATE t_culture SET max_daw_n_m = 200 WHERE id = 900",
         {"t_culture", 900, "max_daw_n_m"},
         "Katalog upraw → Uprawa \"Testowa\" → Maksymalna dawka azotu",
         {F::Field1, F::Field2, F::Field3, F::Field4, F::Field6, F::Field7, F::Field8},
         F::P2O5T},
        {"UPDATE t_soil_category SET coef_calc = NULL WHERE id = 2",
         "UPDATE t_soil_category SET coef_calc = 0.9 WHERE id = 2",
         {"t_soil_category", 2, "coef_calc"},
         "Katalog gleb i zasobności → Kategorie gleby → \"lekka\" → Współczynnik azotu nawozów mineralnych",
         {F::NNmRosl, F::Field5, F::Field8},
         F::DawNmNAll},
        {"UPDATE t_content_comp SET P2O5_coef = NULL WHERE id = 1",
         "UPDATE t_content_comp SET P2O5_coef = 1 WHERE id = 1",
         {"t_content_comp", 1, "P2O5_coef"},
         "Katalog gleb i zasobności → Klasy zasobności gleby → \"bardzo niska\" → Współczynnik klasy - fosfor (P2O5)",
         {F::P2O5T, F::RnPP2O5},
         F::K2OT},
    };
    addNaturalFertilizer(db, fy, 14001, 500, 3.5, 4);
    db.exec("UPDATE t_list_natural SET col_P2O5 = 1.5, col_CaO = 2 WHERE id = 14001 AND id_info = ?1", fy.clientId);
    const auto mineral = addMineralFertilizer(db, fy, 34);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto parcel = addFullParcel(db, fy);
        addNaturalDose(db, parcel, 14001, 30, 1);
        addMineralDose(db, parcel, mineral, 200);
        ASSERT_TRUE(plan::recalcParcel(db, parcel).complete());
        for (auto f : c.emptied)
            ASSERT_TRUE(parcelValue(db, parcel, f).has_value()) << plan::parcelColumn(f);

        db.exec(c.sql);
        const auto report = plan::recalcParcel(db, parcel);
        for (auto f : c.emptied) {
            EXPECT_FALSE(parcelValue(db, parcel, f).has_value()) << plan::parcelColumn(f);
            const auto* u = report.find(parcel, plan::parcelColumn(f));
            ASSERT_NE(u, nullptr) << plan::parcelColumn(f);
            EXPECT_NE(std::find(u->missing.begin(), u->missing.end(), c.named), u->missing.end())
                << plan::parcelColumn(f);
        }
        EXPECT_TRUE(parcelValue(db, parcel, c.stillComputed).has_value());
        // The adviser reads catalogue, row and column caption, no database names; the command
        // line adds them in brackets.
        const auto text = plan::recalcReportText(report);
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        EXPECT_EQ(text.find(c.named.table), std::string::npos) << text;
        EXPECT_EQ(text.find(c.named.column), std::string::npos) << text;
        EXPECT_NE(text.find("brak danych"), std::string::npos) << text;
        const auto cli = plan::recalcReportText(report, true);
        EXPECT_NE(cli.find(std::string(c.shown) + " [" + c.named.table + ", id " + std::to_string(*c.named.row) +
                           ", " + c.named.column + "]"),
                  std::string::npos)
            << cli;
        const auto* place = plan::firstCataloguePlace(report);
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->table, c.named.table);
        EXPECT_EQ(place->rowId, *c.named.row);
        db.exec(c.restore);
    }
}

TEST_F(Recalculation, TheRegisterRecalculationEmptiesAFigureItCanNoLongerCompute)
{
    const auto parcel = addFullParcel(db, fy);
    plan::recalcRegister(db, fy);
    ASSERT_TRUE(parcelValue(db, parcel, F::Field6).has_value());
    db.execScript("UPDATE t_soil_category SET res = NULL WHERE id = 2;");
    const auto report = plan::recalcRegister(db, fy);
    for (auto f : {F::Field1, F::Field6, F::Field7, F::Field8})
        EXPECT_FALSE(parcelValue(db, parcel, f).has_value()) << plan::parcelColumn(f);
    EXPECT_DOUBLE_EQ(value(parcel, F::Field2), 150); // needs no soil nitrogen
    EXPECT_NE(report.find(parcel, "Field_6"), nullptr);
}

TEST_F(Recalculation, TheFarmsOwnEmptyDataCountAsZeroWithANote)
{
    // Each case leaves out one piece of the farm's own data: the figure counts it as 0 (it is not
    // empty) and the parcel's notes say so.
    addNaturalFertilizer(db, fy, 11003, 100, std::nullopt, 3); // manure without its nitrogen content
    addNaturalFertilizer(db, fy, 11004, 100, 5, 3);
    const auto noNitrogen = addMineralFertilizer(db, fy, std::nullopt, 46);
    const std::vector<F> nitrogen = {F::Field1, F::Field5, F::Field6, F::Field7, F::NBilans, F::MgOT, F::P2O5T};
    const std::vector<F> applications = {F::DawNnNAll, F::DawNmNAll, F::NNmRosl, F::Field5, F::Field8, F::RnPP2O5};
    struct Case {
        const char* what;
        std::function<void(std::int64_t)> arrange;
        F field;
        double expected;
        std::vector<F> computed;
        const char* note;
    };
    const Case cases[] = {
        {"no previous-crop kind", [](std::int64_t) {}, F::Field6, 100, nitrogen, "Nie podano rodzaju przedplonu"},
        {"a manure dose without the manure", [&](std::int64_t p) { setParcel(db, p, "col_tn_przed", 20); },
         F::Field6, 100, nitrogen, "bez wskazania obornika"},
        {"a manure not in the farm's list",
         [&](std::int64_t p) {
             setParcel(db, p, "id_ob_przed", 99999);
             setParcel(db, p, "col_tn_przed", 20);
         },
         F::P2O5T, 60, nitrogen, "nie ma w wykazie nawozów naturalnych"},
        {"a manure without its nitrogen content",
         [&](std::int64_t p) {
             setParcel(db, p, "id_ob_przed", 11003);
             setParcel(db, p, "col_tn_przed", 20);
         },
         F::Field6, 100, {F::Field5, F::Field6}, "nie ma zawartości azotu"},
        {"a manure without a dose", [&](std::int64_t p) { setParcel(db, p, "id_ob_przed", 11004); }, F::Field6, 100,
         nitrogen, "Nie podano dawki obornika"},
        {"no soil category", [&](std::int64_t p) { setParcel(db, p, "id_kat_gleby", std::nullopt); }, F::CaOT, 0,
         {F::CaOT, F::MgOT}, "Nie podano kategorii gleby"},
        {"a soil category in no soil group", [&](std::int64_t p) { setParcel(db, p, "id_kat_gleby", 99); }, F::CaOT,
         0, {F::CaOT, F::MgOT}, "nie należy do żadnej grupy gleb"},
        {"an application of a fertilizer not in the list", [&](std::int64_t p) { addNaturalDose(db, p, 77777, 30, 2); },
         F::DawNnNAll, 0, applications, "nie ma w wykazie nawozów gospodarstwa"},
        {"a mineral fertilizer without its nitrogen content",
         [&](std::int64_t p) { addMineralDose(db, p, noNitrogen, 100); }, F::DawNmNAll, 0, applications,
         "nie ma zawartości azotu"},
        {"the same fertilizer's phosphorus still counts: 46 × 100 / 100 × 0.7 of 60",
         [&](std::int64_t p) { addMineralDose(db, p, noNitrogen, 100); }, F::RnPP2O5, 53.67, applications,
         "nie ma zawartości azotu"},
        {"an application without a dose",
         [&](std::int64_t p) {
             addNaturalDose(db, p, 11004, 10, 2);
             db.exec("UPDATE t_plan_nawozovy_natural_detail SET col_naw_natur_tn = NULL WHERE id_plan_nawozovy = ?1",
                     p);
         },
         F::DawNnNAll, 0, applications, "nie ma dawki"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parcel = addFullParcel(db, fy);
        c.arrange(parcel);
        const auto report = plan::recalcParcel(db, parcel);
        EXPECT_NEAR(value(parcel, c.field), c.expected, 1e-9);
        for (auto f : c.computed)
            EXPECT_EQ(report.find(parcel, plan::parcelColumn(f)), nullptr)
                << plan::parcelColumn(f) << "\n" << plan::recalcReportText(report);
        const auto notes = report.notesOf(parcel);
        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                                [&](const std::string& n) { return n.find(c.note) != std::string::npos; }))
            << plan::recalcNotesText(report);
        EXPECT_NE(plan::recalcNotesText(report).find("Działka A: "), std::string::npos);
    }
}

TEST_F(Recalculation, TheNotesOfAParcelAreReadWithoutWritingAnything)
{
    const auto parcel = addFullParcel(db, fy);
    setParcel(db, parcel, "id_rod_przed", 1);
    addNaturalFertilizer(db, fy, 11004, 100, 5, 3);
    setParcel(db, parcel, "id_ob_przed", 11004);
    setParcel(db, parcel, "col_tn_przed", 5);
    const auto complete = plan::parcelNotes(db, parcel);
    EXPECT_TRUE(complete.empty()) << complete.front();
    setParcel(db, parcel, "id_rod_przed", std::nullopt);
    const auto notes = plan::parcelNotes(db, parcel);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "Nie podano rodzaju przedplonu: azot z przedplonu liczono jako 0.");
    EXPECT_FALSE(parcelValue(db, parcel, F::Field2).has_value()); // nothing was written
}

TEST_F(Recalculation, ShippedReferenceDataNamesWhatIsMissing)
{
    // The shipped data have no multiplier of the very low magnesium class (the source's correction
    // is added, not multiplied), among others.
    TempDir other;
    auto shipped = openShippedCopy(other);
    const auto farm = addClient(shipped, 10);
    shipped.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, pow_h_real, pow_h, id_uprawa, plon_t, "
                 "id_type_plant, id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg) "
                 "VALUES (?1, ?2, 'X', 1, 1, 1, 6, 1, 2, 1, 1, 1, 1)",
                 farm.clientId, farm.yearId);
    const auto parcel = shipped.lastInsertRowId();
    const auto report = plan::recalcParcel(shipped, parcel);
    const auto* mgo = report.find(parcel, "MgO_t");
    ASSERT_NE(mgo, nullptr);
    EXPECT_EQ(mgo->missing.at(0), (plan::MissingValue{"t_content_comp", 1, "MgO_g_l"}));
    EXPECT_EQ(report.find(parcel, "Field_1"), nullptr);
    EXPECT_EQ(report.find(parcel, "CaO_t"), nullptr);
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

TEST_F(Recalculation, TheMessageNamesAParcelsOwnMissingValueByItsFieldAndAMissingRowAsSuch)
{
    const auto parcel = addFullParcel(db, fy, "Pod lasem");
    db.exec("UPDATE t_plan_nawozovy SET id_type_plant = NULL WHERE id = ?1", parcel);
    auto report = plan::recalcParcel(db, parcel);
    auto text = plan::recalcReportText(report);
    EXPECT_NE(text.find("Działka Pod lasem: \""), std::string::npos) << text;
    EXPECT_NE(text.find("brak wartości: Rodzaj rośliny: ozima, jara, wieloletnia"), std::string::npos) << text;
    EXPECT_EQ(text.find("t_plan_nawozovy"), std::string::npos) << text;
    EXPECT_EQ(plan::firstCataloguePlace(report), nullptr); // nothing a catalogue holds
    EXPECT_NE(plan::recalcReportText(report, true).find("[t_plan_nawozovy, id " + std::to_string(parcel) +
                                                        ", id_type_plant]"),
              std::string::npos);

    // A soil category the catalogue lacks: its row is missing, not a value of it.
    db.exec("UPDATE t_plan_nawozovy SET id_type_plant = 1, id_kat_gleby = 999 WHERE id = ?1", parcel);
    report = plan::recalcParcel(db, parcel);
    text = plan::recalcReportText(report);
    EXPECT_NE(text.find("Katalog gleb i zasobności → Kategorie gleby → wiersz 999 (brak wiersza)"), std::string::npos)
        << text;
}

TEST_F(Recalculation, TheShippedDataGiveWinterWheatOnAMediumSoilItsRequirementsFromTheCropsUptake)
{
    // Winter wheat, 6 t/ha, medium soil (category 3), pH 5,6-6,0 (class 5), medium P, K and Mg
    // classes (3), no manure under the previous crop, on the shipped data alone.
    TempDir other;
    auto shipped = openShippedCopy(other);
    const auto farm = addClient(shipped, 10);
    shipped.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, pow_h_real, pow_h, id_uprawa, plon_t, "
                 "id_type_plant, id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg) "
                 "VALUES (?1, ?2, 'W', 1, 1, 1, 6, 1, 3, 5, 3, 3, 3)",
                 farm.clientId, farm.yearId);
    const auto parcel = shipped.lastInsertRowId();
    const auto report = plan::recalcParcel(shipped, parcel);
    for (const char* column : {"P2O5_t", "K2O_t", "MgO_t", "CaO_t"})
        EXPECT_EQ(report.find(parcel, column), nullptr) << column;

    // By hand, from the uptake per tonne of the crop's source row (the calculator database of the
    // 2018 programme, table of P/K/Mg uptake, row 170 "Pszenica ozima": 9,85 kg P2O5, 15,1 kg K2O
    // and 1,7 kg Mg per t of grain with straw; IUNG-PIB gives 4,3 kg P × 2,291 = 9,85 and 12,5 kg
    // K × 1,205 = 15,06 for the same crop). The program takes the removal of the crop's uptake
    // group 1 (triticale, 1,08 kg P2O5 and 2,11 kg K2O per dt, the same source's row 171) rounded
    // to whole kilograms, and scales it by the crop's multiplier (the crop's uptake over the
    // group's, to 4 decimals); the soil category's multiplier is 1 ("bez korekty"), the medium
    // class's 1.
    //   P2O5: round(1,08 × 6 t × 10 × 1) = round(64,8) = 65; 65 × 1 × 0,912 (9,85 / 10,8) = 59,28
    //   K2O:  round(2,11 × 6 × 10 × 1) = round(126,6) = 127; 127 × 1 × 0,7156 (15,1 / 21,1) = 90,88
    // Uptake × yield is 9,85 × 6 = 59,1 and 15,1 × 6 = 90,6: the program's figures differ only by
    // the group's removal rounded to a whole kilogram (at most 0,5 kg × the multiplier).
    const double p2o5 = value(shipped, parcel, F::P2O5T);
    const double k2o = value(shipped, parcel, F::K2OT);
    EXPECT_DOUBLE_EQ(p2o5, 59.28);
    EXPECT_DOUBLE_EQ(k2o, 90.88);
    EXPECT_LE(std::abs(p2o5 - 9.85 * 6), 0.5 * 0.912);
    EXPECT_LE(std::abs(k2o - 15.1 * 6), 0.5 * 0.7156);
    //   MgO: round(1 × 0,4 × 6 × 10) = 24; 24 × 1 × 0,7047 (1,7 × 1,658 / 4) = 16,91
    //   CaO: 1,7 t/ha (medium soil, pH 5,6-6,0) × 1 × 1 = 1,7
    EXPECT_DOUBLE_EQ(value(shipped, parcel, F::MgOT), 16.91);
    EXPECT_DOUBLE_EQ(value(shipped, parcel, F::CaOT), 1.7);
}

TEST_F(Recalculation, TheMessageListsEachCauseOnceWithItsParcels)
{
    // Three parcels on the shipped data: the missing magnesium multiplier of the very low class is
    // one line naming all three.
    TempDir other;
    auto shipped = openShippedCopy(other);
    const auto farm = addClient(shipped, 10);
    for (const char* name : {"1", "2", "3"})
        shipped.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, pow_h_real, pow_h, id_uprawa, plon_t, "
                     "id_type_plant, id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg) "
                     "VALUES (?1, ?2, ?3, 1, 1, 1, 6, 1, 2, 1, 1, 1, 1)",
                     farm.clientId, farm.yearId, name);
    const auto text = plan::recalcReportText(plan::recalcRegister(shipped, farm));
    const std::string line = "Działki 1, 2, 3: \"MgO (kg/ha)\" – brak wartości: Katalog gleb i zasobności → "
                             "Klasy zasobności gleby → \"bardzo niska\" → Magnez - gleba lekka\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);
}

TEST_F(Recalculation, TheShippedDataCountMineralNitrogenOnEverySoilAnAdviserPicks)
{
    // 200 kg/ha of a 34 % N fertilizer on winter wheat at 6 t/ha, on each of the four soil categories
    // an adviser picks: 68 kg N/ha applied, 61,2 taken up (the shipped share 0,9), and a coverage.
    TempDir other;
    auto shipped = openShippedCopy(other);
    const auto farm = addClient(shipped, 10);
    const auto saltpetre = addMineralFertilizer(shipped, farm, 34);
    for (int soil = 1; soil <= 4; ++soil) {
        SCOPED_TRACE(soil);
        shipped.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, pow_h_real, pow_h, id_uprawa, plon_t, "
                     "id_type_plant, id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg) "
                     "VALUES (?1, ?2, ?3, 1, 1, 1, 6, 1, ?4, 5, 3, 3, 3)",
                     farm.clientId, farm.yearId, std::to_string(soil), soil);
        const auto parcel = shipped.lastInsertRowId();
        addMineralDose(shipped, parcel, saltpetre, 200);
        const auto report = plan::recalcParcel(shipped, parcel);
        for (const char* column : {"N_nm_rosl", "Field_8", "Field_5"})
            EXPECT_EQ(report.find(parcel, column), nullptr) << column << plan::recalcReportText(report);
        EXPECT_DOUBLE_EQ(value(shipped, parcel, F::DawNmNAll), 68);
        EXPECT_DOUBLE_EQ(value(shipped, parcel, F::NNmRosl), 61.2);
        const double allowed = value(shipped, parcel, F::Field6);
        const double base = allowed > 0 ? allowed : value(shipped, parcel, F::Field3);
        EXPECT_DOUBLE_EQ(value(shipped, parcel, F::Field8), util::round2(61.2 / base * 100));
    }
}

TEST_F(Recalculation, TheShippedDataGiveAnOrganicSoilParcelItsNitrogenFigures)
{
    // Winter wheat, 6 t/ha, on organic soil (55): spring mineral N 66 × 0,9 (winter crop), no
    // reduction of the maximum dose (organic soil is neither light nor very light), and 200 kg/ha
    // of a 34 % N fertilizer counted at 0,9.
    TempDir other;
    auto shipped = openShippedCopy(other);
    const auto farm = addClient(shipped, 10);
    shipped.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, pow_h_real, pow_h, id_uprawa, plon_t, "
                 "id_type_plant, id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg) "
                 "VALUES (?1, ?2, 'T', 1, 1, 1, 6, 1, 55, 5, 3, 3, 3)",
                 farm.clientId, farm.yearId);
    const auto parcel = shipped.lastInsertRowId();
    addMineralDose(shipped, parcel, addMineralFertilizer(shipped, farm, 34), 200);
    const auto report = plan::recalcParcel(shipped, parcel);
    for (const char* column : {"Field_1", "Field_6", "Field_8", "N_nm_rosl"})
        EXPECT_EQ(report.find(parcel, column), nullptr) << column << plan::recalcReportText(report);
    EXPECT_DOUBLE_EQ(value(shipped, parcel, F::Field1), 59.4);
    EXPECT_DOUBLE_EQ(value(shipped, parcel, F::Field3),
                     *shipped.scalar<double>("SELECT max_daw_n_m FROM t_culture WHERE id = 1"));
    EXPECT_DOUBLE_EQ(value(shipped, parcel, F::NNmRosl), 61.2);
}

TEST_F(Recalculation, TheShippedPreviousCropKindsLeaveTheirNitrogenInTheSupply)
{
    // Winter wheat, 6 t/ha, medium soil (62 × 0,9 spring mineral N), after each previous-crop kind:
    // the nitrogen it leaves (a straw ploughed in takes 21 for its decomposition) enters the supply.
    TempDir other;
    auto shipped = openShippedCopy(other);
    const auto farm = addClient(shipped, 10);
    const auto kinds = plan::parcelChoices(shipped, farm, plan::ParcelLookup::PreviousCrop);
    ASSERT_EQ(kinds.size(), 23u);
    EXPECT_EQ(kinds.front().text, "Bobowate w plonie głównym");
    struct Case {
        std::int64_t kind;
        const char* name;
        double left;
    };
    const Case cases[] = {
        {1, "Bobowate w plonie głównym", 30},
        {3, "Bobowate, czysty siew, plon główny – przyorane całe rośliny: groch", 77},
        {14, "Bobowate, w mieszance z trawami lub zbożami, międzyplon – przyorane całe rośliny", 20},
        {15, "Liście roślin korzeniowych przyorane", 25},
        {16, "Słoma pszenicy przyorana (azot na rozkład słomy)", -21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.id == c.kind; });
        ASSERT_NE(kind, kinds.end());
        EXPECT_EQ(kind->text, c.name);
        shipped.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, pow_h_real, pow_h, id_uprawa, plon_t, "
                     "id_type_plant, id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg, id_rod_przed) "
                     "VALUES (?1, ?2, 'P', 1, 1, 1, 6, 1, 3, 5, 3, 3, 3, ?3)",
                     farm.clientId, farm.yearId, c.kind);
        const auto parcel = shipped.lastInsertRowId();
        plan::recalcParcel(shipped, parcel);
        const double requirement = value(shipped, parcel, F::Field2);
        EXPECT_DOUBLE_EQ(value(shipped, parcel, F::Field6), std::max(0.0, util::round2(requirement - (55.8 + c.left))));
    }
}

TEST_F(Recalculation, EmptyContentsOfTheAdvisersOwnMineralFertilizerCountAs0WithANote)
{
    // A hand-added fertilizer with N only (P2O5 and K2O left empty) beside 10 t/ha of manure with
    // 5 kg K2O/t: the potassium coverage is the manure's 10 × 5 × 0,4 = 20 kg over the requirement,
    // not "brak danych", and the empty contents are named.
    addNaturalFertilizer(db, fy, 11004, 100, 5, 3);
    db.exec("UPDATE t_list_natural SET col_K2O = 5 WHERE id = 11004");
    const auto own = addMineralFertilizer(db, fy, 34, std::nullopt);
    db.exec("UPDATE t_list_mineral_nitr_fert SET K20 = NULL WHERE id = ?1", own);
    const auto parcel = addFullParcel(db, fy);
    addMineralDose(db, parcel, own, 200);
    addNaturalDose(db, parcel, 11004, 10, 2);
    const auto report = plan::recalcParcel(db, parcel);
    for (F f : {F::RnPK2O, F::RnPP2O5, F::DawNmNAll})
        EXPECT_EQ(report.find(parcel, plan::parcelColumn(f)), nullptr) << plan::parcelColumn(f);
    EXPECT_DOUBLE_EQ(value(parcel, F::RnPK2O), util::round2(20 / value(parcel, F::K2OT) * 100));
    EXPECT_DOUBLE_EQ(value(parcel, F::DawNmNAll), 68);
    const auto notes = plan::recalcNotesText(report);
    EXPECT_NE(notes.find("Nawóz mineralny \"Mineralny\" nie ma zawartości K2O: liczono jako 0."), std::string::npos)
        << notes;
    EXPECT_NE(notes.find("nie ma zawartości P2O5"), std::string::npos) << notes;
}

TEST_F(Recalculation, TheAllowedDoseNeverExceedsTheMaximumDose)
{
    // 25 kg N/t, maximum 200 − 10 % = 180, soil 50: a yield of 6 t/ha allows 150 − 50 = 100; a
    // mistyped 70 t/ha would allow 1 750 − 50 = 1 700 and is held to the maximum dose, with a note.
    struct Case {
        double yield, allowed;
        bool held;
    };
    for (const auto& c : {Case{6, 100, false}, Case{70, 180, true}}) {
        SCOPED_TRACE(c.yield);
        const auto parcel = addFullParcel(db, fy);
        setParcel(db, parcel, "plon_t", c.yield);
        const auto report = plan::recalcParcel(db, parcel);
        EXPECT_DOUBLE_EQ(value(parcel, F::Field3), 180);
        EXPECT_DOUBLE_EQ(value(parcel, F::Field6), c.allowed);
        EXPECT_DOUBLE_EQ(value(parcel, F::Field7), c.allowed * 2); // 2 ha
        const auto notes = plan::recalcNotesText(report);
        EXPECT_EQ(notes.find("ograniczono do dawki maksymalnej 180 kg N/ha") != std::string::npos, c.held) << notes;
    }
}

TEST(RecalcMessages, CaptionsReadAsTheAdviserReadsThem)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Procent nawożenia do ilości oblicz. w Planie nawoz. %|P2O5",
         "P2O5: procent nawożenia do ilości oblicz. w Planie nawoz. %"},
        {"Przedplon|Rodzaj przedplonu", "Przedplon – Rodzaj przedplonu"},
        {"Dawka azotu z obliczeń Planu nawozowego na 1 ha (kgN/ha) ",
         "Dawka azotu z obliczeń Planu nawozowego na 1 ha (kgN/ha)"},
    };
    for (const auto& [label, shown] : cases)
        EXPECT_EQ(plan::adviserCaption(label), shown);
}

TEST(RecalcMessages, TheSummaryHasOneLinePerParcelAndNamesHowManyMore)
{
    plan::RecalcReport report;
    for (int p = 0; p < 12; ++p)
        for (const char* label : {"CaO (t/ha)", "Procent nawożenia do ilości oblicz. w Planie nawoz. %|CaO"}) {
            plan::UncomputedValue u;
            u.parcelId = p + 1;
            u.parcelName = "P" + std::to_string(p);
            u.label = label;
            u.reason = "dzielenie przez 0";
            report.uncomputed.push_back(u);
        }
    report.failures.push_back({1, "update_N_pn", "błąd"});
    const auto summary = plan::recalcSummaryText(report);
    EXPECT_EQ(summary.substr(0, summary.find('\n')), "Nie wszystkie wartości udało się obliczyć; są puste (brak danych).");
    EXPECT_NE(summary.find("\nDziałka P0: nie obliczono 2 wartości (\"CaO (t/ha)\" i inne); błąd obliczeń.\n"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("\nDziałka P9: nie obliczono 2 wartości (\"CaO (t/ha)\" i inne).\n"), std::string::npos)
        << summary;
    EXPECT_EQ(summary.find("P10"), std::string::npos) << summary;
    EXPECT_TRUE(summary.ends_with("\nOraz 2 innych działek.\n")) << summary;
    // The details name every value, with the caption the adviser reads.
    const auto details = plan::recalcReportText(report);
    EXPECT_NE(details.find("\"CaO: procent nawożenia do ilości oblicz. w Planie nawoz. %\""), std::string::npos)
        << details;
    EXPECT_EQ(details.find('|'), std::string::npos) << details;
    EXPECT_TRUE(plan::recalcSummaryText(plan::RecalcReport{}).empty());
}

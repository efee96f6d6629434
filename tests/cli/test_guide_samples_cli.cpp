// The sample import files shipped beside the user guide stay valid: on a copy of the shipped
// database, with a client added as the guide describes, the parcel sample creates its parcels
// with every crop recognised, and the practice sample stores every row as an application of the
// year the guide names.

#include "cli_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;

namespace {

const std::filesystem::path kSamples = ZENTRIX_GUIDE_SAMPLES;

// The last line of a command's output (the id a command prints).
std::string lastLine(const std::string& out)
{
    const auto all = lines(out);
    return all.empty() ? std::string() : all.back();
}

} // namespace

TEST(GuideSamplesCli, TheParcelAndPracticeSamplesImportIntoAFreshInstall)
{
    Sandbox box;
    // The client whose farm number the samples' names carry, in the farming year 2025.
    const auto added = box.cli({"client-add", "--ident", "123456781", "--name", "KOWALSKI JAN", "--year", "2025",
                                "--woj", "14", "--pow", "12", "--gmina", "1543"});
    ASSERT_EQ(added.status, 0) << added.err;
    const std::string client = lastLine(added.out);
    for (const char* name : {"123456781_dzialki.csv", "prak_2025_123456781.csv"})
        std::filesystem::copy_file(kSamples / name, box.dir / name);

    // Parcels: three agricultural parcels, A of two cadastral parcels, every crop recognised.
    const auto parcels = box.cli({"import-parcels", client, (box.dir / "123456781_dzialki.csv").string()});
    ASSERT_EQ(parcels.status, 0) << parcels.err;
    EXPECT_NE(parcels.out.find("Utworzono działek rolnych: 3"), std::string::npos) << parcels.out;
    EXPECT_EQ(parcels.out.find("nie rozpoznano"), std::string::npos) << parcels.out;
    EXPECT_EQ(parcels.out.find("Działek bez uprawy"), std::string::npos) << parcels.out;
    std::vector<std::string> ids;
    {
        auto db = box.open();
        auto st = db.prepare("SELECT id, rol_dz, nom_dz, pow_h, id_uprawa FROM t_plan_nawozovy ORDER BY id");
        std::vector<std::string> designations;
        while (st.step()) {
            ids.push_back(std::to_string(st.getInt64(0)));
            designations.push_back(st.getOptText(1).value_or(""));
            EXPECT_TRUE(st.getOptInt64(4).has_value()) << designations.back();
        }
        EXPECT_EQ(designations, (std::vector<std::string>{"A", "B", "C"}));
        EXPECT_EQ(db.scalar<std::string>("SELECT nom_dz FROM t_plan_nawozovy WHERE rol_dz = 'A'").value_or(""),
                  "141201_2.0005.112/3; 141201_2.0005.112/4");
        // "2,35" in quotes and 4.10 with a point.
        EXPECT_EQ(db.scalar<double>("SELECT pow_h FROM t_plan_nawozovy WHERE rol_dz = 'A'").value_or(-1), 2.35);
        EXPECT_EQ(db.scalar<double>("SELECT pow_h FROM t_plan_nawozovy WHERE rol_dz = 'B'").value_or(-1), 4.1);
    }
    ASSERT_EQ(ids.size(), 3u);

    // What the guide says to fill in before the practice rows can be stored: the yields, and the
    // farm's natural fertilizers with their nitrogen contents.
    for (const auto& id : ids) {
        const auto edited = box.cli({"parcel-edit", id, "plon_t=6", "id_type_plant=1"});
        ASSERT_EQ(edited.status, 0) << edited.err;
    }
    const auto slurry =
        box.cli({"natural-add", client, "--catalogue", "14001", "col_natural=300", "col_Azot_tn=3.5"});
    ASSERT_EQ(slurry.status, 0) << slurry.err;
    const auto manure = box.cli({"natural-add", client, "--catalogue", "11001", "col_natural=120", "col_Azot_tn=5"});
    ASSERT_EQ(manure.status, 0) << manure.err;

    // Practice: the three liquid rows (spring 2025) and the one solid row (autumn 2024) are stored.
    const auto practice = (box.dir / "prak_2025_123456781.csv").string();
    struct Case {
        const char* kind;
        std::string fertilizer;
        const char* dose;
        const char* stored;
    };
    for (const Case& c : {Case{"plynne", lastLine(slurry.out), "25", "Zapisano dawek nawozów: 3."},
                          Case{"stale", lastLine(manure.out), "20", "Zapisano dawek nawozów: 1."}}) {
        const auto r = box.cli({"import-practice", client, practice, "--kind", c.kind, "--fert", c.fertilizer, "--dose",
                                c.dose, "--yes"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.stored), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Odrzucono"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Pominięto wierszy bez działki"), std::string::npos) << r.out;
    }
    auto db = box.open();
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy_natural_detail WHERE chk_fact_data = 1")
                  .value_or(-1),
              4);
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_plan_nawozovy_natural_detail WHERE id_term = 1")
                  .value_or(-1),
              1);
}

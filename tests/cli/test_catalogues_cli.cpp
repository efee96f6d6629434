// The catalogues end to end: the real command-line program on a copy of the shipped database.

#include "cli_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace zentrix;
using namespace zentrix::clitest;

TEST(CatalogueCli, CataloguesAreMaintainedFromTheCommandLine)
{
    Sandbox box;
    const auto add = box.cli({"catalogue-add", "mineral", "Name=Saletra testowa", "N=33,5", "CaO=2"});
    ASSERT_EQ(add.status, 0) << add.err;
    const std::string id = add.out.substr(0, add.out.find('\n'));
    const auto found = box.cli({"catalogue", "mineral", "--search", "saletra TESTOWA"});
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, "id\tNazwa mineralnego nawozu\tPoziom azotu (kg/100kg)\tPoziom fosforu (kg/100kg)\t"
                         "Poziom potasu (kg/100kg)\tPoziom magnezu (kg/100kg)\tPoziom wapna (kg/100kg)\n" +
                             id + "\tSaletra testowa\t33,5\t\t\t\t2\n");

    const auto bad = box.cli({"catalogue-edit", "mineral", id, "N=30", "P2O5=abc"});
    EXPECT_EQ(bad.status, 64);
    EXPECT_NE(bad.err.find("\"Poziom fosforu (kg/100kg)\": \"abc\" nie jest liczbą. [P2O5]"), std::string::npos)
        << bad.err;
    EXPECT_NE(box.cli({"catalogue", "mineral", "--search", "testowa"}).out.find("\t33,5\t"), std::string::npos);

    const auto natural = box.cli({"catalogue-add", "natural", "name=Kompost", "id_type=Staly", "P=1,2"});
    ASSERT_EQ(natural.status, 0) << natural.err;
    EXPECT_NE(box.cli({"catalogue", "natural", "--search", "kompost"}).out.find("\tKompost\t\t1,2\t\t\t\t\tStaly\t"),
              std::string::npos);

    EXPECT_EQ(box.cli({"catalogue-delete", "mineral", id}).status, 1);
    ASSERT_EQ(box.cli({"catalogue-delete", "mineral", id, "--yes"}).status, 0);
    EXPECT_EQ(box.cli({"catalogue", "mineral", "--search", "testowa"}).out.find("testowa"), std::string::npos);

    const auto refused = box.cli({"group-kind", "1", "1"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("nie można zmieniać"), std::string::npos) << refused.err;
    const auto kind = box.cli({"group-kind", "19", "0"});
    ASSERT_EQ(kind.status, 0) << kind.err;
    EXPECT_NE(kind.out.find("\tGnojowica\n"), std::string::npos) << kind.out;
    const auto groups = box.cli({"catalogue", "groups"});
    EXPECT_NE(groups.out.find("19\t"), std::string::npos);
}

TEST(CatalogueCli, ReferenceTablesShowWhatIsMissingAndTakeTheAdvisersValues)
{
    Sandbox box;
    const auto before = box.cli({"reference", "t_culture"});
    ASSERT_EQ(before.status, 0) << before.err;
    EXPECT_NE(before.out.find("1\tPszenica ozima\t27\tbrak danych\t200\t0\t1\t1\t0,912\t0,7156"), std::string::npos)
        << before.out.substr(0, 400);
    const auto set = box.cli({"reference-set", "t_culture", "1", "P2O5_coef=1,1", "redukcja=0"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find("1\tPszenica ozima\t27\t0\t200\t0\t1\t1\t1,1\t0,7156"), std::string::npos) << set.out;
    const auto refused = box.cli({"reference-set", "t_culture", "1", "K2O_coef=2", "id_bob=5"});
    EXPECT_EQ(refused.status, 64);
    EXPECT_NE(box.cli({"reference", "t_culture"}).out.find("\t1,1\t0,7156"), std::string::npos)
        << "the refused assignment stored nothing of the command";
    EXPECT_EQ(box.cli({"reference", "t_nope"}).status, 64);
}

TEST(CatalogueCli, AManuresNitrogenThatTheCatalogueDoesNotHaveIsBrakDanychNot0)
{
    // The shipped catalogue's manure rows carry N 0 (the farm's figure comes from its herd): the
    // listing says "brak danych", as the window does, and keeps the sourced P.
    Sandbox box;
    const auto out = box.cli({"catalogue", "natural", "--search", "Obornik z obory głębokiej (Bydło mleczne)"}).out;
    EXPECT_NE(out.find("\tObornik z obory głębokiej (Bydło mleczne)\tbrak danych\t2,8\t"), std::string::npos) << out;
    EXPECT_EQ(out.find("\t0\t2,8"), std::string::npos) << out;
}

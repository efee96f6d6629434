// Texts the fertilizer rows and the imports refuse, each with its Polish cause and nothing stored.

#include "cli_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;

// A control character in any text field of a farm's fertilizer is refused, as in the client,
// parcel, catalogue and contract fields.
TEST(RefusedTextsCli, FertilizerTextFieldsRefuseControlCharacters)
{
    Sandbox box;
    const auto client = std::to_string(box.addClient(11));
    struct Case {
        std::vector<std::string> args;
        const char* field;
        const char* code;
    };
    const Case cases[] = {
        {{"mineral-add", client, std::string("Name=Sal\x01") + "etra"}, "Name", "kod 1"},
        {{"mineral-add", client, "Name=Saletra", std::string("saller_name=A\x07") + "B"}, "saller_name", "kod 7"},
        {{"mineral-add", client, "Name=Saletra", std::string("Comments=x\x1b") + "y"}, "Comments", "kod 27"},
        {{"natural-add", client, "--catalogue", "14001", std::string("name=Ob\x02") + "ornik"}, "name", "kod 2"},
    };
    for (const auto& c : cases) {
        const auto r = box.cli(c.args);
        EXPECT_NE(r.status, 0) << c.field;
        EXPECT_NE(r.err.find("niedozwolony znak sterujący (" + std::string(c.code) + ")"), std::string::npos)
            << c.field << ": " << r.err;
    }
    auto db = box.open();
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_list_mineral_nitr_fert"), 0);
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_list_natural WHERE id_info = ?1", static_cast<std::int64_t>(std::stoll(client))), 0);
}

// A herd file of the header alone says that it holds no animals, not that it is another farm's.
TEST(RefusedTextsCli, AHerdFileWithoutRowsSaysSo)
{
    Sandbox box;
    const auto client = std::to_string(box.addClient(11));
    std::ofstream(box.dir / "zwierzeta.csv") << "num_dz;nm_pr;num_ident;gatunek;data_p;data_w;pl;rasa;data_r\n";
    const auto r = box.cli({"import-herd", client, (box.dir / "zwierzeta.csv").string(), "--yes"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Plik nie zawiera żadnego wiersza ze zwierzętami"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("innego gospodarstwa"), std::string::npos) << r.err;
}

// The client commands and the farm-year lookup end to end: the real command-line program on a copy
// of the shipped database.

#include "cli_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zentrix;
using namespace zentrix::clitest;

namespace {

std::vector<std::string> addArgs(const std::string& ident, const std::string& name)
{
    return {"client-add", "--ident", ident, "--name", name, "--year", "2025", "--woj", "2", "--pow", "1",
            "--gmina", "1"};
}

// The second column of tab-separated lines.
std::vector<std::string> secondColumn(const std::string& out)
{
    std::vector<std::string> names;
    for (const auto& line : lines(out)) {
        const auto a = line.find('\t');
        const auto b = line.find('\t', a + 1);
        names.push_back(line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
    }
    return names;
}

} // namespace

TEST(CliClients, ASecondClientWithTheSameNumberIsRefusedWithoutYes)
{
    Sandbox box;
    ASSERT_EQ(box.cli(addArgs("123456781", "KOWALSKI JAN")).status, 0);
    auto r = box.cli(addArgs("123456781", "NOWAK ANNA"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Klient o numerze 123456781 już istnieje. Czy na pewno dodać drugiego?\n"
                     "Bez potwierdzenia (--yes) niczego nie zmieniono.\n");
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(box.cli({"clients", "--all"}).out, "1\t123456781\tKOWALSKI JAN\t1\n") << "nothing stored";

    auto args = addArgs("123456781", "NOWAK ANNA");
    args.push_back("--yes");
    r = box.cli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2\n");
    // --yes is only the answer to the question: a new number does not need it.
    EXPECT_EQ(box.cli(addArgs("000000001", "ZIELIŃSKI")).status, 0);
}

TEST(CliClients, TheClientRuleNamesTheMissingFieldsAndTheirOptions)
{
    Sandbox box;
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {addArgs("123456781", "   "), "Wypełnij pole: \"Imię i nazwisko rolnika (Nazwa)\". (--name)\n"},
        {{"client-add", "--ident", "123456781", "--name", "NOWAK", "--year", "2025", "--woj", "2"},
         "Wypełnij pola: \"Powiat\", \"Gmina\". (--pow, --gmina)\n"},
        {{"client-add", "--name", "NOWAK", "--woj", "2", "--pow", "1", "--gmina", "1"},
         "Wypełnij pola: \"Numer identyfikacyjny gospodarstwa\", \"Rok gospodarczy\". (--ident, --year)\n"},
    };
    for (const auto& c : cases) {
        const auto r = box.cli(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(box.cli({"clients", "--all"}).out.empty());

    ASSERT_EQ(box.cli(addArgs(" 123456781 ", "  nowak anna  ")).status, 0);
    EXPECT_EQ(box.cli({"clients"}).out, "1\t123456781\tNOWAK ANNA\t1\n") << "stored trimmed";
}

TEST(CliClients, ListingsAreInPolishOrder)
{
    Sandbox box;
    auto r = box.cli({"address-units"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto woj = secondColumn(r.out);
    const std::vector<std::string> expected = {
        "DOLNOŚLĄSKIE", "KUJAWSKO-POMORSKIE", "LUBELSKIE", "LUBUSKIE", "ŁÓDZKIE", "MAŁOPOLSKIE",
        "MAZOWIECKIE", "OPOLSKIE", "PODKARPACKIE", "PODLASKIE", "POMORSKIE", "ŚLĄSKIE",
        "ŚWIĘTOKRZYSKIE", "WARMIŃSKO-MAZURSKIE", "WIELKOPOLSKIE", "ZACHODNIOPOMORSKIE"};
    EXPECT_EQ(woj, expected);
    r = box.cli({"address-units", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(lines(r.out).size(), 1u);
    r = box.cli({"address-units", "2", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(r.out.empty());

    for (const char* name : {"ŻAK EWA", "ŁUKASZEWICZ JAN", "ZAWADA OLA", "LIS PIOTR"}) {
        auto args = addArgs("123456781", name);
        args.push_back("--yes");
        ASSERT_EQ(box.cli(args).status, 0) << name;
    }
    // The window's order (as added) unless asked by name.
    EXPECT_EQ(secondColumn(box.cli({"clients"}).out).size(), 4u);
    const auto byName = box.cli({"clients", "--by-name"}).out;
    EXPECT_EQ(byName, "4\t123456781\tLIS PIOTR\t1\n2\t123456781\tŁUKASZEWICZ JAN\t1\n"
                      "3\t123456781\tZAWADA OLA\t1\n1\t123456781\tŻAK EWA\t1\n");
}

TEST(CliFarmYear, ACommandForAClientWithoutAYearWritesNothing)
{
    Sandbox box;
    const auto client = box.addClient(0);
    {
        auto db = box.open();
        db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, gl_ob_col_sr, gl_ob_prod_og, "
                "gl_ob_og_v_naw) VALUES (?1, 0, 3, 10, 100, 500)",
                client);
    }
    const std::string id = std::to_string(client);
    const std::string message = "Klient o numerze " + id + " nie ma wybranego roku gospodarczego.\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"generate", id}, {"storage", id, "--answers", "U1=50"}, {"storage-show", id},
          {"natural-list", id}, {"herd-add", id, "3"}}) {
        const auto r = box.cli(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, message) << args[0];
    }
    auto db = box.open();
    for (const char* table : {"t_list_natural", "t_plita_obornika"})
        EXPECT_EQ(*db.scalar<std::int64_t>(std::string("SELECT count(*) FROM ") + table + " WHERE id_info = ?1",
                                           client),
                  0)
            << table;
    EXPECT_EQ(*db.scalar<std::int64_t>("SELECT count(*) FROM t_obrot_stada WHERE id_info = ?1", client), 1);

    const auto r = box.cli({"generate", "999999"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Nie ma klienta o numerze 999999.\n");
}

// Names stored before control characters were refused (or by another program) never drive the
// terminal: the listing and a message quoting the name drop them; typed ones are refused.
TEST(CliClients, ControlCharactersNeverReachTheTerminal)
{
    Sandbox box;
    const auto id = box.addClient(10);
    box.open().exec("UPDATE t_info SET name_firm = ?1 WHERE id = ?2", std::string("KOWAL\x1B]0;x\x07SKI\x1B[2J\x7F\xC2\x9B"
                                                                                  "31mJAN\r"),
                    id);
    const clitest::Run r = box.cli({"clients", "--all"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("KOWAL]0;xSKI[2J31mJAN"), std::string::npos) << r.out;
    for (const char c : r.out + r.err)
        EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') || c == '\x7F')
            << "control character " << int(static_cast<unsigned char>(c));
    EXPECT_EQ(r.out.find("\xC2\x9B"), std::string::npos);

    const clitest::Run typed = box.cli(addArgs("123456781", "NOWAK\x1B[31m"));
    EXPECT_NE(typed.status, 0);
    EXPECT_NE(typed.err.find("zawiera niedozwolony znak sterujący (kod 27)"), std::string::npos) << typed.err;
    EXPECT_EQ(typed.err.find('\x1B'), std::string::npos);
}

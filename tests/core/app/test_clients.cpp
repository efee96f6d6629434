#include "app/clients.h"
#include "store/test_support.h"

#include <gtest/gtest.h>

using namespace zentrix;
using namespace zentrix::testing;

namespace {

class Clients : public ::testing::Test {
protected:
    TempDir dir;
    store::Database db = openShippedCopy(dir);

    // A commune of county 1 in voivodeship 2 of the shipped units.
    app::NewClient valid(const std::string& code, const std::string& name)
    {
        app::NewClient c;
        c.code = code;
        c.name = name;
        c.yearId = *app::yearIdOf(db, 2025);
        c.woj = 2;
        c.pow = 1;
        c.place = app::communes(db, 2, 1).front().id;
        return c;
    }
};

std::vector<std::string> names(const std::vector<app::ClientListRow>& rows)
{
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r.name);
    return out;
}

} // namespace

TEST_F(Clients, AddingChecksTheNumberAndTheSixFieldsAndStoresCapitals)
{
    EXPECT_FALSE(app::anyClient(db));
    const auto id = app::addClient(db, valid("123456781", "kowalski jan żółć"));
    const auto rec = app::loadClient(db, id);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->name, "KOWALSKI JAN ŻÓŁĆ");
    EXPECT_EQ(rec->code, "123456781");
    EXPECT_TRUE(rec->visible);
    EXPECT_EQ(rec->pOs, 0);
    EXPECT_TRUE(app::anyClient(db));

    struct Bad { std::string what; app::NewClient c; std::string message; };
    auto noYear = valid("000000001", "A");
    noYear.yearId = 0;
    auto wrongCounty = valid("000000001", "A");
    wrongCounty.pow = 99;
    auto foreignCommune = valid("000000001", "A");
    foreignCommune.place = app::communes(db, 2, 2).front().id;
    const std::vector<Bad> bad = {
        {"check digit", valid("123456789", "A"), app::texts::kInvalidIdent},
        {"length", valid("12345678", "A"), app::texts::kInvalidIdent},
        {"too long for the field", valid("PL123456781", "A"), app::texts::kInvalidIdent},
        {"no year", noYear, app::texts::kMissingFields},
        {"county of another voivodeship", wrongCounty, "Wybrany powiat nie należy do wybranego województwa."},
        {"commune of another county", foreignCommune, "Wybrana gmina nie należy do wybranego powiatu."},
    };
    for (const auto& b : bad) {
        try {
            app::addClient(db, b.c);
            ADD_FAILURE() << b.what << " was stored";
        } catch (const app::UserError& e) {
            EXPECT_EQ(e.what(), b.message) << b.what;
        }
    }
    EXPECT_EQ(app::listClients(db, app::ClientFilter::all()).size(), 1u) << "nothing stored on refusal";
}

TEST_F(Clients, HiddenClientsLeaveTheListButSearchFindsThem)
{
    const auto kow = app::addClient(db, valid("123456781", "KOWALSKI JAN"));
    app::addClient(db, valid("000000001", "NOWAK ANNA"));
    const auto kowal = app::addClient(db, valid("DE1234567", "KOWALCZYK PIOTR"));
    app::hideClient(db, kowal);

    EXPECT_EQ(names(app::listClients(db, app::ClientFilter::visible())),
              (std::vector<std::string>{"KOWALSKI JAN", "NOWAK ANNA"}));
    EXPECT_EQ(names(app::listClients(db, app::ClientFilter::search("KOW"))),
              (std::vector<std::string>{"KOWALSKI JAN", "KOWALCZYK PIOTR"}));
    EXPECT_TRUE(app::listClients(db, app::ClientFilter::search("kow")).empty()) << "letters compared as they are";
    EXPECT_EQ(names(app::listClients(db, app::ClientFilter::search("0000"))), (std::vector<std::string>{"NOWAK ANNA"}));
    // Search text is a literal: wildcards and quotes match only themselves.
    for (const char* literal : {"%", "_", "' OR 1=1 --"})
        EXPECT_TRUE(app::listClients(db, app::ClientFilter::search(literal)).empty()) << literal;
    EXPECT_EQ(app::listClients(db, app::ClientFilter::search("")).size(), 3u);
    EXPECT_EQ(app::listClients(db, app::ClientFilter::all()).size(), 3u);

    app::restoreClient(db, kowal);
    EXPECT_EQ(app::listClients(db, app::ClientFilter::visible()).size(), 3u);
    EXPECT_TRUE(app::loadClient(db, kow)->visible);
}

TEST_F(Clients, SavingTheFarmRecordKeepsTheNumberAndWarnsWhenItIsShort)
{
    const auto id = app::addClient(db, valid("DE12345", "KOWALSKI JAN"));
    auto rec = *app::loadClient(db, id);
    rec.code = "999999999"; // not editable: never written
    rec.name = "kowalski jan";
    rec.phone = "+48-601-234-567";
    rec.obMix = true;
    rec.yearId = *app::yearIdOf(db, 2024);
    const auto warning = app::saveClient(db, rec);
    ASSERT_TRUE(warning.has_value());
    EXPECT_EQ(*warning, app::texts::kShortIdent);
    const auto stored = *app::loadClient(db, id);
    EXPECT_EQ(stored.code, "DE12345");
    EXPECT_EQ(stored.name, "KOWALSKI JAN");
    EXPECT_EQ(stored.phone, "+48-601-234-567");
    EXPECT_TRUE(stored.obMix);
    EXPECT_EQ(stored.yearId, *app::yearIdOf(db, 2024));

    auto full = *app::loadClient(db, app::addClient(db, valid("123456781", "B")));
    EXPECT_FALSE(app::saveClient(db, full).has_value());
}

TEST(ClientRecord, AddressCascade)
{
    app::ClientRecord r;
    r.woj = 2;
    r.pow = 1;
    r.place = 5;
    r.setPow(1);
    EXPECT_EQ(r.place, 5) << "the same county keeps the commune";
    r.setPow(3);
    EXPECT_EQ(r.place, 0);
    r.place = 7;
    r.setWoj(4);
    EXPECT_EQ(r.pow, 0);
    EXPECT_EQ(r.place, 0);
}

TEST(ClientHeader, LineAndCapitals)
{
    EXPECT_EQ(app::headerLine("2025", "123456781", "KOWALSKI JAN"), "Rok gospodarczy: 2025  (123456781) KOWALSKI JAN");
    EXPECT_EQ(app::toUpperPolish("zażółć gęślą jaźń"), "ZAŻÓŁĆ GĘŚLĄ JAŹŃ");
}

#include "app/clients.h"
#include "store/test_support.h"

#include "util/polish_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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
        {"no year", noYear, "Wypełnij pole: \"Rok gospodarczy\"."},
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

TEST_F(Clients, TheAddDialogAndTheFarmTabFollowOneRule)
{
    // Each case empties fields of a complete client; adding it and saving it over a stored
    // client are both refused with the same message, and nothing changes.
    struct Case {
        const char* what;
        std::function<void(app::ClientFieldValues&)> empty;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"name of spaces only", [](auto& v) { v.name = "   "; },
         "Wypełnij pole: \"Imię i nazwisko rolnika (Nazwa)\"."},
        {"empty name", [](auto& v) { v.name.clear(); }, "Wypełnij pole: \"Imię i nazwisko rolnika (Nazwa)\"."},
        {"no county", [](auto& v) { v.pow = 0; v.place = 0; },
         "Wypełnij pola: \"Powiat\", \"Gmina\"."},
        {"no commune", [](auto& v) { v.place = 0; }, "Wypełnij pole: \"Gmina\"."},
        {"no voivodeship", [](auto& v) { v.woj = 0; v.pow = 0; v.place = 0; },
         "Wypełnij pola: \"Województwo\", \"Powiat\", \"Gmina\"."},
        {"name and commune", [](auto& v) { v.name = " \t"; v.place = 0; },
         "Wypełnij pola: \"Imię i nazwisko rolnika (Nazwa)\", \"Gmina\"."},
    };
    const auto storedId = app::addClient(db, valid("123456781", "KOWALSKI JAN"));
    const auto stored = *app::loadClient(db, storedId);
    for (const auto& c : cases) {
        app::NewClient added = valid("000000001", "NOWAK ANNA");
        app::ClientFieldValues v = added;
        c.empty(v);
        added.name = v.name;
        added.woj = v.woj;
        added.pow = v.pow;
        added.place = v.place;
        EXPECT_FALSE(added.complete()) << c.what << ": \"Dodaj\" stays disabled";
        try {
            app::addClient(db, added);
            ADD_FAILURE() << c.what << ": added";
        } catch (const app::UserError& e) {
            EXPECT_EQ(e.what(), c.message) << c.what << " (add)";
        }

        app::ClientRecord edited = stored;
        edited.name = v.name;
        edited.woj = v.woj;
        edited.pow = v.pow;
        edited.place = v.place;
        try {
            app::saveClient(db, edited);
            ADD_FAILURE() << c.what << ": saved";
        } catch (const app::UserError& e) {
            EXPECT_EQ(e.what(), c.message) << c.what << " (farm tab)";
        }
    }
    EXPECT_EQ(app::listClients(db, app::ClientFilter::all()).size(), 1u);
    EXPECT_EQ(*app::loadClient(db, storedId), stored) << "the refused saves changed nothing";

    // The number is typed only when adding: the farm tab does not ask for it.
    app::NewClient noNumber = valid("  ", "NOWAK ANNA");
    EXPECT_EQ(app::missingFieldsMessage(app::missingClientFields(noNumber, true)),
              std::optional<std::string>("Wypełnij pole: \"Numer identyfikacyjny gospodarstwa\"."));
    EXPECT_TRUE(app::missingClientFields(noNumber, false).empty());
}

TEST_F(Clients, NamesAreStoredTrimmed)
{
    const auto id = app::addClient(db, valid(" 123456781 ", "  kowalski jan \t"));
    auto rec = *app::loadClient(db, id);
    EXPECT_EQ(rec.name, "KOWALSKI JAN");
    EXPECT_EQ(rec.code, "123456781");
    rec.name = " nowak  anna   ";
    app::saveClient(db, rec);
    EXPECT_EQ(app::loadClient(db, id)->name, "NOWAK  ANNA") << "inner spaces are the user's";
}

TEST_F(Clients, ASecondClientWithTheSameNumberNeedsAYes)
{
    const auto first = app::addClient(db, valid("DE1234567", "KOWALSKI JAN"));
    app::hideClient(db, first); // a hidden client still holds its number
    for (const char* typed : {"DE1234567", "de1234567", " DE1234567 "}) {
        EXPECT_TRUE(app::clientNumberExists(db, typed)) << typed;
        try {
            app::addClient(db, valid(typed, "NOWAK ANNA"));
            ADD_FAILURE() << typed << ": stored without the question";
        } catch (const app::DuplicateNumberError& e) {
            EXPECT_STREQ(e.what(), "Klient o numerze DE1234567 już istnieje. Czy na pewno dodać drugiego?");
            EXPECT_EQ(e.code(), "DE1234567");
        }
    }
    EXPECT_EQ(app::listClients(db, app::ClientFilter::all()).size(), 1u);
    const auto second = app::addClient(db, valid("DE1234567", "NOWAK ANNA"), app::SameNumber::Accept);
    EXPECT_NE(second, first);
    EXPECT_EQ(app::loadClient(db, second)->code, "DE1234567");
    EXPECT_FALSE(app::clientNumberExists(db, "DE1234568"));
    // A new number needs no answer.
    EXPECT_NO_THROW(app::addClient(db, valid("000000001", "ZIELIŃSKI")));
}

TEST_F(Clients, AddressListsAreInPolishOrder)
{
    auto namesOf = [](const std::vector<app::Choice>& list) {
        std::vector<std::string> out;
        for (const auto& c : list)
            out.push_back(c.text);
        return out;
    };
    auto polishSorted = [](const std::vector<std::string>& v) {
        return std::is_sorted(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
            return zentrix::util::polishLess(a, b);
        });
    };
    const auto woj = namesOf(app::voivodeships(db));
    ASSERT_EQ(woj.size(), 16u);
    EXPECT_TRUE(polishSorted(woj));
    const auto at = [&](const char* name) { return std::find(woj.begin(), woj.end(), name) - woj.begin(); };
    EXPECT_EQ(at("ŁÓDZKIE"), at("LUBUSKIE") + 1);
    EXPECT_EQ(at("MAŁOPOLSKIE"), at("ŁÓDZKIE") + 1);
    EXPECT_EQ(at("MAZOWIECKIE"), at("MAŁOPOLSKIE") + 1);
    EXPECT_EQ(at("ŚLĄSKIE"), at("POMORSKIE") + 1);
    for (const auto& w : app::voivodeships(db)) {
        const auto counties = app::counties(db, w.id);
        EXPECT_TRUE(polishSorted(namesOf(counties))) << w.text;
        for (const auto& p : counties)
            EXPECT_TRUE(polishSorted(namesOf(app::communes(db, w.id, p.id)))) << w.text << " / " << p.text;
    }
}

TEST_F(Clients, TheListByNameIsInPolishOrder)
{
    app::addClient(db, valid("123456781", "ŻAK EWA"));
    app::addClient(db, valid("000000001", "ŁUKASZEWICZ JAN"));
    app::addClient(db, valid("DE1234567", "ZAWADA OLA"));
    app::addClient(db, valid("DE1234568", "LIS PIOTR"));
    auto rows = app::listClients(db, app::ClientFilter::visible());
    EXPECT_EQ(names(rows), (std::vector<std::string>{"ŻAK EWA", "ŁUKASZEWICZ JAN", "ZAWADA OLA", "LIS PIOTR"}))
        << "the window's order: as added";
    app::sortByName(rows);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"LIS PIOTR", "ŁUKASZEWICZ JAN", "ZAWADA OLA", "ŻAK EWA"}));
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
    EXPECT_EQ(app::headerYearAndNumber("2025", "123456781"), "Rok gospodarczy: 2025  (123456781)");
    EXPECT_EQ(app::toUpperPolish("zażółć gęślą jaźń"), "ZAŻÓŁĆ GĘŚLĄ JAŹŃ");
}

// A unit out of use (a full TERC list no longer holds it) is offered only to the client that
// already has it, and a new client cannot be given it.
TEST_F(Clients, UnitsOutOfUseAreOfferedOnlyToTheClientThatHasThem)
{
    const auto communes = app::communes(db, 2, 1);
    ASSERT_GE(communes.size(), 2u);
    const auto retired = communes.front().id;
    auto c = valid("123456781", "A");
    c.place = retired;
    const auto id = app::addClient(db, c);
    db.exec("UPDATE t_Gmina SET out_of_use = 1 WHERE id = ?1", retired);
    db.exec("UPDATE t_Pow SET out_of_use = 1 WHERE code_woj = 2 AND code_pow = 2");

    auto ids = [](const std::vector<app::Choice>& list) {
        std::vector<std::int64_t> out;
        for (const auto& x : list)
            out.push_back(x.id);
        return out;
    };
    auto has = [&](const std::vector<app::Choice>& list, std::int64_t v) {
        const auto all = ids(list);
        return std::find(all.begin(), all.end(), v) != all.end();
    };
    EXPECT_FALSE(has(app::communes(db, 2, 1), retired));
    EXPECT_EQ(app::communes(db, 2, 1).size(), communes.size() - 1);
    EXPECT_TRUE(has(app::communes(db, 2, 1, retired), retired)); // the client's own stays shown
    EXPECT_FALSE(has(app::counties(db, 2), 2));
    EXPECT_TRUE(has(app::counties(db, 2, 2), 2));

    // The client keeps it and saves its record unchanged.
    auto rec = *app::loadClient(db, id);
    EXPECT_EQ(rec.place, retired);
    EXPECT_NO_THROW(app::saveClient(db, rec));

    auto again = valid("000000001", "B");
    again.place = retired;
    try {
        app::addClient(db, again);
        ADD_FAILURE() << "a new client got a commune out of use";
    } catch (const app::UserError& e) {
        EXPECT_EQ(std::string(e.what()), "Wybrana gmina nie należy do wybranego powiatu.");
    }
}

// Typed names with control characters are refused (an escape sequence in a client's name
// would run in the terminal that lists it); a tab becomes a space.
TEST_F(Clients, ControlCharactersInTypedTextAreRefused)
{
    struct Case {
        std::string name;
        const char* message;
    };
    const Case cases[] = {
        {"KOWAL\x1B]0;x\x07", "Pole \"Imię i nazwisko rolnika (Nazwa)\" zawiera niedozwolony znak sterujący (kod 27)."},
        {std::string("A\0B", 3), "Pole \"Imię i nazwisko rolnika (Nazwa)\" zawiera niedozwolony znak sterujący (kod 0)."},
        {"A\x7F", "Pole \"Imię i nazwisko rolnika (Nazwa)\" zawiera niedozwolony znak sterujący (kod 127)."},
        {"A\nB", "Pole \"Imię i nazwisko rolnika (Nazwa)\" zawiera niedozwolony znak sterujący (kod 10)."},
    };
    for (const auto& c : cases) {
        try {
            app::addClient(db, valid("123456781", c.name));
            ADD_FAILURE() << "added: " << c.name;
        } catch (const app::UserError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_FALSE(app::anyClient(db));

    const auto id = app::addClient(db, valid("123456781", "JAN\tKOWALSKI"));
    EXPECT_EQ(app::loadClient(db, id)->name, "JAN KOWALSKI");
    auto rec = *app::loadClient(db, id);
    rec.address = "ul. Polna 1\x1B[31m";
    EXPECT_THROW(app::saveClient(db, rec), app::UserError);
    EXPECT_EQ(app::loadClient(db, id)->address, "");
}

#include "herd/herd_import.h"
#include "herd/herd_type.h"
#include "util/text_encoding.h"

#include "test_herd_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

using namespace zentrix;
using namespace zentrix::herd;
using zentrix::testing::HerdDb;

namespace {

constexpr std::int64_t kYear2025 = 11; // t_year.id of 2025: the July period runs 2023-07-01 … 2024-06-30
const char* kHeader = "num_dz;nm_pr;num_ident;gatunek;data_p;data_w;pl;rasa;data_r";

std::string animal(const std::string& ident, const std::string& species, const std::string& in,
                   const std::string& out, const std::string& sex, const std::string& breed, const std::string& born,
                   const std::string& keeper = "123456789")
{
    return "1;" + keeper + ";" + ident + ";" + species + ";" + in + ";" + out + ";" + sex + ";" + breed + ";" + born;
}

void writeFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string fileOf(const std::vector<std::string>& lines, const char* eol = "\r\n")
{
    std::string out = std::string(kHeader) + eol;
    for (const auto& l : lines)
        out += l + eol;
    return out;
}

app::Period july2025()
{
    return {{2023, 7, 1}, {2024, 6, 30}};
}

// Work rows written compactly: class, then the eight counts in the table's order.
WorkRow row(const std::string& ident, int cls, int pocz, int przek, int zakup, int razem, int rprzek, int sprzed,
            int rrazem, int kon)
{
    return {ident, cls, pocz, przek, zakup, razem, rprzek, sprzed, rrazem, kon};
}

const ClassSummaryRow* summaryOf(const std::vector<ClassSummaryRow>& s, int cls)
{
    for (const auto& r : s)
        if (r.classId == cls)
            return &r;
    return nullptr;
}

} // namespace

// The animals of the documented cases and the class rows each one gives.
TEST(HerdImportClassify, EachAnimalGivesItsClassRows)
{
    struct Case {
        const char* name;
        AnimalLine line;
        std::vector<WorkRow> rows;
    };
    auto a = [](const char* id, const char* species, const char* in, const char* out, const char* sex,
                const char* breed, const char* born) {
        return AnimalLine{2, "1", "123456789", id, species, in, out, sex, breed, born};
    };
    const Case cases[] = {
        {"dairy heifer born 100 days before the start, there through the period",
         a("H", "bydło", "2023-03-23", "", "XX", "HO", "2023-03-23"),
         {row("H", 10, 1, 0, 0, 0, 1, 0, 1, 0), row("H", 7, 0, 1, 0, 1, 1, 0, 1, 0),
          row("H", 6, 0, 1, 0, 1, 0, 0, 0, 1)}},
        {"beef bull calf bought 30 days after the start at 20 days, sold 100 days later",
         a("B", "bydło", "2023-07-31", "2023-11-08", "XY", "LM", "2023-07-11"),
         {row("B", 112, 0, 0, 1, 1, 0, 1, 1, 0)}},
        {"dairy calf born 5 days after the start, registered 3 days later",
         a("C", "bydło", "2023-07-09", "", "XX", "HO", "2023-07-06"),
         {row("C", 10, 0, 0, 1, 1, 1, 0, 1, 0), row("C", 7, 0, 1, 0, 1, 0, 0, 0, 1)}},
        // Came in on the start and left after the end: it stays E − S = 365 days (2024 is a leap
        // year), so a calf born that day passes the 364-day bound of class 7.
        {"came in on the start, left after the end",
         a("S", "bydło", "2023-07-01", "2024-08-01", "XX", "HO", "2023-07-01"),
         {row("S", 10, 0, 0, 1, 1, 1, 0, 1, 0), row("S", 7, 0, 1, 0, 1, 1, 0, 1, 0),
          row("S", 6, 0, 1, 0, 1, 0, 0, 0, 1)}},
        {"dairy bull over 547 days at the start is in class 1", a("D", "bydło", "2020-01-01", "", "XY", "ZR", "2019-05-01"),
         {row("D", 1, 1, 0, 0, 0, 0, 0, 0, 1)}},
        {"beef cow over 809 days, sold in the period", a("K", "BYDŁO", "2019-01-01", "2024-01-10", "XX", "CH", "2018-02-01"),
         {row("K", 104, 1, 0, 0, 0, 0, 1, 1, 0)}},
        {"beef heifer from 547 to 809 days", a("J", "bydło", "2022-12-01", "", "XX", "LM", "2022-01-01"),
         {row("J", 108, 1, 0, 0, 0, 1, 0, 1, 0), row("J", 107, 0, 1, 0, 1, 1, 0, 1, 0),
          row("J", 104, 0, 1, 0, 1, 0, 0, 0, 1)}},
        {"the program's own date form is read too", a("P", "bydło", "01.12.2022", "", "XX", "LM", "01.01.2022"),
         {row("P", 108, 1, 0, 0, 0, 1, 0, 1, 0), row("P", 107, 0, 1, 0, 1, 1, 0, 1, 0),
          row("P", 104, 0, 1, 0, 1, 0, 0, 0, 1)}},
        {"another species is ignored", a("O", "owce", "2023-01-01", "", "XX", "HO", "2022-01-01"), {}},
        {"an empty sex is ignored", a("E", "bydło", "2023-01-01", "", "", "HO", "2022-01-01"), {}},
        {"left before the start is ignored", a("L", "bydło", "2022-01-01", "2023-05-01", "XX", "HO", "2021-01-01"), {}},
        {"came in after the end is ignored", a("A", "bydło", "2024-07-01", "", "XX", "HO", "2024-01-01"), {}},
        {"born after it came in is ignored", a("F", "bydło", "2023-08-01", "", "XX", "HO", "2023-09-01"), {}},
        {"a calf of unknown sex stays a calf", a("U", "bydło", "2024-03-01", "", "X", "HO", "2024-02-25"),
         {row("U", 10, 0, 0, 1, 1, 0, 0, 0, 1)}},
    };
    for (const auto& c : cases) {
        const auto result = classifyAnimals({c.line}, july2025());
        EXPECT_EQ(result.rows, c.rows) << c.name;
        EXPECT_TRUE(result.problems.empty()) << c.name;
        EXPECT_TRUE(result.leftOut.empty()) << c.name;
    }
}

TEST(HerdImportClassify, UnknownSexOver182DaysIsLeftOutByLineAndBadDatesNameTheirLine)
{
    const std::vector<AnimalLine> lines = {
        {4, "1", "123456789", "PL1", "bydło", "2023-01-01", "", "K", "HO", "2022-01-01"},
        {5, "1", "123456789", "PL2", "bydło", "2023-13-01", "", "XX", "HO", "2022-01-01"},
        {6, "1", "123456789", "PL3", "bydło", "2023-01-01", "wczoraj", "XX", "HO", ""},
        {7, "1", "123456789", "PL4", "owce", "zła data", "", "XX", "HO", ""},
    };
    const auto r = classifyAnimals(lines, july2025());
    ASSERT_EQ(r.leftOut.size(), 1u);
    EXPECT_EQ(r.leftOut[0].line, 4);
    EXPECT_NE(r.leftOut[0].text.find("PL1"), std::string::npos) << r.leftOut[0].text;
    ASSERT_EQ(r.problems.size(), 2u); // the other species' line plays no part
    EXPECT_EQ(r.problems[0].line, 5);
    EXPECT_NE(r.problems[0].text.find("data przybycia \"2023-13-01\" nie jest datą"), std::string::npos);
    EXPECT_EQ(r.problems[1].line, 6);
    EXPECT_NE(r.problems[1].text.find("data wyjścia \"wczoraj\""), std::string::npos) << r.problems[1].text;
    EXPECT_NE(r.problems[1].text.find("data urodzenia"), std::string::npos) << r.problems[1].text;
    EXPECT_TRUE(r.rows.empty());
}

TEST(HerdImportSummary, SumsBirthsPurchasesAndTheThreeFormulas)
{
    const std::map<int, ClassInfo> classes = {
        {3, {"Bydło mleczne", "Krowy mleczne", 1.0, 12.0}},
        {10, {"Bydło mleczne", "Cielęta do 6 miesięcy", 0.15, 6.0}},
        {8, {"Bydło mleczne", "Byczki od 12 do 18 miesięcy", std::nullopt, 6.0}},
        {1, {"Bydło mleczne", "Buhaje powyżej 18 miesięcy", 1.4, std::nullopt}},
    };
    std::vector<WorkRow> rows;
    // Class 3 (12 months): 4 at the start, 6 at the end.
    for (int i = 0; i < 4; ++i)
        rows.push_back(row("c" + std::to_string(i), 3, 1, 0, 0, 0, 0, 0, 0, 1));
    rows.push_back(row("c4", 3, 0, 1, 0, 1, 0, 0, 0, 1));
    rows.push_back(row("c5", 3, 0, 0, 1, 1, 0, 0, 0, 1));
    // Class 10 (6 months, 0.15): a birth and a purchase that both move on.
    rows.push_back(row("born", 10, 0, 0, 1, 1, 1, 0, 1, 0));
    rows.push_back(row("bought", 10, 0, 0, 1, 1, 1, 0, 1, 0));
    rows.push_back(row("x", 8, 1, 0, 0, 0, 0, 0, 0, 1));
    rows.push_back(row("y", 1, 1, 0, 0, 0, 0, 0, 0, 1));
    const std::map<std::string, BirthDates> births = {
        {"born", {{2023, 7, 6}, {2023, 7, 16}}},   // registered 10 days after birth: a birth
        {"bought", {{2023, 7, 6}, {2023, 7, 17}}}, // 11 days: a purchase
        {"c5", {{2023, 7, 6}, {2023, 7, 7}}},      // not a calf class
    };
    const auto s = summarize(rows, births, july2025(), [&](int id) { return classes.at(id); });
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].classId, 1); // ascending order of the class
    EXPECT_EQ(s[3].classId, 10);

    const auto* cows = summaryOf(s, 3);
    ASSERT_NE(cows, nullptr);
    EXPECT_EQ(cows->stanNaPocz, 4);
    EXPECT_EQ(cows->stanNaKon, 6);
    EXPECT_EQ(cows->prZPrzek, 1);
    EXPECT_EQ(cows->prZZakup, 1);
    EXPECT_EQ(cows->prZUr, 0);
    EXPECT_EQ(cows->stanSr, 5.0);
    EXPECT_EQ(cows->przelotow, 5.0);
    EXPECT_EQ(cows->djp, 5.0);

    const auto* calves = summaryOf(s, 10);
    ASSERT_NE(calves, nullptr);
    EXPECT_EQ(calves->prZUr, 1);
    EXPECT_EQ(calves->prZZakup, 1);
    EXPECT_EQ(calves->rozRazem, 2);
    EXPECT_EQ(calves->przelotow, 2.0);  // 2 + (0 − 0) / 2
    EXPECT_EQ(calves->stanSr, 1.0);     // 2 × 6 / 12
    EXPECT_EQ(calves->djp, 0.15);       // 1 × 0.15 + 0.0001, one rounding

    // A class without its factor or its months: the figures that need them stay empty.
    const auto* bulls12 = summaryOf(s, 8);
    EXPECT_EQ(bulls12->stanSr, 0.0); // (0 + (1 − 1) / 2) × 6 / 12
    EXPECT_EQ(bulls12->przelotow, 0.0);
    EXPECT_FALSE(bulls12->djp.has_value());
    const auto* bulls = summaryOf(s, 1);
    EXPECT_FALSE(bulls->stanSr.has_value());
    EXPECT_FALSE(bulls->przelotow.has_value());
    EXPECT_FALSE(bulls->djp.has_value());
}

TEST(HerdImportSummary, TheLivestockUnitsAreNudgedOnce)
{
    // 1 head leaving in a 6-month class of factor 0.15: 0.5 × 0.15 = 0.075, held as 0.07499…;
    // the nudge of 0.0001 inside the one rounding makes it 0.08.
    const auto s = summarize({row("a", 10, 0, 0, 1, 1, 0, 1, 1, 0)}, {}, july2025(),
                             [](int) { return ClassInfo{"g", "n", 0.15, 6.0}; });
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].stanSr, 0.5);
    EXPECT_EQ(s[0].djp, 0.08);
}

TEST(HerdImportMoves, TwinsAndCommands)
{
    for (auto [a, b] : std::vector<std::pair<int, int>>{{1, 103}, {3, 104}, {5, 107}, {6, 108}, {7, 109}, {8, 110},
                                                        {9, 111}, {10, 112}}) {
        EXPECT_EQ(twinClass(a), b);
        EXPECT_EQ(twinClass(b), a);
    }
    EXPECT_FALSE(twinClass(2).has_value());
    EXPECT_EQ(classMove(10)->command, kToBeefCommand);
    EXPECT_EQ(classMove(10)->question, kToBeefQuestion);
    EXPECT_EQ(classMove(112)->command, kToDairyCommand);
    EXPECT_EQ(classMove(112)->target, 10);
    EXPECT_FALSE(classMove(20).has_value());
}

TEST(HerdImportPeriod, JulyAndMarchStartsWithLeapYears)
{
    HerdDb h;
    const auto fy = h.addClient(kYear2025);
    struct Case { std::int64_t yearId; int pOs; util::Date from, to; };
    const Case cases[] = {
        {11, 0, {2023, 7, 1}, {2024, 6, 30}},
        {11, 1, {2023, 3, 1}, {2024, 2, 29}},
        {12, 1, {2024, 3, 1}, {2025, 2, 28}},
    };
    for (const auto& c : cases) {
        const auto p = importPeriod(h.db, {fy.clientId, c.yearId}, c.pOs);
        EXPECT_EQ(p.from, c.from);
        EXPECT_EQ(p.to, c.to);
    }
    // With the March start, an animal that came in on 2024-03-01 is after the end and is ignored.
    const AnimalLine late{2, "1", "123456789", "M", "bydło", "2024-03-01", "", "XX", "HO", "2024-02-01"};
    EXPECT_TRUE(classifyAnimals({late}, importPeriod(h.db, fy, 1)).rows.empty());
    EXPECT_FALSE(classifyAnimals({late}, importPeriod(h.db, fy, 0)).rows.empty());
}

struct HerdImportDb : ::testing::Test {
    HerdDb h;
    app::FarmYear fy = h.addClient(kYear2025);
    std::filesystem::path file = h.dir / "zwierzeta.csv";

    std::int64_t count(const char* table)
    {
        return h.db.scalar<std::int64_t>(std::string("SELECT count(*) FROM ") + table).value_or(-1);
    }
};

TEST_F(HerdImportDb, LoadMoveAndImportReplaceTheHerdRows)
{
    writeFile(file, "\xEF\xBB\xBF" + fileOf({
                        animal("PL1", "bydło", "2023-03-23", "", "XX", "HO", "2023-03-23"),
                        animal("PL2", "bydło", "2023-07-31", "2023-11-08", "XY", "LM", "2023-07-11"),
                        animal("PL3", "bydło", "2023-07-09", "", "XX", "HO", "2023-07-06"),
                        animal("PL4", "owce", "2023-07-09", "", "XX", "HO", "2023-07-06"),
                    }, "\n"));
    const auto loaded = loadHerdFile(h.db, fy, file, 0);
    EXPECT_FALSE(loaded.otherFarm);
    EXPECT_EQ(loaded.keeper, "123456789");
    EXPECT_EQ(loaded.linesRead, 4);
    EXPECT_EQ(loaded.animals, 3);
    EXPECT_EQ(count("List_os_3"), 4);
    EXPECT_EQ(count("t_obrot_stada_2"), 6);
    std::vector<int> classes;
    for (const auto& s : loaded.summary)
        classes.push_back(s.classId);
    EXPECT_EQ(classes, (std::vector<int>{6, 7, 10, 112}));
    const auto* calves = summaryOf(loaded.summary, 10);
    EXPECT_EQ(calves->prZUr, 1);    // PL3, registered 3 days after its birth
    EXPECT_EQ(calves->prZZakup, 0);
    EXPECT_EQ(calves->stanNaPocz, 1);
    EXPECT_EQ(summaryOf(loaded.summary, 112)->prZZakup, 1); // PL2, 20 days after birth: bought
    EXPECT_EQ(calves->group, "Bydło mleczne");
    EXPECT_EQ(calves->name, "Cielęta do 6 miesięcy");

    // Moving class 10 to beef merges its rows with class 112.
    EXPECT_EQ(moveClass(h.db, fy, 10), 2);
    const auto moved = classSummary(h.db, fy, 0);
    EXPECT_EQ(summaryOf(moved, 10), nullptr);
    const auto* beefCalves = summaryOf(moved, 112);
    ASSERT_NE(beefCalves, nullptr);
    EXPECT_EQ(beefCalves->stanNaPocz, 1);
    EXPECT_EQ(beefCalves->prZUr, 1);
    EXPECT_EQ(beefCalves->prZZakup, 1);
    EXPECT_EQ(beefCalves->rozRazem, 3);
    EXPECT_THROW(moveClass(h.db, fy, 2), HerdImportError);

    // The farm has a herd row already: the import asks first and changes nothing until Yes.
    h.db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, stan_na_pocz) VALUES (?1, ?2, 3, 7)",
              fy.clientId, fy.yearId);
    EXPECT_EQ(importHerd(h.db, fy, 1, false).outcome, ImportOutcome::NeedsConfirmation);
    EXPECT_EQ(h.herdRowCount(), 1);
    EXPECT_EQ(h.db.scalar<int>("SELECT p_os FROM t_info WHERE id = ?1", fy.clientId), 0);

    const auto imported = importHerd(h.db, fy, 0, true);
    EXPECT_EQ(imported.outcome, ImportOutcome::Imported);
    EXPECT_EQ(imported.rows, 3);
    EXPECT_TRUE(imported.storageSizingOutOfDate);
    EXPECT_EQ(h.herdRowCount(), 3);
    auto st = h.db.prepare("SELECT stan_na_pocz, pr_z_ur, pr_z_zakup, pr_razem, roz_sprzed, roz_przek, roz_razem, "
                           "stan_na_kon, Il_mies_grup, przelotow, stan_sr, col_DJP, roz_pad, gl_ob_col_sr "
                           "FROM t_obrot_stada WHERE id_info = ?1 AND id_type_animal = 112");
    st.bind(1, fy.clientId);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.getInt(0), 1);
    EXPECT_EQ(st.getInt(1), 1);
    EXPECT_EQ(st.getInt(2), 1);
    EXPECT_EQ(st.getInt(3), 2);
    EXPECT_EQ(st.getInt(4), 1);
    EXPECT_EQ(st.getInt(5), 2);
    EXPECT_EQ(st.getInt(6), 3);
    EXPECT_EQ(st.getInt(7), 0);
    EXPECT_EQ(st.getDouble(8), 6.0);
    EXPECT_EQ(st.getDouble(9), 2.5);  // 3 + (0 − 1) / 2
    EXPECT_EQ(st.getDouble(10), 1.25);
    EXPECT_EQ(st.getDouble(11), 0.19); // 1.25 × 0.15 + 0.0001 = 0.1876
    EXPECT_TRUE(st.isNull(12));
    EXPECT_TRUE(st.isNull(13));
}

TEST_F(HerdImportDb, EveryCattleRowIsReplacedAndTheOtherAnimalsStay)
{
    // Every class the import can produce is a cattle type of the catalogue.
    const auto& classes = importedClasses();
    EXPECT_EQ(classes, (std::vector<int>{1, 3, 5, 6, 7, 8, 9, 10, 103, 104, 107, 108, 109, 110, 111, 112}));
    for (const int cls : classes)
        EXPECT_EQ(h.db.scalar<std::int64_t>("SELECT count(*) FROM t_type_animal WHERE id = ?1 AND id_group_animal IN "
                                            "(?2, ?3)",
                                            cls, kCattleGroups[0], kCattleGroups[1]),
                  1)
            << cls;

    writeFile(file, fileOf({animal("PL1", "bydło", "2023-03-23", "", "XX", "HO", "2023-03-23")}));
    loadHerdFile(h.db, fy, file, 0);
    // Typed by hand: dairy cows of the class the import produces (3) and by yield level, which it
    // never produces (2 and 4), beef cows (104), fatteners (19), ewes (20) and laying hens (39);
    // another farm-year's cattle row.
    for (const auto& [type, stock] : {std::pair{4, 5}, std::pair{3, 7}, std::pair{2, 3}, std::pair{104, 2},
                                      std::pair{19, 40}, std::pair{20, 12}, std::pair{39, 900}})
        h.db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, stan_na_pocz) VALUES (?1, ?2, ?3, ?4)",
                  fy.clientId, fy.yearId, type, stock);
    const auto other = h.addClient(kYear2025);
    h.db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, stan_na_pocz) VALUES (?1, ?2, 3, 9)",
              other.clientId, other.yearId);

    const std::vector<ReplacedRow> cattle = {{2, "Krowy mleczne – niższa wydajność mleczna"},
                                             {3, "Krowy mleczne"},
                                             {4, "Krowy mleczne – wysoka wydajność mleczna"},
                                             {104, "Krowy mamki"}};
    EXPECT_EQ(cattleRowsToReplace(h.db, fy), cattle);
    const auto asked = importHerd(h.db, fy, 0, false);
    EXPECT_EQ(asked.outcome, ImportOutcome::NeedsConfirmation);
    EXPECT_EQ(asked.replaced, 4);
    EXPECT_EQ(asked.replacedRows, cattle);
    EXPECT_EQ(replaceHerdQuestion(asked.replacedRows),
              "Baza danych zawiera już dane o bydle (wierszy obrotu stada: 4):\n"
              "    Krowy mleczne – niższa wydajność mleczna\n"
              "    Krowy mleczne\n"
              "    Krowy mleczne – wysoka wydajność mleczna\n"
              "    Krowy mamki\n"
              "Podczas ładowania nowych danych z pliku te wiersze zostaną zastąpione; wiersze innych zwierząt "
              "pozostaną bez zmian. Czy na pewno chcesz załadować informacje z pliku?");

    const auto imported = importHerd(h.db, fy, 0, true);
    EXPECT_EQ(imported.replaced, 4);
    auto st = h.db.prepare("SELECT id_type_animal, stan_na_pocz FROM t_obrot_stada WHERE id_info = ?1 AND "
                           "id_year = ?2 AND id_type_animal IN (2, 3, 4, 104, 19, 20, 39) ORDER BY id_type_animal");
    st.bindAll(fy.clientId, fy.yearId);
    std::vector<std::pair<int, std::optional<double>>> kept;
    while (st.step())
        kept.emplace_back(st.getInt(0), st.getOptDouble(1));
    // No cow is left beside the file's animals (the cow PL1 is younger: no row of class 3); the
    // other animals stay.
    EXPECT_EQ(kept, (std::vector<std::pair<int, std::optional<double>>>{{19, 40.0}, {20, 12.0}, {39, 900.0}}));
    EXPECT_EQ(h.db.scalar<std::int64_t>("SELECT count(*) FROM t_obrot_stada WHERE id_info = ?1", other.clientId), 1);

    // With no cattle row left to replace, the next import asks nothing.
    h.db.exec("DELETE FROM t_obrot_stada WHERE id_info = ?1 AND id_type_animal IN (6, 7, 10)", fy.clientId);
    EXPECT_TRUE(cattleRowsToReplace(h.db, fy).empty());
    EXPECT_EQ(importHerd(h.db, fy, 0, false).outcome, ImportOutcome::Imported);
}

TEST_F(HerdImportDb, AChangedPeriodStartIsStoredWithTheImport)
{
    writeFile(file, fileOf({animal("PL1", "bydło", "2022-01-01", "", "XX", "HO", "2020-01-01")}));
    loadHerdFile(h.db, fy, file, 1);
    importHerd(h.db, fy, 1, false);
    EXPECT_EQ(h.db.scalar<int>("SELECT p_os FROM t_info WHERE id = ?1", fy.clientId), 1);
    EXPECT_EQ(h.herdRowCount(), 1);
}

TEST_F(HerdImportDb, BadLinesAreAllReportedAndNothingChanges)
{
    writeFile(file, fileOf({animal("OK", "bydło", "2023-01-01", "", "XX", "HO", "2022-01-01")}));
    loadHerdFile(h.db, fy, file, 0);
    importHerd(h.db, fy, 0, true);
    const auto herdBefore = h.herdRowCount();
    ASSERT_GT(herdBefore, 0);
    const auto listBefore = count("List_os_3");
    const auto workBefore = count("t_obrot_stada_2");

    writeFile(file, fileOf({
                        animal("A1", "bydło", "2023-01-01", "", "XX", "HO", "2022-01-01"),
                        "1;123456789;A2;bydło;2023-01-01",
                        animal("A3", "bydło", "2023-01-01", "", "XX", "HO", "2022-01-01"),
                        animal("A4", "bydło", "01/02/2023", "", "XX", "HO", "2022-01-01"),
                        animal("A5", "bydło", "2023-01-01", "", "XX", "HO", "2022-01-01"),
                    }));
    try {
        loadHerdFile(h.db, fy, file, 0);
        ADD_FAILURE() << "a file with bad lines was loaded";
    } catch (const HerdImportError& e) {
        ASSERT_EQ(e.problems().size(), 2u);
        EXPECT_EQ(e.problems()[0].line, 3);
        EXPECT_EQ(e.problems()[0].text, "wiersz 3: za mało pól (5, potrzeba 9)");
        EXPECT_EQ(e.problems()[1].line, 5);
        EXPECT_EQ(std::string(e.what()).rfind("Błąd odczytu z pliku!\nwiersz 3:", 0), 0u) << e.what();
    }
    EXPECT_EQ(count("List_os_3"), listBefore);
    EXPECT_EQ(count("t_obrot_stada_2"), workBefore);
    EXPECT_EQ(h.herdRowCount(), herdBefore);
}

TEST_F(HerdImportDb, AnotherKeepersFileIsRefusedAndTheHerdStaysUntouched)
{
    h.db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, stan_na_pocz) VALUES (?1, ?2, 3, 7)",
              fy.clientId, fy.yearId);
    writeFile(file, fileOf({animal("PL1", "bydło", "2023-01-01", "", "XX", "HO", "2022-01-01", "987654321")}));
    const auto loaded = loadHerdFile(h.db, fy, file, 0);
    EXPECT_TRUE(loaded.otherFarm);
    EXPECT_EQ(loaded.keeper, "987654321");
    EXPECT_TRUE(loaded.summary.empty());
    try {
        importHerd(h.db, fy, 0, true);
        ADD_FAILURE() << "another keeper's herd was imported";
    } catch (const HerdImportError& e) {
        EXPECT_EQ(std::string(e.what()), kOtherFarmText);
    }
    EXPECT_EQ(h.herdRowCount(), 1);

    // A file without any animal taken has no number to match either.
    writeFile(file, fileOf({animal("O1", "owce", "2023-01-01", "", "XX", "HO", "2022-01-01")}));
    const auto none = loadHerdFile(h.db, fy, file, 0);
    EXPECT_TRUE(none.otherFarm);
    EXPECT_EQ(none.keeper, "");
    EXPECT_THROW(importHerd(h.db, fy, 0, true), HerdImportError);
}

TEST_F(HerdImportDb, AShortHeaderLetsNoLineBeRead)
{
    writeFile(file, "a;b;c\n" + animal("PL1", "bydło", "2023-01-01", "", "XX", "HO", "2022-01-01") + "\n");
    try {
        loadHerdFile(h.db, fy, file, 0);
        ADD_FAILURE() << "a header of three fields was accepted";
    } catch (const HerdImportError& e) {
        ASSERT_EQ(e.problems().size(), 1u);
        EXPECT_EQ(e.problems()[0].line, 1);
    }
}

// The register's file re-saved in Windows-1250 with LF line ends: "bydło" is still cattle.
TEST_F(HerdImportDb, AWindows1250FileIsReadAlike)
{
    writeFile(file, util::toWindows1250(fileOf({animal("PL1", "bydło", "2023-01-01", "", "XX", "HO", "2022-01-01"),
                                                animal("PL2", "bydło", "2023-08-01", "", "XY", "LM", "2023-07-30")},
                                               "\n")));
    const auto loaded = loadHerdFile(h.db, fy, file, 0);
    EXPECT_EQ(loaded.animals, 2);
    EXPECT_FALSE(loaded.otherFarm);
    EXPECT_EQ(h.db.scalar<std::int64_t>("SELECT count(*) FROM List_os_3 WHERE Gatunek = 'bydło'"), 2);
}

// The register's dates as people re-save them (day first, with points or dashes) read as the
// ISO dates do, and the herd number (the farm's nine digits, a dash, the herd) is the farm's.
TEST_F(HerdImportDb, DayFirstDatesAndTheHerdNumberSuffixAreTheFarms)
{
    writeFile(file, fileOf({animal("PL1", "bydło", "2023-03-23", "", "XX", "HO", "2023-03-23"),
                            animal("PL2", "bydło", "2023-07-31", "2023-11-08", "XY", "LM", "2023-07-11")}));
    const auto iso = loadHerdFile(h.db, fy, file, 0).summary;
    ASSERT_FALSE(iso.empty());

    writeFile(file, fileOf({animal("PL1", "bydło", "23-03-2023", "", "XX", "HO", "23.03.2023", "123456789-001"),
                            animal("PL2", "bydło", "31.07.2023", "08-11-2023", "XY", "LM", "11-07-2023",
                                   "123456789-001")}));
    const auto dayFirst = loadHerdFile(h.db, fy, file, 0);
    EXPECT_FALSE(dayFirst.otherFarm) << dayFirst.keeper;
    ASSERT_EQ(dayFirst.summary.size(), iso.size());
    for (std::size_t i = 0; i < iso.size(); ++i) {
        EXPECT_EQ(dayFirst.summary[i].classId, iso[i].classId);
        EXPECT_EQ(dayFirst.summary[i].stanNaPocz, iso[i].stanNaPocz);
        EXPECT_EQ(dayFirst.summary[i].prZZakup, iso[i].prZZakup);
        EXPECT_EQ(dayFirst.summary[i].rozRazem, iso[i].rozRazem);
    }
    EXPECT_EQ(importHerd(h.db, fy, 0, true).outcome, ImportOutcome::Imported);
}

TEST(HerdImportKeeper, TheFarmNumberOrItsHerdNumber)
{
    struct Case {
        const char* keeper;
        bool farms;
    };
    const Case cases[] = {
        {"012345676", true},      {"012345676-001", true}, {" 012345676-12 ", true},
        {"012345677-001", false}, {"012345676-", false},   {"012345676-00a", false},
        {"012345676001", false},  {"12345676-001", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isFarmHerdNumber(c.keeper, "012345676"), c.farms) << c.keeper;
    EXPECT_FALSE(isFarmHerdNumber("", ""));
}

// The import reads the file as it streams by and keeps per animal only its dates: an animal's
// lines may be far apart (here in different pieces of the read), and a calf is told born or bought
// by its line with the latest birth date wherever that line comes, as when the whole file is held.
TEST_F(HerdImportDb, AnAnimalsLinesFarApartCountAsWhenTheFileIsHeldWhole)
{
    std::vector<std::string> lines = {
        // Bought by this line (24 days) but born here by its later line (5 days).
        animal("PLX", "bydło", "2023-08-25", "", "XX", "HO", "2023-08-01"),
        // Born here by this line (2 days) but bought by its later line (35 days).
        animal("PLY", "bydło", "2023-09-03", "", "XX", "LM", "2023-09-01"),
        // A cow sold in October and bought back in February.
        animal("PLZ", "bydło", "2020-01-01", "2023-10-10", "XX", "HO", "2019-01-01"),
    };
    for (int i = 0; i < 6000; ++i)
        lines.push_back(animal("OW" + std::to_string(100000 + i), "owce", "2022-05-01", "", "XX", "", "2021-04-01"));
    lines.push_back(animal("PLZ", "bydło", "2024-02-01", "", "XX", "HO", "2019-01-01"));
    lines.push_back(animal("PLY", "bydło", "2023-10-15", "", "XX", "LM", "2023-09-10"));
    lines.push_back(animal("PLX", "bydło", "2023-08-25", "", "XX", "HO", "2023-08-20"));
    const std::string text = fileOf(lines);
    ASSERT_GT(text.size(), 256u * 1024); // the far lines are read in another piece of the file than the first
    writeFile(file, text);

    const auto loaded = loadHerdFile(h.db, fy, file, 0);
    EXPECT_EQ(loaded.linesRead, 6006);
    EXPECT_EQ(loaded.animals, 6);
    const auto* dairyCalves = summaryOf(loaded.summary, 10);
    const auto* beefCalves = summaryOf(loaded.summary, 112);
    const auto* cows = summaryOf(loaded.summary, 3);
    ASSERT_TRUE(dairyCalves && beefCalves && cows);
    EXPECT_EQ(std::pair(dairyCalves->prZUr, dairyCalves->prZZakup), std::pair(2, 0));
    EXPECT_EQ(std::pair(beefCalves->prZUr, beefCalves->prZZakup), std::pair(0, 2));
    EXPECT_EQ(cows->stanNaPocz, 1);
    EXPECT_EQ(cows->rozSprzed, 1);
    EXPECT_EQ(cows->prZZakup, 1);
    EXPECT_EQ(cows->stanNaKon, 1);

    // The same as the lines held whole give, and as the stored work tables give again.
    const HerdFile whole = readHerdFile(file);
    const Classification classes = classifyAnimals(whole.animals, july2025());
    const auto expected = summarize(classes.rows, birthDatesOf(whole.animals), july2025(), [&](int id) {
        const auto t = loadAnimalType(h.db, id);
        return ClassInfo{t->groupName, t->name, t->coefDJP(), t->timeP()};
    });
    auto fields = [](const std::vector<ClassSummaryRow>& summary) {
        std::vector<std::tuple<int, std::string, std::string, int, int, int, int, int, int, int, int, int,
                               std::optional<double>, std::optional<double>, std::optional<double>,
                               std::optional<double>>>
            out;
        for (const auto& r : summary)
            out.emplace_back(r.classId, r.group, r.name, r.stanNaPocz, r.prZUr, r.prZZakup, r.prZPrzek, r.prRazem,
                             r.rozSprzed, r.rozPrzek, r.rozRazem, r.stanNaKon, r.months, r.przelotow, r.stanSr, r.djp);
        return out;
    };
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(fields(loaded.summary), fields(expected));
    EXPECT_EQ(fields(classSummary(h.db, fy, 0)), fields(expected));
    // The work rows are stored in the order of the file.
    auto st = h.db.prepare("SELECT nom_ident, id_type_animal FROM t_obrot_stada_2 ORDER BY rowid");
    std::vector<std::pair<std::string, int>> rows, expectedRows;
    while (st.step())
        rows.emplace_back(st.getOptText(0).value_or(""), st.getInt(1));
    for (const auto& w : classes.rows)
        expectedRows.emplace_back(w.ident, w.classId);
    EXPECT_EQ(rows, expectedRows);
    EXPECT_EQ(count("List_os_3"), 6006);

    // A bad line at the very end, long after lines already written: nothing of that file stays.
    lines.push_back(animal("PLQ", "bydło", "2023-13-40", "", "XX", "HO", "2023-08-20"));
    writeFile(file, fileOf(lines));
    try {
        loadHerdFile(h.db, fy, file, 0);
        ADD_FAILURE() << "a file with a bad last line was loaded";
    } catch (const HerdImportError& e) {
        ASSERT_EQ(e.problems().size(), 1u);
        EXPECT_EQ(e.problems()[0].line, 6008);
    }
    EXPECT_EQ(count("List_os_3"), 6006);
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(count("t_obrot_stada_2")));
    EXPECT_EQ(fields(classSummary(h.db, fy, 0)), fields(expected));
}

// The coefficient set: the file advisers exchange, its import (all or nothing) and the record of
// the set a database carries.

#include "../store/test_support.h"
#include "catalogues/coefficient_set.h"
#include "catalogues/reference_tables.h"
#include "herd/storage_coefficients.h"
#include "herd/type_catalogue.h"
#include "plan/recalculation.h"
#include "reports/report_runner.h"
#include "util/text_encoding.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>

using namespace zentrix;
using namespace zentrix::catalogues;
using namespace zentrix::testing;
using store::Database;

namespace {

const std::string kShippedSetFile = std::string(ZENTRIX_REPORTS_SOURCE) + "/../data/coefficients/programme_2018.csv";

struct CoefficientSets : ::testing::Test {
    TempDir dir;
    Database db = openShippedCopy(dir);

    std::optional<double> value(const std::string& table, std::int64_t id, const std::string& column)
    {
        // Test-only lookup; names come from the test's own literals.
        return db.scalar<double>("SELECT " + column + " FROM " + table + " WHERE id = ?1", id);
    }
};

std::string fileWith(const std::string& lines)
{
    return std::string(kSetHeader) + "\nzestaw,,Zestaw testowy,,,\nrocznik,,2025,,,\n" + lines;
}

TEST_F(CoefficientSets, TheShippedDatabaseCarriesExactlyTheShippedFile)
{
    const auto info = setInfo(db);
    EXPECT_EQ(info.name, "Program działań 2018 (transkrypcja tabel)");
    EXPECT_EQ(info.vintage, "2018");
    EXPECT_EQ(info.changed, 0);
    EXPECT_EQ(setText(exportSet(db)), readFile(kShippedSetFile));
    EXPECT_EQ(setLine(info), "Współczynniki: Program działań 2018 (transkrypcja tabel) (2018); zmienione przez doradcę: 0");
}

TEST_F(CoefficientSets, TheShippedSetHoldsTheProgrammeFiguresWithTheirSources)
{
    struct Case {
        const char* table;
        std::int64_t id;
        const char* column;
        std::optional<double> value;
        const char* sourcePart;
    };
    const Case cases[] = {
        {"t_type_animal", 19, "gl_ob_prod_sz", 2.0, "wiersz 630 „Tuczniki”"},
        {"t_type_animal", 19, "gl_ob_zaw", 4.2, "wiersz 630"},
        {"t_type_animal", 3, "bz_gpo_sz", 23.0, "wiersz 613 „Krowy mleczne 2”"},
        {"t_type_animal", 3, "war_kon", 0.7, "wiersz 613"},
        {"t_type_animal", 42, "coef_DJP", 0.0036, "wiersz 655"},
        // Sexes differ in the N content: only the production common to all rows is filled.
        {"t_type_animal", 25, "gl_ob_prod_sz", 8.5, "ta sama wartość w każdym"},
        {"t_type_animal", 25, "gl_ob_zaw", std::nullopt, "brak danych"},
        // A class the ladder changed keeps the ladder's value and no programme figure.
        {"t_type_animal", 17, "coef_DJP", 0.01, "dane referencyjne programu: nazwa i numer klasy"},
        {"t_type_animal", 17, "gl_ob_prod_sz", std::nullopt, "brak danych"},
        {"t_type_plant", 1, "res", 0.9, "wspolczynnik"},
        {"t_type_plant", 2, "res", 0.6, "wspolczynnik"},
        {"t_type_plant", 3, "res", 0.9, "łąk i pastwisk"},
        {"t_culture", 17, "max_daw_n_m", 50.0, "50 − 20 = 30"},
        {"t_culture", 1, "max_daw_n_m", 200.0, "dane referencyjne programu: e-pole.pl, „Program azotanowy"},
        {"t_soil_category", 55, "res", 66.0, "gleba organiczna"},
        // Phosphorus, potassium, magnesium and lime: the crop's uptake over its group's; the group's
        // missing uptake from its crop's row; 1 where the source has no multiplier ("bez korekty");
        // the medium magnesium class, whose added correction is 0, multiplies by 1.
        {"t_culture", 1, "P2O5_coef", 0.912, "wiersz 170 „Pszenica ozima” 9,85 kg P2O5/t"},
        {"t_culture", 1, "K2O_coef", 0.7156, "15,1 / (10 × 2,11 kg K2O/dt)"},
        {"t_culture", 11, "MgO_coef", 1.1, "dane referencyjne programu: "},
        {"t_group_culture_all", 2, "K2O", 2.79, "wiersz 165 „Kukurydza na ziarno”"},
        {"t_soil_category", 2, "coef_P2O5", 1.0, "bez korekty (1)"},
        {"t_soil_category", 13, "coef_P2O5", 1.1, "dane referencyjne programu: nawozy.eu"},
        {"t_culture", 1, "CaO_coef", 1.0, "bez korekty (1)"},
        {"t_culture", 40, "CaO_coef", std::nullopt, "brak danych: dla użytków zielonych"},
        {"t_culture", 19, "P2O5_coef", std::nullopt, "brak danych: uprawa bez grupy"},
        {"t_content_comp", 3, "MgO_g_l", 1.0, "klasa średnia +0 kg MgO/ha"},
        {"t_content_comp", 1, "MgO_g_l", std::nullopt, "brak danych"},
        {"t_soil_category", 55, "coef_CaO", std::nullopt, "brak danych"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.id) + " " + c.column);
        EXPECT_EQ(value(c.table, c.id, c.column), c.value);
        const auto origins = valueOrigins(db, c.table);
        const auto o = origins.find({c.id, c.column});
        ASSERT_NE(o, origins.end());
        EXPECT_NE(o->second.source.find(c.sourcePart), std::string::npos) << o->second.source;
        EXPECT_FALSE(o->second.changed);
    }
}

TEST(CoefficientSetFile, EveryShippedValueNamesItsSourceAndEveryValueWithoutCorrectionIsMarked)
{
    // The multipliers of the P, K, Mg and lime requirements: the only values that may be shipped
    // as 1 "bez korekty".
    const std::set<std::pair<std::string, std::string>> multipliers = {
        {"t_culture", "P2O5_coef"},       {"t_culture", "K2O_coef"},        {"t_culture", "MgO_coef"},
        {"t_culture", "CaO_coef"},        {"t_soil_category", "coef_P2O5"}, {"t_soil_category", "coef_K2O"},
        {"t_soil_category", "coef_MgO"},  {"t_soil_category", "coef_CaO"},  {"t_content_comp", "MgO_g_b_l"},
        {"t_content_comp", "MgO_g_l"},    {"t_content_comp", "MgO_g_s"},    {"t_content_comp", "MgO_g_c"},
        {"t_content_comp", "MgO_g_o"},
    };
    const auto set = readSetFile(kShippedSetFile);
    ASSERT_FALSE(set.values.empty());
    for (const auto& v : set.values) {
        SCOPED_TRACE("wiersz " + std::to_string(v.line) + ": " + v.table + " " + std::to_string(v.rowId) + " " +
                     v.column);
        const bool missingMark = v.source.rfind("brak danych", 0) == 0;
        if (!v.value) {
            EXPECT_TRUE(missingMark) << v.source; // an empty value says it is missing
            continue;
        }
        EXPECT_FALSE(v.source.empty());
        EXPECT_FALSE(missingMark) << v.source;
        // The source in words, as the catalogues' tooltips show it: no file of the data set, no code.
        EXPECT_EQ(v.source.find("data/reference"), std::string::npos) << v.source;
        EXPECT_EQ(v.source.find("C-SOURCES"), std::string::npos) << v.source;
        EXPECT_EQ(v.source.find("DESIGN"), std::string::npos) << v.source;
        if (isNoCorrection(v.source)) {
            EXPECT_EQ(*v.value, 1.0);
            EXPECT_TRUE(multipliers.count({v.table, v.column})) << "not a correction multiplier";
            EXPECT_EQ(v.source.rfind("bez korekty (1): ", 0), 0u) << "the mark names its reason after a colon";
        } else if (multipliers.count({v.table, v.column})) {
            // Any other multiplier names the figure it was taken from: a row of the source or the
            // program's own reference data.
            EXPECT_TRUE(v.source.find("wiersz") != std::string::npos ||
                        v.source.find("dane referencyjne programu: ") != std::string::npos ||
                        v.source.find("klasa średnia +0") != std::string::npos)
                << v.source;
        }
    }
}

TEST(CoefficientSetFile, QuotedNamesAndSourcesSurviveTheRoundTrip)
{
    CoefficientSet set{"Centrum, \"Doradztwo\"", "2025 ", {}};
    set.values.push_back({"t_type_animal", 19, "Tuczniki, loszki \"i\" knurki", "coef_DJP", 0.14, " z, \"cudzysłowem\"", 0});
    set.values.push_back({"t_culture", 1, "Pszenica ozima", "redukcja", std::nullopt, "brak danych", 0});
    const auto back = parseSetText(setText(set));
    EXPECT_EQ(back.name, set.name);
    EXPECT_EQ(back.vintage, "2025");
    ASSERT_EQ(back.values.size(), 2u);
    EXPECT_EQ(back.values[0].rowName, set.values[0].rowName);
    EXPECT_EQ(back.values[0].source, set.values[0].source);
    EXPECT_EQ(back.values[0].value, 0.14);
    EXPECT_EQ(back.values[0].line, 4);
    EXPECT_FALSE(back.values[1].value);
}

TEST(CoefficientSetFile, ABrokenFileIsRefusedNamingItsLine)
{
    struct Case {
        const char* name;
        std::string text;
        int line;
        const char* messagePart;
    };
    const Case cases[] = {
        {"wrong header", "tabela;id;nazwa\n", 1, "nagłówkiem"},
        {"missing field", fileWith("t_culture,1,Pszenica ozima,redukcja,5\n"), 4, "oczekiwano 6 pól, jest 5"},
        {"unknown table", fileWith("t_culture,1,x,redukcja,5,\nt_klienci,1,x,redukcja,5,\n"), 5,
         "nieznana tabela \"t_klienci\""},
        {"unknown column", fileWith("t_culture,1,x,uprawa,5,\n"), 4, "nie ma współczynnika \"uprawa\""},
        {"text for a number", fileWith("t_culture,1,x,redukcja,dużo,\n"), 4, "\"dużo\" pola \"Redukcja\" nie jest liczbą"},
        {"row id not a number", fileWith("t_culture,x1,x,redukcja,5,\n"), 4, "nie jest liczbą całkowitą"},
        {"value twice", fileWith("t_culture,1,x,redukcja,5,\nt_culture,1,x,redukcja,6,\n"), 5, "drugi raz"},
        {"no set name", std::string(kSetHeader) + "\nrocznik,,2025,,,\n", 0, "nazwy zestawu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parseSetText(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const CoefficientSetError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
            if (c.line > 1) {
                EXPECT_NE(std::string(e.what()).find("wiersz " + std::to_string(c.line) + ":"), std::string::npos);
            }
        }
    }
}

TEST_F(CoefficientSets, AValueTheDatabaseRefusesRefusesTheWholeFileAndChangesNothing)
{
    struct Case {
        const char* name;
        const char* badLine;
        const char* messagePart;
    };
    const Case cases[] = {
        {"unknown row", "t_culture,9999,x,redukcja,5,", "nie ma wiersza 9999"},
        {"below the range", "t_type_animal,19,x,coef_DJP,-1,", "poza zakresem"},
        {"above the range", "t_soil_category,1,x,coef_n,1.5,", "poza zakresem (od 0 do 1)"},
        {"flag other than 0/1", "t_culture,1,x,id_bob,2,", "przyjmuje 0 (nie) albo 1 (tak)"},
        {"row reference missing", "t_culture,1,x,id_group_culture_all,77,", "nie ma wiersza \"77\" w tabeli t_group_culture_all"},
    };
    const std::string before = setText(exportSet(db));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A good change first: the refusal must leave it out too.
        const auto set = parseSetText(fileWith("t_culture,1,x,max_daw_n_m,180,\n" + std::string(c.badLine) + "\n"));
        try {
            planImport(db, set);
            ADD_FAILURE() << "accepted";
        } catch (const CoefficientSetError& e) {
            EXPECT_EQ(e.line(), 5);
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        }
        EXPECT_EQ(setText(exportSet(db)), before);
    }
}

TEST_F(CoefficientSets, AnImportListsItsChangesAndStoresThemWithTheSetsName)
{
    const auto plan = planImport(db, parseSetText(fileWith("t_culture,1,Pszenica ozima,max_daw_n_m,180,Centrum\n"
                                                           "t_culture,2,Pszenica jara,max_daw_n_m,160,Centrum\n"
                                                           "t_type_animal,19,x,gl_ob_zaw,,\n")));
    ASSERT_EQ(plan.changes.size(), 2u) << "an unchanged value is not a change";
    EXPECT_EQ(plan.changes[0].oldValue, 200.0);
    EXPECT_EQ(plan.changes[0].newValue, 180.0);
    EXPECT_EQ(plan.changes[1].column, "gl_ob_zaw");
    EXPECT_FALSE(plan.changes[1].newValue);
    const auto text = changesText(plan);
    EXPECT_NE(text.find("Katalog upraw → \"Pszenica ozima\" → Maksymalna dawka azotu: 200 → 180"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Zawartość (kgN/t): 4,2 → brak danych"), std::string::npos) << text;
    // The adviser's names of the catalogues and rows, not the database's.
    EXPECT_NE(text.find("Katalog współczynników do obliczania nawozów naturalnych → Rodzaje zwierząt → "
                        "\"Tuczniki, loszki i knurki hodowlane\" → Głęboka ściółka"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("t_culture"), std::string::npos) << text;
    EXPECT_EQ(text.find("t_type_animal"), std::string::npos) << text;
    EXPECT_NE(text.find("Zmienionych wartości: 2"), std::string::npos);
    EXPECT_EQ(value("t_culture", 1, "max_daw_n_m"), 200.0) << "planning stores nothing";

    applyImport(db, plan);
    EXPECT_EQ(value("t_culture", 1, "max_daw_n_m"), 180.0);
    EXPECT_FALSE(value("t_type_animal", 19, "gl_ob_zaw"));
    const auto info = setInfo(db);
    EXPECT_EQ(info.name, "Zestaw testowy");
    EXPECT_EQ(info.vintage, "2025");
    EXPECT_EQ(info.changed, 0);
    EXPECT_EQ(valueOrigins(db, "t_culture").at({1, "max_daw_n_m"}).source, "Centrum");
}

TEST_F(CoefficientSets, AdviserEditsAreCountedAndMarkedUntilUndone)
{
    setReferenceValue(db, ReferenceTable::Culture, 1, "max_daw_n_m", "190");
    herd::setAnimalTypeNumber(db, 19, "gl_ob_zaw", std::string_view("4,5"));
    herd::setCoefficient(db, herd::CoefficientTable::ContainerVolume, 1, "coef_po", "15");
    EXPECT_EQ(setInfo(db).changed, 3);
    EXPECT_EQ(setLine(setInfo(db)),
              "Współczynniki: Program działań 2018 (transkrypcja tabel) (2018); zmienione przez doradcę: 3");

    const auto o = valueOrigins(db, "t_type_animal").at({19, "gl_ob_zaw"});
    EXPECT_TRUE(o.changed);
    EXPECT_EQ(o.setValue, 4.2);
    EXPECT_NE(originText(o).find("Wartość zmieniona przez doradcę (w zestawie: 4,2)"), std::string::npos);
    EXPECT_FALSE(valueOrigins(db, "t_type_animal").at({19, "gl_ob_prod_sz"}).changed);

    // Typing the set's value again undoes the change.
    setReferenceValue(db, ReferenceTable::Culture, 1, "max_daw_n_m", "200");
    EXPECT_EQ(setInfo(db).changed, 2);
}

TEST_F(CoefficientSets, AFileNamingSomeValuesKeepsTheSourcesAndAdviserChangesOfTheOthers)
{
    setReferenceValue(db, ReferenceTable::Culture, 2, "max_daw_n_m", "150");
    const auto shippedSource = valueOrigins(db, "t_type_animal").at({19, "gl_ob_prod_sz"}).source;
    ASSERT_FALSE(shippedSource.empty());

    applyImport(db, planImport(db, parseSetText(fileWith("t_culture,1,Pszenica ozima,max_daw_n_m,180,Centrum\n"))));
    EXPECT_EQ(valueOrigins(db, "t_culture").at({1, "max_daw_n_m"}).source, "Centrum");
    EXPECT_EQ(valueOrigins(db, "t_type_animal").at({19, "gl_ob_prod_sz"}).source, shippedSource);
    const auto adviser = valueOrigins(db, "t_culture").at({2, "max_daw_n_m"});
    EXPECT_TRUE(adviser.changed) << "the adviser's own maximum dose is still marked as changed";
    EXPECT_EQ(setInfo(db).changed, 1);
    EXPECT_EQ(setLine(setInfo(db)), "Współczynniki: Zestaw testowy (2025); zmienione przez doradcę: 1");
}

TEST_F(CoefficientSets, AFileSavedByASpreadsheetIsRead)
{
    // Windows-1250, ';' between the fields, a decimal comma, CRLF.
    const std::string utf8 = "tabela;id;nazwa;kolumna;wartość;źródło\r\nzestaw;;Zestaw ośrodka;;;\r\n"
                             "rocznik;;2025;;;\r\nt_culture;1;Pszenica ozima;max_daw_n_m;182,5;Ośrodek\r\n";
    const auto file = dir / "arkusz.csv";
    {
        std::ofstream out(file, std::ios::binary);
        out << util::toWindows1250(utf8);
    }
    const auto set = readSetFile(file);
    EXPECT_EQ(set.name, "Zestaw ośrodka");
    ASSERT_EQ(set.values.size(), 1u);
    EXPECT_EQ(set.values[0].value, 182.5);
    EXPECT_EQ(set.values[0].source, "Ośrodek");

    // A comma-separated file still refuses a header that is not the set's.
    EXPECT_THROW(parseSetText("tabela;id;nazwa\nx;1;y\n"), CoefficientSetError);
}

TEST_F(CoefficientSets, TwoDatabasesExchangeASet)
{
    // The centre edits its tables and exports them under its own name.
    setReferenceValue(db, ReferenceTable::Culture, 1, "max_daw_n_m", "185,5");
    setReferenceValue(db, ReferenceTable::SoilCategory, 2, "coef_P2O5", "1,1");
    herd::setAnimalTypeNumber(db, 13, "gl_ob_zaw", std::string_view(""));
    auto set = exportSet(db);
    set.name = "Centrum Doradztwa";
    set.vintage = "2025";
    const auto file = dir / "zestaw.csv";
    writeSetFile(file, set);
    EXPECT_FALSE(std::filesystem::exists(dir / "zestaw.csv.part"));

    TempDir otherDir;
    Database other = openShippedCopy(otherDir);
    const auto plan = planImport(other, readSetFile(file));
    EXPECT_EQ(plan.changes.size(), 3u);
    applyImport(other, plan);
    EXPECT_EQ(other.scalar<double>("SELECT max_daw_n_m FROM t_culture WHERE id = 1"), 185.5);
    EXPECT_EQ(other.scalar<double>("SELECT coef_P2O5 FROM t_soil_category WHERE id = 2"), 1.1);
    EXPECT_FALSE(other.scalar<double>("SELECT gl_ob_zaw FROM t_type_animal WHERE id = 13"));
    EXPECT_EQ(setInfo(other).name, "Centrum Doradztwa");
    EXPECT_EQ(setInfo(other).changed, 0);
    // The changed value travels with what it was in the centre's set.
    EXPECT_NE(valueOrigins(other, "t_culture").at({1, "max_daw_n_m"}).source.find("zmienione przez doradcę (w zestawie: 200"),
              std::string::npos);
    // Both now hold the same values.
    auto again = exportSet(other);
    for (std::size_t i = 0; i < again.values.size(); ++i)
        ASSERT_EQ(again.values[i].value, set.values[i].value) << again.values[i].table << " " << again.values[i].rowId
                                                               << " " << again.values[i].column;
}

TEST_F(CoefficientSets, AFileThatCannotBeWrittenLeavesTheOldOne)
{
    const auto file = dir / "zestaw.csv";
    writeSetFile(file, exportSet(db));
    const auto old = readFile(file);
    // As on a full disk: no file may grow past a few bytes while the set is written again.
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 200;
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string why;
    try {
        writeSetFile(file, exportSet(db));
    } catch (const CoefficientSetError& e) {
        why = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);
    EXPECT_NE(why.find("plik przekracza dozwolony rozmiar"), std::string::npos) << why;
    EXPECT_EQ(readFile(file), old);
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path() << " was left behind";
}

TEST_F(CoefficientSets, TheHerdPlanAndRegisterDocumentsNameTheSet)
{
    db.exec("INSERT INTO t_info (name_firm, id_year) VALUES ('TEST', 10)");
    const app::FarmYear fy{db.lastInsertRowId(), 10};
    db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, stan_na_pocz) VALUES (?1, ?2, 19, 10)",
            fy.clientId, fy.yearId);
    db.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, pow_h, id_uprawa) VALUES (?1, ?2, '1', 1, 1)",
            fy.clientId, fy.yearId);
    setReferenceValue(db, ReferenceTable::Culture, 2, "max_daw_n_m", "150");
    const std::string expected =
        "Współczynniki: Program działań 2018 (transkrypcja tabel) (2018); zmienione przez doradcę: 1";
    ASSERT_EQ(setLine(setInfo(db)), expected);
    for (const char* report : {"ObrotStada", "plan", "Rejestr"}) {
        SCOPED_TRACE(report);
        const auto data =
            reports::runQuery(db, readFile(std::string(ZENTRIX_REPORTS_SOURCE) + "/" + report + ".sql"), fy);
        ASSERT_FALSE(data.rows.empty());
        ASSERT_TRUE(data.cell(0, "coef_set"));
        EXPECT_EQ(data.cell(0, "coef_set")->text, expected);
        EXPECT_NE(readFile(std::string(ZENTRIX_REPORTS_SOURCE) + "/" + report + ".html").find("{{coef_set}}"),
                  std::string::npos);
    }
}

TEST_F(CoefficientSets, AValueWithoutCorrectionSaysSoInItsTooltipUntilTheAdviserChangesIt)
{
    auto tooltip = [&](const char* table, std::int64_t id, const char* column) {
        const auto origins = valueOrigins(db, table);
        const auto o = origins.find({id, column});
        EXPECT_NE(o, origins.end());
        return o == origins.end() ? std::string() : originText(o->second);
    };
    const std::string first = "Bez korekty: 1 nie zmienia zapotrzebowania, bo źródło nie podaje tej korekty.\n";
    EXPECT_EQ(tooltip("t_soil_category", 3, "coef_P2O5").rfind(first + "Źródło: bez korekty (1): ", 0), 0u);
    EXPECT_EQ(tooltip("t_culture", 1, "CaO_coef").rfind(first, 0), 0u);
    // A figure from a source is not marked, though it may be 1.
    EXPECT_EQ(tooltip("t_culture", 3, "P2O5_coef").find("Bez korekty"), std::string::npos);
    EXPECT_EQ(tooltip("t_content_comp", 3, "MgO_g_s").find("Bez korekty"), std::string::npos);

    setReferenceValue(db, ReferenceTable::SoilCategory, 3, "coef_P2O5", "1,1");
    const auto changed = tooltip("t_soil_category", 3, "coef_P2O5");
    EXPECT_EQ(changed.rfind("Wartość zmieniona przez doradcę (w zestawie: 1)\n", 0), 0u) << changed;
    EXPECT_EQ(changed.find("Bez korekty:"), std::string::npos) << changed;
}

TEST_F(CoefficientSets, ThePrintedPlanNamesTheRequirementsComputedWithAMultiplierWithoutCorrection)
{
    db.exec("INSERT INTO t_info (name_firm, id_year) VALUES ('TEST', 10)");
    const app::FarmYear fy{db.lastInsertRowId(), 10};
    // Winter wheat on a medium soil, medium classes: every requirement computed.
    db.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, pow_h, id_uprawa, plon_t, id_type_plant, "
            "id_kat_gleby, id_z_pH, id_z_P2O5, id_z_K2O, id_z_Mg) VALUES (?1, ?2, '1', 1, 1, 6, 1, 3, 5, 3, 3, 3)",
            fy.clientId, fy.yearId);
    const auto wheat = db.lastInsertRowId();
    const std::string sql = readFile(std::string(ZENTRIX_REPORTS_SOURCE) + "/plan.sql");
    auto note = [&] {
        plan::recalcParcel(db, wheat);
        const auto data = reports::runQuery(db, sql, fy);
        EXPECT_EQ(data.rows.size(), 1u);
        return data.rows.empty() || !data.cell(0, "no_correction") ? std::string("?")
                                                                  : data.cell(0, "no_correction")->plain();
    };
    // The soil's P, K and Mg multipliers, and the soil's and the crop's lime multipliers, are 1
    // "bez korekty"; the crop's P, K and Mg multipliers come from its uptake.
    EXPECT_EQ(note(), "P, K: bez korekty dla gleby; MgO: bez korekty dla gleby; CaO: bez korekty dla gleby i uprawy");

    // The crop's P and K multipliers set to 1 "bez korekty" by a set: named for the crop too.
    db.exec("UPDATE t_coef_value SET value = 1, source = 'bez korekty (1): test' WHERE tab = 't_culture' "
            "AND row_id = 1 AND col IN ('P2O5_coef', 'K2O_coef')");
    db.exec("UPDATE t_culture SET P2O5_coef = 1, K2O_coef = 1 WHERE id = 1");
    EXPECT_EQ(note(), "P, K: bez korekty dla gleby i uprawy; MgO: bez korekty dla gleby; CaO: bez korekty dla gleby "
                      "i uprawy");

    // Multipliers the adviser changed are his, not "bez korekty".
    for (const char* column : {"coef_P2O5", "coef_K2O", "coef_MgO", "coef_CaO"})
        setReferenceValue(db, ReferenceTable::SoilCategory, 3, column, "1,1");
    EXPECT_EQ(note(), "P, K: bez korekty dla uprawy; CaO: bez korekty dla uprawy");

    // A requirement that could not be computed uses nothing: a very low magnesium class has no
    // multiplier, so MgO is not named even with the soil's "bez korekty" multiplier back.
    setReferenceValue(db, ReferenceTable::SoilCategory, 3, "coef_MgO", "1");
    db.exec("UPDATE t_plan_nawozovy SET id_z_Mg = 1 WHERE id = ?1", wheat);
    EXPECT_EQ(note(), "P, K: bez korekty dla uprawy; CaO: bez korekty dla uprawy");
    EXPECT_NE(readFile(std::string(ZENTRIX_REPORTS_SOURCE) + "/plan.html").find("{{no_correction}}"),
              std::string::npos);
}

TEST_F(CoefficientSets, ADatabaseWithoutARecordedSetSaysSo)
{
    db.execScript("DROP TABLE t_coef_set; DROP TABLE t_coef_value;");
    EXPECT_EQ(setInfo(db).name, "");
    EXPECT_EQ(setLine(setInfo(db)), "Współczynniki: brak danych o zestawie");
    EXPECT_TRUE(valueOrigins(db, "t_culture").empty());
    setReferenceValue(db, ReferenceTable::Culture, 1, "max_daw_n_m", "190"); // edits still work
    ensureSetTables(db);
    EXPECT_EQ(setInfo(db).name, "");
}

} // namespace

TEST_F(CoefficientSets, ALargeFileIsJudgedByItsHeaderFirstAndReadInPieces)
{
    // Some 30 MB of lines after the first: a file that is not a set is refused at its header,
    // before anything after it is read (here a control character on line 2, which the reading of
    // the rest would stop at), and a set whose fault lies deep in it names that line.
    std::string bulk;
    for (int i = 0; i < 600'000; ++i)
        bulk += "zestaw,,Zestaw ośrodka z bardzo długą nazwą,,,\r\n";
    struct Case {
        const char* what;
        std::string start;
        std::string end;
        int line;
        const char* messagePart;
    };
    const std::vector<Case> cases = {
        {"not the header", "tabela,id,nazwa,kolumna,wartosc,zrodlo\r\nzestaw,,A\x01,,,\r\n", "", 1,
         "pierwszy wiersz musi być nagłówkiem"},
        {"no line end within the header's length", std::string(8192, 'x') + "\r\n", "", 1,
         "pierwszy wiersz musi być nagłówkiem"},
        {"a broken line at the end", std::string(kSetHeader) + "\r\nrocznik,,2025,,,\r\n", "t_klienci,1,x,redukcja,5,\r\n",
         600'003, "nieznana tabela \"t_klienci\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = dir / "duzy.csv";
        {
            std::ofstream out(file, std::ios::binary);
            out << c.start << bulk << c.end;
        }
        try {
            readSetFile(file);
            ADD_FAILURE() << "accepted";
        } catch (const CoefficientSetError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        }
    }

    // The same set read whole and in pieces, Windows-1250 as a spreadsheet saves it.
    const std::string set = std::string(kSetHeader) + "\r\nzestaw,,Zestaw ośrodka,,,\r\nrocznik,,2025,,,\r\n" +
                            "t_culture,1,Pszenica ozima,max_daw_n_m,182.5,Ośrodek\r\n";
    const auto file = dir / "arkusz.csv";
    {
        std::ofstream out(file, std::ios::binary);
        out << util::toWindows1250(set);
    }
    const auto read = readSetFile(file);
    EXPECT_EQ(setText(read), setText(parseSetText(set)));
    EXPECT_EQ(read.values.at(0).source, "Ośrodek");
}

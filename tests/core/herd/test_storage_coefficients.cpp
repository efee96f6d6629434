// The coefficient tables of the storage sizing and the nitrogen equivalents: what is read (with
// the missing values kept empty) and the one text setter the pages and the command line use.

#include "herd/storage_coefficients.h"
#include "../store/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

using namespace zentrix;
using namespace zentrix::testing;
using herd::CoefficientTable;
using Kind = herd::StorageInputError::Kind;

namespace {

// Each test gets a fresh copy of the shipped database. stored() splices the table and column into
// the SQL and binds only the id; a NULL value comes back empty.
struct StorageCoefficients : ::testing::Test {
    TempDir dir;
    store::Database db = openShippedCopy(dir);

    std::optional<double> stored(const char* table, std::int64_t id, const char* column)
    {
        return db.scalar<double>(std::string("SELECT ") + column + " FROM " + table + " WHERE id = ?1", id);
    }
};

} // namespace

TEST_F(StorageCoefficients, TheContainerRowsKeepTheirGapsAndNameTheGroupsThatTakeThem)
{
    // The rows of the container-volume table; `info` describes its columns, for value() below.
    const auto rows = herd::loadCoefficients(db, CoefficientTable::ContainerVolume);
    const auto& info = herd::coefficientTable(CoefficientTable::ContainerVolume);
    ASSERT_GE(rows.size(), 3u);
    // The first row has id 1.
    EXPECT_EQ(rows[0].id, 1);
    // Groups 1 and 2 take row 1 whatever their own row is.
    db.exec("UPDATE t_group_animal SET id_container_volume_coef = 3 WHERE id = 2");
    const auto again = herd::loadCoefficients(db, CoefficientTable::ContainerVolume);
    EXPECT_NE(std::find(again[0].groups.begin(), again[0].groups.end(), "Bydło mięsne"), again[0].groups.end());
    // Taken from the first load: only that group takes row 2.
    EXPECT_EQ(rows[1].groups, std::vector<std::string>{"Świnie"});
    // value() looks the column up through the table description; row 1 holds 20.
    EXPECT_EQ(rows[0].value(info, "coef_ZnGce"), 20.0);
    EXPECT_FALSE(rows[1].value(info, "coef_ZnGce").has_value()) << "missing stays missing, not 0";

    // The nitrogen-equivalents table is read the same way, with a name and a kind per row.
    const auto equivalents = herd::loadCoefficients(db, CoefficientTable::NitrogenEquivalents);
    const auto& eq = herd::coefficientTable(CoefficientTable::NitrogenEquivalents);
    ASSERT_GE(equivalents.size(), 3u);
    EXPECT_EQ(equivalents[2].name, "Świnie");
    EXPECT_EQ(equivalents[2].kind, "Nawozy naturalne mieszane i inne");
    // An empty autumn value in the shipped row stays missing.
    EXPECT_FALSE(equivalents[2].value(eq, "term_autumn_Fr_s").has_value());
}

TEST_F(StorageCoefficients, AValueIsTypedAsTextAndCheckedInCore)
{
    struct Case {
        CoefficientTable table;
        std::int64_t id;
        const char* column;
        const char* text;
        std::optional<double> stored; // when accepted
        std::optional<Kind> refused;
        const char* message = "";
    };
    const auto container = CoefficientTable::ContainerVolume;
    const auto equivalents = CoefficientTable::NitrogenEquivalents;
    // Cases run in order on the same rows, so later checks see the last value accepted. A comma or
    // a dot decimal is accepted and surrounding spaces are trimmed. Empty text stores NULL.
    const Case cases[] = {
        {container, 2, "coef_ZnGce", "1,5", 1.5, {}},
        {container, 2, "coef_ZnGce", " 2.25 ", 2.25, {}},
        {container, 2, "coef_ZnGce", "", std::nullopt, {}},
        {container, 2, "coef_ZnGce", "-", {}, Kind::NotANumber,
         "Nieprawidłowa wartość pola \"Pojemność zbiornika na gnojowicę na 1 DJP\": \"-\" nie jest liczbą."},
        {container, 2, "F", "abc", {}, Kind::NotANumber,
         "Nieprawidłowa wartość pola \"Mnożnik F (zadaszenie płyty lub przykrycie zbiornika)\": \"abc\" nie jest "
         "liczbą."},
        {container, 2, "coef_po", "-3", {}, Kind::OutOfRange,
         "Wartość \"-3\" pola \"Powierzchnia płyty obornikowej na 1 DJP\" jest poza zakresem (najmniejsza "
         "dopuszczalna wartość: 0)."},
        {equivalents, 3, "term_spring_Gn", "0,7", 0.7, {}},
        {equivalents, 3, "term_spring_Gn", "1,01", {}, Kind::OutOfRange,
         "Wartość \"1,01\" pola \"Wiosna - gnojówka\" jest poza zakresem (od 0 do 1)."},
        {equivalents, 3, "name_ist_nitr", "1", {}, Kind::UnknownField,
         "Nieznane pole \"name_ist_nitr\" tabeli t_nitr_fert_by_time."},
        {container, 2, "coef_po; DROP TABLE t_info", "1", {}, Kind::UnknownField,
         "Nieznane pole \"coef_po; DROP TABLE t_info\" tabeli t_container_volume_coef."},
        {container, 99, "A", "1", {}, Kind::UnknownRow,
         "Nie ma wiersza 99 w tabeli \"Współczynniki wymiarów płyt i zbiorników\"."},
    };
    for (const auto& c : cases) {
        const auto& info = herd::coefficientTable(c.table);
        SCOPED_TRACE(std::string(info.name) + " " + c.column + "=" + c.text);
        try {
            // Each refusal must throw before anything is stored; the ASSERT below fails the case
            // if a refusal was expected but the value went through.
            herd::setCoefficient(db, c.table, c.id, c.column, c.text);
            ASSERT_FALSE(c.refused) << "accepted";
            EXPECT_EQ(stored(info.name, c.id, c.column), c.stored);
        } catch (const herd::StorageInputError& e) {
            // An unexpected refusal fails here, showing its message.
            ASSERT_TRUE(c.refused) << e.what();
            EXPECT_EQ(e.kind(), *c.refused);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // coef_po and F keep the shipped copy's values, because their only settings were refused.
    EXPECT_EQ(stored("t_container_volume_coef", 2, "coef_po"), 14.0) << "a refused value leaves the stored one";
    EXPECT_EQ(stored("t_container_volume_coef", 2, "F"), 1.0);
    EXPECT_EQ(stored("t_nitr_fert_by_time", 3, "term_spring_Gn"), 0.7);
    // t_info can still be counted after the column name with SQL in it.
    EXPECT_TRUE(db.scalar<std::int64_t>("SELECT count(*) FROM t_info").has_value());
}

TEST_F(StorageCoefficients, AMissingValueIsDescribedByTableRowColumnAndLabel)
{
    // A located value is described as table, row and column, followed by the column's label in
    // quotes.
    EXPECT_EQ(herd::describe({"t_container_volume_coef", 2, "coef_ZnGce"}),
              "t_container_volume_coef, wiersz 2, kolumna coef_ZnGce (\"Pojemność zbiornika na gnojowicę na 1 DJP\")");
    // Columns outside the coefficient tables, here of t_type_animal, have labels too.
    EXPECT_EQ(herd::describe({"t_type_animal", 17, "coef_DJP"}),
              "t_type_animal, wiersz 17, kolumna coef_DJP (\"Wsp. przeliczenia na DJP\")");
    // An empty column means the row itself is missing, and the text says so.
    EXPECT_EQ(herd::describe({"t_container_volume_coef", 99, ""}), "t_container_volume_coef: brak wiersza 99");
}

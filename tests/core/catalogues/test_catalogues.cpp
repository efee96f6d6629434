// The fertilizer catalogues, the kind of droppings of the animal groups and the reference
// coefficients of the plan entered by the adviser.

#include "../store/test_support.h"
#include "catalogues/catalogues.h"
#include "catalogues/reference_tables.h"
#include "util/polish_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace zentrix;
using namespace zentrix::catalogues;
using namespace zentrix::testing;
using store::Database;

namespace {

struct Catalogues : ::testing::Test {
    TempDir dir;
    Database db = openShippedCopy(dir);

    std::int64_t rows(const char* table)
    {
        return db.scalar<std::int64_t>(std::string("SELECT count(*) FROM ") + table).value_or(-1);
    }
};

TEST_F(Catalogues, NewNaturalRowIsStoredWithItsChoices)
{
    auto record = CatalogueRecord::create(Catalogue::Natural);
    EXPECT_TRUE(record.isNew());
    record.setText(db, "name", "  Obornik kurzy ");
    record.setText(db, "P", "2,5");
    record.setText(db, "Ca", "4.1");
    record.setText(db, "id_type", "Plynny");
    record.setText(db, "id_natural_fert", "12");
    record.setText(db, "id_group_ob_przed", "Gnojowica");
    EXPECT_TRUE(record.isModified());
    const auto id = record.post(db);

    const auto row = loadCatalogueRow(db, Catalogue::Natural, id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, "Obornik kurzy");
    EXPECT_DOUBLE_EQ(row->number("P").value_or(0), 2.5);
    EXPECT_DOUBLE_EQ(row->number("Ca").value_or(0), 4.1);
    EXPECT_FALSE(row->number("N"));
    EXPECT_EQ(row->choice("id_type"), 2);
    EXPECT_EQ(row->choice("id_natural_fert"), 12);
    EXPECT_EQ(row->choice("id_group_ob_przed"), 4);
    EXPECT_FALSE(row->choice("id_term"));
}

TEST_F(Catalogues, ValuesAFieldCannotTakeAreRefusedAndNothingChanges)
{
    const auto before = rows("t_list_mineral_sprav");
    auto record = CatalogueRecord::edit(db, Catalogue::Mineral, 3);
    const auto stored = record.row();
    struct Case {
        const char* column;
        const char* text;
        CatalogueError::Kind kind;
        const char* label;
    };
    const Case cases[] = {
        {"N", "dużo", CatalogueError::Kind::NotANumber, "Poziom azotu (kg/100kg)"},
        {"K20", "1,2,3", CatalogueError::Kind::NotANumber, "Poziom potasu (kg/100kg)"},
        {"CaO", "-4", CatalogueError::Kind::OutOfRange, "Poziom wapna (kg/100kg)"},
        {"Comments", "x", CatalogueError::Kind::UnknownField, "Comments"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        try {
            record.setText(db, c.column, c.text);
            ADD_FAILURE() << "accepted";
        } catch (const CatalogueError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_NE(std::string(e.what()).find(c.label), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(record.isModified());
    EXPECT_EQ(record.row().numbers, stored.numbers);

    auto natural = CatalogueRecord::create(Catalogue::Natural);
    EXPECT_THROW(natural.setText(db, "id_type", "Gazowy"), CatalogueError);
    EXPECT_THROW(natural.setText(db, "id_term", "9999"), CatalogueError);
    EXPECT_EQ(rows("t_list_mineral_sprav"), before);
}

TEST_F(Catalogues, SearchFindsNamesAndNumbersWithoutRegardToCase)
{
    const auto all = loadCatalogue(db, Catalogue::Mineral);
    const auto urea = loadCatalogue(db, Catalogue::Mineral, "MOCZNIK");
    ASSERT_FALSE(urea.empty());
    EXPECT_LT(urea.size(), all.size());
    for (const auto& r : urea)
        EXPECT_NE(app::toUpperPolish(r.name).find("MOCZNIK"), std::string::npos) << r.name;
    EXPECT_EQ(loadCatalogue(db, Catalogue::Mineral, "  ").size(), all.size());
    // Polish letters fold too; numbers are found as shown, with a decimal comma.
    const auto ammonium = loadCatalogue(db, Catalogue::Mineral, "saletra AMONOWA");
    EXPECT_FALSE(ammonium.empty());
    EXPECT_FALSE(loadCatalogue(db, Catalogue::Mineral, "20,5").empty());
}

TEST_F(Catalogues, ListsAreInPolishOrder)
{
    const auto inOrder = [](const auto& rows) {
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (util::polishLess(rows[i].name, rows[i - 1].name))
                return ::testing::AssertionFailure() << rows[i - 1].name << " before " << rows[i].name;
        return ::testing::AssertionSuccess();
    };
    for (auto c : {Catalogue::Natural, Catalogue::Mineral}) {
        const auto rows = loadCatalogue(db, c);
        ASSERT_GT(rows.size(), 10u);
        EXPECT_TRUE(inOrder(rows));
    }
    EXPECT_TRUE(inOrder(loadAnimalGroups(db)));
    // "Świnie" after "Strusie" and before "Tchórze", not where their ids put them.
    const auto groups = loadAnimalGroups(db);
    const auto at = [&](const char* name) {
        return std::find_if(groups.begin(), groups.end(), [&](const AnimalGroup& g) { return g.name == name; }) -
               groups.begin();
    };
    EXPECT_LT(at("Strusie"), at("Świnie"));
    EXPECT_LT(at("Świnie"), at("Tchórze"));
}

TEST_F(Catalogues, DeletingACatalogueRowLeavesTheFarmRecords)
{
    db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name) VALUES (11001, 1, 10, 'Obornik')");
    EXPECT_TRUE(deleteCatalogueRow(db, Catalogue::Natural, 11001));
    EXPECT_FALSE(loadCatalogueRow(db, Catalogue::Natural, 11001));
    EXPECT_EQ(rows("t_list_natural"), 1);
    EXPECT_FALSE(deleteCatalogueRow(db, Catalogue::Natural, 11001));
}

TEST_F(Catalogues, OnlySevenGroupsChangeTheirKindOfDroppings)
{
    for (const auto& g : loadAnimalGroups(db)) {
        SCOPED_TRACE(g.id);
        const bool editable = g.id == 12 || g.id == 13 || g.id == 14 || g.id == 15 || g.id == 18 || g.id == 19 ||
                              g.id == 29;
        EXPECT_EQ(groupKindEditable(g.id), editable);
        if (!editable) {
            // Whatever is stored, nothing is shown and nothing can be set.
            EXPECT_EQ(groupKindText(g), "");
            try {
                setGroupKind(db, g.id, "1");
                ADD_FAILURE() << "changed";
            } catch (const CatalogueError& e) {
                EXPECT_EQ(e.kind(), CatalogueError::Kind::NotAllowed);
            }
        }
    }
    setGroupKind(db, 19, "Gnojowica");
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT chk_pom_odch FROM t_group_animal WHERE id = 19"), 0);
    setGroupKind(db, 19, "1");
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT chk_pom_odch FROM t_group_animal WHERE id = 19"), 1);
    EXPECT_THROW(setGroupKind(db, 19, "2"), CatalogueError);
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT chk_pom_odch FROM t_group_animal WHERE id = 19"), 1);
}

TEST_F(Catalogues, ReferenceValuesAreEnteredAsTypedAndCheckedFirst)
{
    // The adviser enters a crop's phosphorus coefficient over the shipped one.
    const auto crops = loadReference(db, ReferenceTable::Culture);
    ASSERT_FALSE(crops.empty());
    const auto& info = referenceTable(ReferenceTable::Culture);
    EXPECT_EQ(db.scalar<double>("SELECT P2O5_coef FROM t_culture WHERE id = 1"), 0.912);
    setReferenceValue(db, ReferenceTable::Culture, 1, "P2O5_coef", "1,25");
    EXPECT_EQ(db.scalar<double>("SELECT P2O5_coef FROM t_culture WHERE id = 1"), 1.25);

    struct Case {
        ReferenceTable table;
        const char* column;
        const char* text;
    };
    const Case refused[] = {
        {ReferenceTable::Culture, "P2O5_coef", "x"},
        {ReferenceTable::Culture, "id_bob", "2"},
        {ReferenceTable::Culture, "id_group_culture_all", "999"},
        {ReferenceTable::Culture, "id_group_culture_all", "1,5"},
        {ReferenceTable::SoilCategory, "coef_n", "1,5"},
        {ReferenceTable::TypeAcidity, "g_s", "-1"},
        {ReferenceTable::Culture, "uprawa", "Owies"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.column) + "=" + c.text);
        EXPECT_THROW(setReferenceValue(db, c.table, 1, c.column, c.text), CatalogueError);
    }
    EXPECT_EQ(db.scalar<double>("SELECT P2O5_coef FROM t_culture WHERE id = 1"), 1.25);
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT id_bob FROM t_culture WHERE id = 1"), 0);
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT id_group_culture_all FROM t_culture WHERE id = 1"), 1);

    try {
        setReferenceValue(db, ReferenceTable::Culture, 1, "P2O5_coef", "abc");
    } catch (const CatalogueError& e) {
        EXPECT_NE(std::string(e.what()).find(info.column("P2O5_coef")->label), std::string::npos);
    }
    // An empty text clears the value back to "missing".
    setReferenceValue(db, ReferenceTable::Culture, 1, "P2O5_coef", "");
    EXPECT_FALSE(db.scalar<double>("SELECT P2O5_coef FROM t_culture WHERE id = 1"));
    EXPECT_THROW(setReferenceValue(db, ReferenceTable::TypePlant, 999, "res", "1"), CatalogueError);
    setReferenceValue(db, ReferenceTable::Culture, 1, "id_bob", "1");
    EXPECT_EQ(db.scalar<std::int64_t>("SELECT id_bob FROM t_culture WHERE id = 1"), 1);
}

TEST_F(Catalogues, EveryReferenceTableLoadsItsDescribedColumns)
{
    for (auto t : kAllReferenceTables) {
        const auto& info = referenceTable(t);
        SCOPED_TRACE(info.name);
        const auto loaded = loadReference(db, t);
        EXPECT_FALSE(loaded.empty());
        for (const auto& r : loaded)
            EXPECT_EQ(r.values.size(), info.values.size());
        EXPECT_EQ(referenceTableByName(info.name), t);
    }
    // The crops in Polish order of their names.
    const auto crops = loadReference(db, ReferenceTable::Culture);
    for (std::size_t i = 1; i < crops.size(); ++i)
        EXPECT_FALSE(util::polishLess(crops[i].name, crops[i - 1].name));
}

} // namespace

TEST(CatalogueValues, WhatTheCatalogueDoesNotHaveIsUnknown)
{
    using catalogues::Catalogue;
    struct Case {
        Catalogue catalogue;
        const char* column;
        std::optional<double> value;
        bool unknown;
    };
    const Case cases[] = {
        {Catalogue::Natural, "N", 0.0, true}, // the natural catalogue's N is 0 in every row
        {Catalogue::Natural, "N", 4.5, false},
        {Catalogue::Natural, "P", std::nullopt, true},
        {Catalogue::Natural, "P", 0.0, false},
        {Catalogue::Mineral, "N", 0.0, false}, // a mineral fertilizer without nitrogen
        {Catalogue::Mineral, "CaO", std::nullopt, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalogues::catalogueValueUnknown(c.catalogue, c.column, c.value), c.unknown)
            << c.column << " " << c.value.value_or(-1);
}

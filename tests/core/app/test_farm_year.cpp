#include "app/clients.h"
#include "app/farm_year.h"
#include "herd/herd_messages.h"
#include "herd/herd_store.h"
#include "store/test_support.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zentrix;
using namespace zentrix::testing;

TEST(FarmYear, OnlyAYearOfTheYearTableIsAFarmYear)
{
    TempDir dir;
    store::Database db = openShippedCopy(dir);
    app::NewClient c;
    c.code = "123456781";
    c.name = "KOWALSKI JAN";
    c.yearId = *app::yearIdOf(db, 2025);
    c.woj = 2;
    c.pow = 1;
    c.place = app::communes(db, 2, 1).front().id;
    const auto id = app::addClient(db, c);
    const auto y2024 = *app::yearIdOf(db, 2024);

    using Kind = app::FarmYearError::Kind;
    struct Case {
        const char* what;
        std::optional<std::int64_t> idYear; // nothing: NULL
        std::optional<Kind> refusal;        // nothing: accepted
    };
    const Case cases[] = {
        {"the client's year", y2024, std::nullopt},
        {"year 0", 0, Kind::NoYear},
        {"no year", std::nullopt, Kind::NoYear},
        {"an id the year table does not hold", 999999, Kind::NoYear},
        {"a negative id", -1, Kind::NoYear},
    };
    for (const auto& k : cases) {
        if (k.idYear)
            db.exec("UPDATE t_info SET id_year = ?1 WHERE id = ?2", *k.idYear, id);
        else
            db.exec("UPDATE t_info SET id_year = NULL WHERE id = ?1", id);
        try {
            const auto fy = app::farmYearOfClient(db, id);
            EXPECT_FALSE(k.refusal) << k.what << " accepted";
            EXPECT_EQ(fy, (app::FarmYear{id, *k.idYear})) << k.what;
        } catch (const app::FarmYearError& e) {
            ASSERT_TRUE(k.refusal) << k.what << ": " << e.what();
            EXPECT_EQ(e.kind(), *k.refusal) << k.what;
            EXPECT_EQ(e.what(), "Klient o numerze " + std::to_string(id) + " nie ma wybranego roku gospodarczego.");
        }
        // The herd operations ask the same question and get the same answer.
        try {
            EXPECT_EQ(herd::currentFarmYear(db, id), (app::FarmYear{id, k.idYear.value_or(0)})) << k.what;
            EXPECT_FALSE(k.refusal) << k.what << " accepted by the herd";
        } catch (const herd::HerdError& e) {
            EXPECT_TRUE(k.refusal) << k.what;
            EXPECT_EQ(e.kind(), herd::HerdError::Kind::NoCurrentYear) << k.what;
        }
    }
    try {
        app::farmYearOfClient(db, id + 1000);
        ADD_FAILURE() << "no such client";
    } catch (const app::FarmYearError& e) {
        EXPECT_EQ(e.kind(), Kind::UnknownClient);
        EXPECT_EQ(e.what(), "Nie ma klienta o numerze " + std::to_string(id + 1000) + ".");
    }
}

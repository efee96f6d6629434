#pragma once

// Farm records the plan and natural-fertilizer tests write straight into a fresh copy of the
// shipped database: a client, its parcels, natural-fertilizer doses on them and contract lines.

#include "../store/test_support.h"
#include "app/context.h"
#include "store/database.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zentrix::testing {

// A client ("Gospodarstwo") working on year `yearId`.
inline app::FarmYear addClient(store::Database& db, std::int64_t yearId)
{
    db.exec("INSERT INTO t_info (name_firm, id_year) VALUES ('Gospodarstwo', ?1)", yearId);
    return {db.lastInsertRowId(), yearId};
}

// A parcel "A" of `area` ha; returns its id.
inline std::int64_t addParcel(store::Database& db, app::FarmYear fy, double area)
{
    db.exec("INSERT INTO t_plan_nawozovy (id_info, id_year, rol_dz, pow_h) VALUES (?1, ?2, 'A', ?3)",
            fy.clientId, fy.yearId, area);
    return db.lastInsertRowId();
}

// A dose (t/ha) of the natural fertilizer `fertilizer` on a parcel in the application term
// `term`; returns the application's id.
inline std::int64_t addNaturalDose(store::Database& db, std::int64_t parcel, std::int64_t fertilizer, double dose,
                                   int term)
{
    db.exec("INSERT INTO t_plan_nawozovy_natural_detail (id_plan_nawozovy, id_term, id_naw_natural, "
            "col_naw_natur_tn) VALUES (?1, ?2, ?3, ?4)",
            parcel, term, fertilizer, dose);
    return db.lastInsertRowId();
}

// A contract of the farm-year with one line of `quantity` of a fertilizer; returns the line's id.
inline std::int64_t addContractLine(store::Database& db, app::FarmYear fy, std::int64_t fertilizer, double quantity)
{
    db.exec("INSERT INTO t_contract (id_info, id_year) VALUES (?1, ?2)", fy.clientId, fy.yearId);
    db.exec("INSERT INTO t_contract_detail (id_contract, id_year, id_naw, col_naw) VALUES (?1, ?2, ?3, ?4)",
            db.lastInsertRowId(), fy.yearId, fertilizer, quantity);
    return db.lastInsertRowId();
}

// A fresh copy of the shipped database with one client working on year 10 (2024).
struct FarmYearTest : ::testing::Test {
    TempDir dir;
    store::Database db = openShippedCopy(dir);
    app::FarmYear fy = addClient(db, 10);
};

} // namespace zentrix::testing

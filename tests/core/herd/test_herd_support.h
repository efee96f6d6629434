#pragma once

// A fresh copy of the shipped database with a client, and animal types whose coefficients the
// test sets itself (the shipped reference data leaves many of them empty).

#include "../store/test_support.h"
#include "app/context.h"
#include "store/database.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace zentrix::testing {

// The coefficients a test gives an animal type; every one not named is left empty.
struct TypeCoefficients {
    std::optional<double> coefDJP, timeP;
    std::optional<double> glProd, glZaw, plProd, plZaw, plgProd, plgZaw, bzProd, bzZaw, soProd, soZaw;
    std::optional<double> warKon;
    int gC = 1, pC = 1, bzC = 1, soC = 1;
    int wOg = 0, wOp = 0, wOpg = 0, wBz = 0, wSo = 0;
};

struct HerdDb {
    TempDir dir;
    store::Database db = openShippedCopy(dir);

    // A client worked on year `yearId`, with the simplified-processing flag `obSView` (empty
    // leaves the column NULL).
    app::FarmYear addClient(std::int64_t yearId, std::optional<int> obSView = std::nullopt)
    {
        db.exec("INSERT INTO t_info (name_firm, code_firm, id_year, Ob_s_view) VALUES ('TEST', '123456789', ?1, ?2)",
                yearId, obSView);
        return {db.lastInsertRowId(), yearId};
    }

    // Overwrites every coefficient of an existing type with these.
    void setType(std::int64_t typeId, const TypeCoefficients& t)
    {
        auto st = db.prepare(
            "UPDATE t_type_animal SET coef_DJP = ?2, time_p = ?3, gl_ob_prod_sz = ?4, gl_ob_zaw = ?5, "
            "pl_ob_prod_sz = ?6, pl_ob_zaw = ?7, pl_ob_g_prod_sz = ?8, pl_ob_g_zaw = ?9, bz_gpo_sz = ?10, "
            "bz_gpo_zaw = ?11, So_od_prod_sz = ?12, So_od_zaw = ?13, war_kon = ?14, G_c = ?15, P_c = ?16, "
            "Bz_c = ?17, So_c = ?18, w_og = ?19, w_op = ?20, w_opg = ?21, w_bz = ?22, w_so = ?23 WHERE id = ?1");
        st.bindAll(typeId, t.coefDJP, t.timeP, t.glProd, t.glZaw, t.plProd, t.plZaw, t.plgProd, t.plgZaw, t.bzProd,
                   t.bzZaw, t.soProd, t.soZaw, t.warKon, t.gC, t.pC, t.bzC, t.soC, t.wOg, t.wOp, t.wOpg, t.wBz,
                   t.wSo);
        st.run();
        if (db.changes() != 1)
            throw std::runtime_error("no animal type " + std::to_string(typeId));
    }

    std::int64_t herdRowCount()
    {
        return db.scalar<std::int64_t>("SELECT count(*) FROM t_obrot_stada").value_or(-1);
    }

    // One stored column of a herd row (names come from the test's own literals).
    std::optional<double> stored(std::int64_t rowId, const std::string& column)
    {
        return db.scalar<double>("SELECT " + column + " FROM t_obrot_stada WHERE id = ?1", rowId);
    }
};

} // namespace zentrix::testing

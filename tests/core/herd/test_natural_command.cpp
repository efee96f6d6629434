// The generation command of the page " Nawozy naturalne " (its questions, the balances and
// nutrient contents it recomputes, all or nothing) and the deletion of an entry.

#include "herd/natural_command.h"
#include "../plan/test_farm_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace zentrix;
using namespace zentrix::testing;
using store::Database;

namespace {

// Inserts a herd row directly in SQL, bypassing HerdRow, with a deep-litter production in tonnes
// and its nitrogen. The animal type is the lowest type id in the given group.
void addDeepLitter(Database& db, app::FarmYear fy, int group, double tonnes, double nitrogen)
{
    db.exec("INSERT INTO t_obrot_stada (id_info, id_year, id_type_animal, gl_ob_prod_og, gl_ob_og_v_naw) "
            "VALUES (?1, ?2, (SELECT min(id) FROM t_type_animal WHERE id_group_animal = ?3), ?4, ?5)",
            fy.clientId, fy.yearId, group, tonnes, nitrogen);
}

struct Balance {
    std::optional<double> quantity, used, sold, saldo, proc, p2o5, k2o, mg, cao;
};

// Reads one list entry's balance and nutrient columns, restricted to the farm-year. Returns
// nullopt when this farm-year has no such entry. The SQL placeholders ?1, ?2 and ?3 follow the
// bind order client, year, id.
std::optional<Balance> balance(Database& db, app::FarmYear fy, std::int64_t id)
{
    auto st = db.prepare("SELECT col_natural, col_inv, col_p, saldo, Proc_saldo, col_P2O5, col_K2O, col_Mg, "
                         "col_CaO FROM t_list_natural WHERE id = ?3 AND id_info = ?1 AND id_year = ?2");
    st.bindAll(fy.clientId, fy.yearId, id);
    if (!st.step())
        return std::nullopt;
    return Balance{st.getOptDouble(0), st.getOptDouble(1), st.getOptDouble(2), st.getOptDouble(3),
                   st.getOptDouble(4), st.getOptDouble(5), st.getOptDouble(6), st.getOptDouble(7),
                   st.getOptDouble(8)};
}

std::int64_t entries(Database& db, app::FarmYear fy)
{
    return *db.scalar<std::int64_t>("SELECT count(*) FROM t_list_natural WHERE id_info = ?1 AND id_year = ?2",
                                    fy.clientId, fy.yearId);
}

// Returns the entry's id_1 column, which is the key deleteNaturalEntry takes, not the id used
// everywhere else.
std::int64_t rowKey(Database& db, app::FarmYear fy, std::int64_t id)
{
    return *db.scalar<std::int64_t>("SELECT id_1 FROM t_list_natural WHERE id = ?3 AND id_info = ?1 AND id_year = ?2",
                                    fy.clientId, fy.yearId, id);
}

// Records the questions asked and answers them from a script.
struct Asker {
    std::vector<std::string> asked;
    bool answer = true;
    herd::Question question()
    {
        return [this](std::string_view q) {
            asked.emplace_back(q);
            return answer;
        };
    }
};

struct NaturalCommand : FarmYearTest {};

} // namespace

TEST_F(NaturalCommand, WithoutParcelsItAsksTheFirstQuestionOnlyAndNoLeavesEverythingAsItWas)
{
    addDeepLitter(db, fy, 1, 10, 40);
    // The confirmation is answered No for the first call. The offer question keeps its default
    // Yes.
    Asker confirm{{}, false}, offer;
    int registerRuns = 0;
    const auto recalc = [&](Database&, app::FarmYear) { ++registerRuns; };

    auto outcome = herd::generateNaturalFertilizers(db, fy, confirm.question(), offer.question(), recalc);
    // Without parcels, exactly one question is asked: the no-parcels variant.
    EXPECT_EQ(confirm.asked, std::vector<std::string>{std::string(herd::kGenerateQuestionNoParcels)});
    EXPECT_FALSE(outcome.generated);
    EXPECT_FALSE(outcome.storageOutOfDate);
    EXPECT_EQ(entries(db, fy), 0) << "a farm-year never generated has no entries";
    EXPECT_TRUE(offer.asked.empty());

    confirm.answer = true;
    // Answering Yes generates the list. This farm-year ends up with three entries.
    outcome = herd::generateNaturalFertilizers(db, fy, confirm.question(), offer.question(), recalc);
    EXPECT_TRUE(outcome.generated);
    EXPECT_TRUE(outcome.storageOutOfDate);
    EXPECT_EQ(entries(db, fy), 3);
    EXPECT_EQ(outcome.list.size(), 3u);
    // Without parcels the recalculation callback is never called, even though one was supplied.
    EXPECT_TRUE(offer.asked.empty()) << "no parcels: the register recalculation is not offered";
    EXPECT_FALSE(outcome.registerOffered);
    EXPECT_EQ(registerRuns, 0);
}

TEST_F(NaturalCommand, WithParcelsItWarnsAndOffersTheRegisterRecalculation)
{
    addDeepLitter(db, fy, 1, 10, 40);
    // A single parcel switches the command to the with-parcels question and to the register offer.
    addParcel(db, fy, 1.0);
    struct Case {
        const char* label;
        bool offerAnswer;
        bool recalcAvailable;
        bool offered;
        int runs;
    };
    const Case cases[] = {
        {"offer answered Yes", true, true, true, 1},
        {"offer answered No", false, true, true, 0},
        {"no register recalculation yet: answered as without parcels", true, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Asker confirm, offer{{}, c.offerAnswer};
        int runs = 0;
        // A default-constructed RegisterRecalculation is empty. The third case passes it as it is,
        // and then no offer is made.
        herd::RegisterRecalculation recalc;
        if (c.recalcAvailable)
            recalc = [&](Database&, app::FarmYear f) {
                EXPECT_EQ(f, fy);
                ++runs;
            };
        const auto outcome = herd::generateNaturalFertilizers(db, fy, confirm.question(), offer.question(), recalc);
        EXPECT_EQ(confirm.asked, std::vector<std::string>{std::string(herd::kGenerateQuestionWithParcels)});
        EXPECT_TRUE(outcome.generated);
        EXPECT_EQ(outcome.registerOffered, c.offered);
        EXPECT_EQ(offer.asked.size(), c.offered ? 1u : 0u);
        if (c.offered) {
            // The offer text is compared exactly, including its trailing space.
            EXPECT_EQ(offer.asked.front(), "Nawozy naturalne zostały przeliczone. Czy chcesz przeliczyć Rejestr nawożenia teraz? ");
        }
        EXPECT_EQ(runs, c.runs);
        // The outcome reports a recalculation only when the callback actually ran.
        EXPECT_EQ(outcome.registerRecalculated, c.runs == 1);
    }
}

TEST_F(NaturalCommand, BalancesAndNutrientsAreRecomputedForEveryEntry)
{
    addDeepLitter(db, fy, 1, 100, 400);
    // The catalogue row for entry 11001 gets fixed nutrient values, with calcium left NULL.
    db.exec("UPDATE t_list_natural_sprav SET P = 2.8, K2O = 6.5, MgO = 1.5, Ca = NULL WHERE id = 11001");
    // Bought in earlier, with a stale balance; used on a parcel and sold in part.
    db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, chk_zakup, chk_add, "
            "col_P2O5, saldo, Proc_saldo) VALUES (934, ?1, ?2, 'Obornik kupiony', 40, 1, 1, 1.7, 40, 0)",
            fy.clientId, fy.yearId);
    const auto parcel = addParcel(db, fy, 2.0);
    addNaturalDose(db, parcel, 11001, 30, 2); // 60 t
    addNaturalDose(db, parcel, 934, 10, 2);   // 20 t
    addContractLine(db, fy, 11001, 15);
    addContractLine(db, fy, 934, 10);

    Asker confirm, offer;
    herd::generateNaturalFertilizers(db, fy, confirm.question(), offer.question());

    // The generated entry holds 100 t. 60 t are used and 15 t sold, so the saldo is 100 − 60 − 15
    // = 25 and the share is (60 + 15) / 100 = 75%.
    const auto generated = *balance(db, fy, 11001);
    EXPECT_DOUBLE_EQ(*generated.used, 60);
    EXPECT_DOUBLE_EQ(*generated.sold, 15);
    EXPECT_DOUBLE_EQ(*generated.saldo, 25);
    EXPECT_DOUBLE_EQ(*generated.proc, 75);
    EXPECT_DOUBLE_EQ(*generated.p2o5, 2.8);
    EXPECT_DOUBLE_EQ(*generated.k2o, 6.5);
    EXPECT_DOUBLE_EQ(*generated.mg, 1.5);
    EXPECT_DOUBLE_EQ(*generated.cao, 0) << "an empty catalogue value is stored as 0";

    // The bought entry: 40 − 20 − 10 = 10 remain, and (20 + 10) / 40 = 75%. Its stale saldo of 40
    // is replaced.
    const auto bought = *balance(db, fy, 934);
    EXPECT_DOUBLE_EQ(*bought.quantity, 40);
    EXPECT_DOUBLE_EQ(*bought.used, 20);
    EXPECT_DOUBLE_EQ(*bought.sold, 10);
    EXPECT_DOUBLE_EQ(*bought.saldo, 10);
    EXPECT_DOUBLE_EQ(*bought.proc, 75);
    EXPECT_DOUBLE_EQ(*bought.p2o5, 1.7) << "no catalogue row: its contents stay";

    // Entry 40001 has no quantity. Its saldo is 0 and its share is left empty rather than divided
    // by zero.
    const auto fixed = *balance(db, fy, 40001);
    EXPECT_DOUBLE_EQ(*fixed.saldo, 0);
    EXPECT_FALSE(fixed.proc) << "no quantity: no share";
}

TEST_F(NaturalCommand, MixedItemsKeepTheirAveragedNutrients)
{
    // Ob_mix = 1 makes the generation produce the mixed item 20001.
    db.exec("UPDATE t_info SET Ob_mix = 1 WHERE id = ?1", fy.clientId);
    db.exec("UPDATE t_list_natural_sprav SET P = 3, K2O = 5, MgO = 1, Ca = 4 WHERE id = 11001");
    db.exec("UPDATE t_list_natural_sprav SET P = 5, K2O = 7, MgO = 2, Ca = 6 WHERE id = 11003");
    addDeepLitter(db, fy, 1, 10, 40);
    addDeepLitter(db, fy, 3, 10, 40);
    Asker confirm, offer;
    herd::generateNaturalFertilizers(db, fy, confirm.question(), offer.question());

    const auto mixed = *balance(db, fy, 20001);
    // Each nutrient is the mean of the two sources' catalogue values: (3 + 5) / 2 = 4, (5 + 7) / 2
    // = 6, (1 + 2) / 2 = 1.5 and (4 + 6) / 2 = 5. Both sources hold 10 t.
    EXPECT_DOUBLE_EQ(*mixed.p2o5, 4) << "not the catalogue row 20001, which holds 0";
    EXPECT_DOUBLE_EQ(*mixed.k2o, 6);
    EXPECT_DOUBLE_EQ(*mixed.mg, 1.5);
    EXPECT_DOUBLE_EQ(*mixed.cao, 5);
    // The mixed saldo is the sum of both deep-litter productions: 10 + 10 = 20.
    EXPECT_DOUBLE_EQ(*mixed.saldo, 20);
}

TEST_F(NaturalCommand, AFailureAfterTheGenerationLeavesTheListAsItWas)
{
    addDeepLitter(db, fy, 1, 10, 40);
    Asker confirm, offer;
    herd::generateNaturalFertilizers(db, fy, confirm.question(), offer.question());
    // The second generation would add entry 11003. The trigger then aborts the balance update of
    // that same entry.
    addDeepLitter(db, fy, 3, 5, 20);
    db.execScript("CREATE TRIGGER refuse_balance BEFORE UPDATE OF col_inv ON t_list_natural WHEN NEW.id = 11003 "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;");

    EXPECT_THROW(herd::generateNaturalFertilizers(db, fy, confirm.question(), offer.question()),
                 store::DatabaseError);
    // After the failure the first generation's state is intact: three entries, no 11003, and 11001
    // keeps its unused 10 t.
    EXPECT_EQ(entries(db, fy), 3);
    EXPECT_FALSE(balance(db, fy, 11003));
    EXPECT_DOUBLE_EQ(*balance(db, fy, 11001)->saldo, 10);
}

TEST_F(NaturalCommand, DeletionIsRefusedOnlyForAnEntryAppliedOnTheFarmYearsParcels)
{
    const app::FarmYear otherYear{fy.clientId, 9};
    const auto otherFarm = addClient(db, 10);
    struct Case {
        const char* label;
        std::optional<app::FarmYear> appliedOn; // a parcel of this farm-year uses the entry
        bool onContract;
        herd::DeleteResult result;
        int contractLines;
    };
    const Case cases[] = {
        {"unused", std::nullopt, false, herd::DeleteResult::Deleted, 0},
        {"applied on a parcel of the farm-year", fy, false, herd::DeleteResult::Refused, 0},
        {"applied on a parcel of another year", otherYear, false, herd::DeleteResult::Deleted, 0},
        {"applied on a parcel of another farm", otherFarm, false, herd::DeleteResult::Deleted, 0},
        {"only on a contract line", std::nullopt, true, herd::DeleteResult::Deleted, 1},
    };
    // Ids start at 951 and grow with each case, so every case works on a fresh entry.
    std::int64_t id = 950;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ++id;
        db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, chk_add) VALUES (?3, ?1, ?2, 'n', 5, 1)",
                fy.clientId, fy.yearId, id);
        if (c.appliedOn)
            addNaturalDose(db, addParcel(db, *c.appliedOn, 1.0), id, 2, 2);
        std::int64_t line = 0;
        if (c.onContract)
            line = addContractLine(db, fy, id, 3);

        Asker confirm;
        const auto outcome = herd::deleteNaturalEntry(db, fy, rowKey(db, fy, id), confirm.question());
        // The confirmation is asked in every case, including the refused one, so the usage check
        // comes after the question.
        EXPECT_EQ(confirm.asked, std::vector<std::string>{"Czy na pewno chcesz usunąć informacje?"});
        EXPECT_EQ(outcome.result, c.result);
        // A contract line does not block the deletion. The outcome only counts it.
        EXPECT_EQ(outcome.contractLines, c.contractLines);
        // The entry survives only when the deletion is refused.
        EXPECT_EQ(balance(db, fy, id).has_value(), c.result == herd::DeleteResult::Refused);
        if (line) {
            EXPECT_EQ(db.scalar<std::int64_t>("SELECT count(*) FROM t_contract_detail WHERE id = ?1", line), 1)
                << "contract lines are kept";
        }
    }
    EXPECT_EQ(std::string(herd::kDeleteRefused),
              "Usuwanie jest zabronione, ponieważ część tego nawozu jest rozprowadzana!");
}

TEST_F(NaturalCommand, DeletionAnsweredNoOrOfAnotherFarmYearsEntryDeletesNothing)
{
    const auto otherFarm = addClient(db, 10);
    db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name) VALUES (960, ?1, ?2, 'n')",
            otherFarm.clientId, otherFarm.yearId);
    db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name) VALUES (961, ?1, ?2, 'n')",
            fy.clientId, fy.yearId);

    Asker no{{}, false};
    // Answering No gives Cancelled and keeps the entry.
    EXPECT_EQ(herd::deleteNaturalEntry(db, fy, rowKey(db, fy, 961), no.question()).result,
              herd::DeleteResult::Cancelled);
    EXPECT_TRUE(balance(db, fy, 961));

    Asker yes;
    // The key belongs to another farm's entry. The result is NotFound, and no question is asked
    // first.
    EXPECT_EQ(herd::deleteNaturalEntry(db, fy, rowKey(db, otherFarm, 960), yes.question()).result,
              herd::DeleteResult::NotFound);
    EXPECT_TRUE(yes.asked.empty());
    EXPECT_TRUE(balance(db, otherFarm, 960));
}

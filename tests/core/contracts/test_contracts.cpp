// Contracts that pass natural fertilizer to another holder: the lines of a new contract, the
// balance they take from the farm's natural-fertilizer list, and the temporary key of an unsaved
// contract.

#include "../plan/test_farm_support.h"
#include "contracts/contracts.h"
#include "plan/balances.h"

#include <gtest/gtest.h>

#include <string>

using namespace zentrix;
using namespace zentrix::testing;
using contracts::ContractError;
using contracts::ContractSession;
using store::Database;

namespace {

constexpr std::int64_t kManure = 11001;
constexpr std::int64_t kSlurry = 14001;
constexpr std::int64_t kEmpty = 13001;

// An entry of the farm-year's natural list with its balance computed.
void addNatural(Database& db, app::FarmYear fy, std::int64_t id, const char* name, double quantity, double nPerTonne)
{
    db.exec("INSERT INTO t_list_natural (id, id_info, id_year, name, col_natural, col_Azot_tn) "
            "VALUES (?3, ?1, ?2, ?4, ?5, ?6)",
            fy.clientId, fy.yearId, id, name, quantity, nPerTonne);
    plan::recalcNn(db, fy, id);
}

struct Balance {
    double sold = -1;
    double saldo = -1;
};

Balance balance(Database& db, app::FarmYear fy, std::int64_t id)
{
    auto st = db.prepare("SELECT coalesce(col_p, 0), saldo FROM t_list_natural WHERE id = ?3 AND id_info = ?1 AND id_year = ?2");
    st.bindAll(fy.clientId, fy.yearId, id);
    EXPECT_TRUE(st.step());
    return {st.getDouble(0), st.getDouble(1)};
}

int count(Database& db, const char* sql)
{
    return static_cast<int>(db.scalar<std::int64_t>(sql).value_or(-1));
}

struct Contracts : FarmYearTest {
    void SetUp() override
    {
        addNatural(db, fy, kManure, "Obornik bydlęcy", 10, 5.5);
        addNatural(db, fy, kSlurry, "Gnojowica świńska", 5, 4);
        addNatural(db, fy, kEmpty, "Gnojówka", 3, 2);
        // Gnojówka is used up by its own contract line.
        addContractLine(db, fy, kEmpty, 3);
        plan::recalcNn(db, fy, kEmpty);
    }
};

TEST_F(Contracts, NewContractLinesAttachOnSaveAndTakeTheirQuantitiesOnlyThen)
{
    auto session = ContractSession::create(db, fy);
    EXPECT_TRUE(session.isNew());
    const auto first = session.addLine();
    session.chooseFertilizer(first, kManure);
    session.setLineText(first, "col_naw", "4,5");
    const auto second = session.addLine();
    session.chooseFertilizer(second, kSlurry);

    // Lines are stored under the temporary negative key and count for nothing yet.
    for (const auto& l : session.lines())
        EXPECT_LT(l.contractId, 0);
    EXPECT_DOUBLE_EQ(balance(db, fy, kManure).saldo, 10);
    EXPECT_DOUBLE_EQ(balance(db, fy, kSlurry).saldo, 5);

    session.setText("nom_contract", "u/1");
    session.setText("name_client", "jan żółć");
    session.setText("data_contract", "3.4.2024");
    const auto id = session.save();

    EXPECT_GT(id, 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM t_contract_detail WHERE id_contract < 0"), 0);
    const auto lines = contracts::loadLines(db, fy, id);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].nawName, "Obornik bydlęcy");
    EXPECT_DOUBLE_EQ(lines[0].colNaw.value_or(0), 4.5);
    EXPECT_DOUBLE_EQ(lines[0].colN.value_or(0), 5.5);
    EXPECT_EQ(lines[0].saleDataBeg, "01.07.2023");
    EXPECT_EQ(lines[0].saleDataEnd, "30.06.2024");
    EXPECT_DOUBLE_EQ(balance(db, fy, kManure).sold, 4.5);
    EXPECT_DOUBLE_EQ(balance(db, fy, kManure).saldo, 5.5);
    EXPECT_DOUBLE_EQ(balance(db, fy, kSlurry).saldo, 0);

    const auto header = contracts::loadContract(db, id);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->nomContract, "U/1");
    EXPECT_EQ(header->nameClient, "JAN ŻÓŁĆ");
    EXPECT_EQ(header->dataContract, "03.04.2024");
}

TEST_F(Contracts, ClosingANewContractWithoutSavingLeavesNothing)
{
    auto session = ContractSession::create(db, fy);
    session.chooseFertilizer(session.addLine(), kManure);
    session.chooseFertilizer(session.addLine(), kSlurry);
    session.close();

    EXPECT_EQ(count(db, "SELECT count(*) FROM t_contract"), 1); // the fixture's own
    EXPECT_EQ(count(db, "SELECT count(*) FROM t_contract_detail"), 1);
    EXPECT_DOUBLE_EQ(balance(db, fy, kManure).saldo, 10);
    EXPECT_DOUBLE_EQ(balance(db, fy, kSlurry).saldo, 5);
}

TEST_F(Contracts, OnlyFertilizersWithSaldoAreOfferedAndTakeWhatIsLeft)
{
    const auto offered = contracts::fertilizerChoices(db, fy);
    ASSERT_EQ(offered.size(), 2u);
    // Polish order: "Gnojowica" before "Obornik"; the used-up Gnojówka is not offered.
    EXPECT_EQ(offered[0].id, kSlurry);
    EXPECT_EQ(offered[1].id, kManure);

    auto session = ContractSession::create(db, fy);
    const auto line = session.addLine();
    try {
        session.chooseFertilizer(line, kEmpty);
        FAIL() << "a used-up fertilizer was accepted";
    } catch (const ContractError& e) {
        EXPECT_EQ(e.kind(), ContractError::Kind::NoBalance);
        EXPECT_NE(std::string(e.what()).find("Gnojówka"), std::string::npos);
    }
    EXPECT_FALSE(session.lines().front().idNaw);

    // Two lines of the same unsaved contract share one saldo.
    session.chooseFertilizer(line, kManure);
    session.setLineText(line, "col_naw", "6");
    const auto second = session.addLine();
    session.chooseFertilizer(second, kManure);
    EXPECT_DOUBLE_EQ(session.lines()[1].colNaw.value_or(0), 4);
    session.save();
    EXPECT_DOUBLE_EQ(balance(db, fy, kManure).saldo, 0);
}

TEST_F(Contracts, BadQuantitiesAreRefusedAndNothingIsStored)
{
    auto session = ContractSession::create(db, fy);
    const auto line = session.addLine();
    session.chooseFertilizer(line, kManure);
    session.save();
    const auto id = session.header().id;
    auto edit = ContractSession::open(db, fy, id);
    const auto lineId = edit.lines().front().id;

    struct Case {
        const char* text;
        ContractError::Kind kind;
    };
    const Case cases[] = {
        {"abc", ContractError::Kind::NotANumber},  {"", ContractError::Kind::NotANumber},
        {"0", ContractError::Kind::OutOfRange},    {"-1", ContractError::Kind::OutOfRange},
        {"10,01", ContractError::Kind::AboveBalance},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            edit.setLineText(lineId, "col_naw", c.text);
            ADD_FAILURE() << "accepted";
        } catch (const ContractError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.column(), "col_naw");
            EXPECT_NE(std::string(e.what()).find("Ilość"), std::string::npos) << e.what();
        }
        EXPECT_DOUBLE_EQ(edit.lines().front().colNaw.value_or(0), 10);
    }
    // A saved line's own quantity is part of what it may take.
    edit.setLineText(lineId, "col_naw", "10");
    edit.setLineText(lineId, "col_naw", "7,25");
    EXPECT_DOUBLE_EQ(balance(db, fy, kManure).saldo, 2.75);

    EXPECT_THROW(edit.setLineText(lineId, "sale_data_end", "31.02.2024"), ContractError);
    EXPECT_THROW(edit.setText("data_contract", "jutro"), ContractError);
    EXPECT_EQ(edit.lines().front().saleDataEnd, "30.06.2024");
}

TEST_F(Contracts, DeletingAContractReturnsItsQuantities)
{
    auto session = ContractSession::create(db, fy);
    session.chooseFertilizer(session.addLine(), kManure);
    session.chooseFertilizer(session.addLine(), kSlurry);
    const auto id = session.save();
    ASSERT_DOUBLE_EQ(balance(db, fy, kManure).saldo, 0);

    contracts::deleteContract(db, fy, id);
    EXPECT_EQ(count(db, "SELECT count(*) FROM t_contract_detail"), 1);
    EXPECT_FALSE(contracts::loadContract(db, id));
    EXPECT_DOUBLE_EQ(balance(db, fy, kManure).saldo, 10);
    EXPECT_DOUBLE_EQ(balance(db, fy, kSlurry).saldo, 5);

    // Another farm-year's contract is not deleted from here.
    const auto other = addClient(db, 10);
    addNatural(db, other, kManure, "Obornik", 2, 1);
    auto foreign = ContractSession::create(db, other);
    foreign.chooseFertilizer(foreign.addLine(), kManure);
    const auto foreignId = foreign.save();
    EXPECT_THROW(contracts::deleteContract(db, fy, foreignId), ContractError);
    EXPECT_TRUE(contracts::loadContract(db, foreignId));
}

TEST_F(Contracts, LinesCountOnlyForTheContractsOwnClientAndYear)
{
    // The same client in another year, and another client in this year, with the same fertilizer id.
    const app::FarmYear nextYear{fy.clientId, 11};
    const auto neighbour = addClient(db, fy.yearId);
    addContractLine(db, nextYear, kManure, 4);
    addContractLine(db, neighbour, kManure, 3);
    // A line with an unsaved (negative) key counts for nothing either.
    db.exec("INSERT INTO t_contract_detail (id_contract, id_naw, col_naw) VALUES (-1, ?1, 2)", kManure);
    plan::recalcNn(db, fy, kManure);
    EXPECT_DOUBLE_EQ(balance(db, fy, kManure).sold, 0);
    EXPECT_DOUBLE_EQ(balance(db, fy, kManure).saldo, 10);
}

TEST_F(Contracts, SaleContractFromTheListUsesTheTemporaryNegativeKey)
{
    // Contracts were issued before: the next key the engine will give out is 8.
    db.exec("UPDATE sqlite_sequence SET seq = 7 WHERE name = 't_contract'");

    auto session = ContractSession::createForFertilizer(db, fy, kManure);
    const auto lines = session.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LT(lines[0].contractId, 0);
    EXPECT_EQ(lines[0].idNaw, kManure);
    EXPECT_DOUBLE_EQ(lines[0].colNaw.value_or(0), 10);
    EXPECT_DOUBLE_EQ(lines[0].colN.value_or(0), 5.5);
    session.close();
    EXPECT_EQ(count(db, "SELECT count(*) FROM t_contract_detail WHERE id_naw = 11001"), 0);

    // The next contract saved, by another farm, gets key 8 and none of the abandoned line.
    const auto neighbour = addClient(db, fy.yearId);
    addNatural(db, neighbour, kSlurry, "Gnojowica", 2, 1);
    auto other = ContractSession::create(db, neighbour);
    const auto otherLine = other.addLine();
    other.chooseFertilizer(otherLine, kSlurry);
    const auto id = other.save();
    EXPECT_EQ(id, 8);
    const auto otherLines = contracts::loadLines(db, neighbour, id);
    ASSERT_EQ(otherLines.size(), 1u);
    EXPECT_EQ(otherLines[0].id, otherLine);
    EXPECT_DOUBLE_EQ(balance(db, fy, kManure).saldo, 10);

    EXPECT_THROW(ContractSession::createForFertilizer(db, fy, kEmpty), ContractError);
    EXPECT_EQ(count(db, "SELECT count(*) FROM t_contract_detail WHERE id_contract < 0"), 0);
}

TEST_F(Contracts, ClosingAnExistingContractForgetsHeaderChangesOnly)
{
    auto session = ContractSession::create(db, fy);
    session.setText("nom_contract", "1");
    session.chooseFertilizer(session.addLine(), kManure);
    const auto id = session.save();

    auto edit = ContractSession::open(db, fy, id);
    edit.setText("nom_contract", "2");
    EXPECT_TRUE(edit.isModified());
    edit.setLineText(edit.lines().front().id, "col_naw", "3");
    edit.close();
    EXPECT_EQ(contracts::loadContract(db, id)->nomContract, "1");
    EXPECT_DOUBLE_EQ(contracts::loadLines(db, fy, id).front().colNaw.value_or(0), 3);
    EXPECT_DOUBLE_EQ(balance(db, fy, kManure).saldo, 7);
}

TEST_F(Contracts, AContractWithoutLinesIsNotSaved)
{
    auto session = ContractSession::create(db, fy);
    session.setText("nom_contract", "1");
    try {
        session.save();
        FAIL() << "a contract without lines was saved";
    } catch (const ContractError& e) {
        EXPECT_EQ(e.kind(), ContractError::Kind::NoLines);
        EXPECT_NE(std::string(e.what()).find("pozycji"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(session.isNew());
    EXPECT_EQ(count(db, "SELECT count(*) FROM t_contract"), 1);

    // A saved contract whose last line was deleted is not saved empty either.
    session.chooseFertilizer(session.addLine(), kManure);
    const auto id = session.save();
    auto edit = ContractSession::open(db, fy, id);
    edit.deleteLine(edit.lines().front().id);
    edit.setText("nom_contract", "2");
    EXPECT_THROW(edit.save(), ContractError);
    EXPECT_EQ(contracts::loadContract(db, id)->nomContract, "1");
}

TEST_F(Contracts, ALineWithoutFertilizerIsNotSaved)
{
    auto session = ContractSession::create(db, fy);
    session.addLine();
    EXPECT_THROW(session.save(), ContractError);
    EXPECT_TRUE(session.isNew());
    EXPECT_EQ(count(db, "SELECT count(*) FROM t_contract"), 1);
}

} // namespace

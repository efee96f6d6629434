#include "contracts/contracts.h"
#include "app/limits.h"

#include "app/clients.h"
#include "herd/storage_coefficients.h"
#include "plan/balances.h"
#include "util/dates.h"
#include "util/polish_order.h"
#include "util/text.h"

#include <algorithm>
#include <cmath>

namespace zentrix::contracts {

using store::Database;

namespace {

using util::inQuotes;

const std::vector<HeaderField> kHeaderFields = {
    {"nom_contract", "Umowa nr", true, false},
    {"data_contract", "Data umowy", false, true},
    {"ident_saller", "Dowód osobisty zbywającego nr", false, false},
    {"name_client", "Imię i nazwisko nabywcy", true, false},
    {"adr_client", "Adres nabywcy", false, false},
    {"ident_client", "Dowód osobisty nabywającego nr", false, false},
    {"way_sale", "Forma rozliczenia", false, false},
};

const std::vector<LineField> kLineFields = {
    {"sale_data_beg", "Okres dostaw od", "Zbywający/a zobowiązuje się dostarczać nabywającemu/ej w okresie|od", true},
    {"sale_data_end", "Okres dostaw do", "Zbywający/a zobowiązuje się dostarczać nabywającemu/ej w okresie|do", true},
    {"naw_name", "Nazwa nawozu", "Nazwa nawozu", true},
    {"col_naw", "Ilość (t/m3)", "Ilość (t/m3)", true},
    {"col_N", "Zawartość N (kg/t lub kg/m3)", "Zawartość N (kg/t lub kg/m3)", true},
    {"col_naw_j", "Jesień", "Jesień", false},
    {"col_naw_w", "Wiosną", "Wiosną", false},
};

const LineField* lineField(std::string_view column)
{
    for (const auto& f : kLineFields)
        if (column == f.column)
            return &f;
    return nullptr;
}

ContractHeader readHeader(const store::Statement& st)
{
    ContractHeader h;
    h.id = st.getInt64(0);
    h.farmYear = {st.getOptInt64(1).value_or(0), st.getOptInt64(2).value_or(0)};
    h.nomContract = st.getOptText(3).value_or("");
    h.dataContract = st.getOptText(4).value_or("");
    h.identSaller = st.getOptText(5).value_or("");
    h.identClient = st.getOptText(6).value_or("");
    h.nameClient = st.getOptText(7).value_or("");
    h.adrClient = st.getOptText(8).value_or("");
    h.waySale = st.getOptText(9).value_or("");
    return h;
}

constexpr const char* kHeaderSelect =
    "SELECT id, id_info, id_year, nom_contract, data_contract, ident_saller, ident_client, name_client, "
    "adr_client, way_sale FROM t_contract ";

std::optional<double> fertilizerSaldo(Database& db, app::FarmYear fy, std::int64_t fertilizerId)
{
    auto st = db.prepare("SELECT coalesce(saldo, 0), 1 FROM t_list_natural "
                         "WHERE id_info = ?1 AND id_year = ?2 AND id = ?3 ORDER BY id_1 LIMIT 1");
    st.bindAll(fy.clientId, fy.yearId, fertilizerId);
    if (!st.step())
        return std::nullopt;
    return st.getDouble(0);
}

double parseQuantity(std::string_view text, const char* label, const char* column)
{
    std::optional<double> v;
    try {
        v = herd::parseNumberText(text, label, column);
    } catch (const herd::StorageInputError& e) {
        throw ContractError(ContractError::Kind::NotANumber, column, e.what());
    }
    if (!v)
        throw ContractError(ContractError::Kind::NotANumber, column,
                            "Pole " + inQuotes(label) + " nie może być puste.");
    return *v;
}

std::string dateText(std::string_view text, const char* label, const char* column)
{
    const auto d = util::parseDate(text);
    if (!d)
        throw ContractError(ContractError::Kind::NotADate, column,
                            "Nieprawidłowa wartość pola " + inQuotes(label) + ": " + inQuotes(text) +
                                " nie jest datą w postaci dd.mm.rrrr.");
    const int latest = util::today().year + app::kContractYearsAhead;
    if (d->year < app::kEarliestContractYear || d->year > latest)
        throw ContractError(ContractError::Kind::NotADate, column,
                            "Nieprawidłowa wartość pola " + inQuotes(label) + ": " + inQuotes(text) +
                                " — data musi przypadać między rokiem " + std::to_string(app::kEarliestContractYear) +
                                " a " + std::to_string(latest) + ".");
    return util::formatDate(*d);
}

} // namespace

const std::vector<HeaderField>& headerFields()
{
    return kHeaderFields;
}

const std::vector<LineField>& lineFields()
{
    return kLineFields;
}

const std::string& ContractHeader::field(std::string_view column) const
{
    static const std::string none;
    if (column == "nom_contract")
        return nomContract;
    if (column == "data_contract")
        return dataContract;
    if (column == "ident_saller")
        return identSaller;
    if (column == "ident_client")
        return identClient;
    if (column == "name_client")
        return nameClient;
    if (column == "adr_client")
        return adrClient;
    if (column == "way_sale")
        return waySale;
    return none;
}

std::vector<ContractHeader> listContracts(Database& db, app::FarmYear fy)
{
    auto st = db.prepare(std::string(kHeaderSelect) + "WHERE id_info = ?1 AND id_year = ?2 ORDER BY id");
    st.bindAll(fy.clientId, fy.yearId);
    std::vector<ContractHeader> out;
    while (st.step())
        out.push_back(readHeader(st));
    std::stable_sort(out.begin(), out.end(), [](const ContractHeader& a, const ContractHeader& b) {
        return util::polishLess(a.nomContract, b.nomContract);
    });
    return out;
}

std::optional<ContractHeader> loadContract(Database& db, std::int64_t id)
{
    auto st = db.prepare(std::string(kHeaderSelect) + "WHERE id = ?1");
    st.bindAll(id);
    if (!st.step())
        return std::nullopt;
    return readHeader(st);
}

std::vector<ContractLine> loadLines(Database& db, app::FarmYear fy, std::int64_t contractId)
{
    // The fertilizer's name comes from the farm-year's own list: identifiers repeat across farms.
    auto st = db.prepare(
        "SELECT d.id, d.id_contract, d.id_naw, "
        " (SELECT n.name FROM t_list_natural n WHERE n.id = d.id_naw AND n.id_info = ?2 AND n.id_year = ?3 "
        "  ORDER BY n.id_1 LIMIT 1), "
        " d.col_naw, d.col_N, d.col_naw_j, d.col_naw_w, d.sale_data_beg, d.sale_data_end "
        "FROM t_contract_detail d WHERE d.id_contract = ?1 ORDER BY d.id");
    st.bindAll(contractId, fy.clientId, fy.yearId);
    std::vector<ContractLine> out;
    while (st.step()) {
        ContractLine l;
        l.id = st.getInt64(0);
        l.contractId = st.getInt64(1);
        l.idNaw = st.getOptInt64(2);
        l.nawName = st.getOptText(3).value_or("");
        l.colNaw = st.getOptDouble(4);
        l.colN = st.getOptDouble(5);
        l.colNawJ = st.getOptDouble(6);
        l.colNawW = st.getOptDouble(7);
        l.saleDataBeg = st.getOptText(8).value_or("");
        l.saleDataEnd = st.getOptText(9).value_or("");
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<FertilizerChoice> fertilizerChoices(Database& db, app::FarmYear fy)
{
    auto st = db.prepare("SELECT id, name, saldo, col_Azot_tn FROM t_list_natural "
                         "WHERE id_info = ?1 AND id_year = ?2 AND saldo > 0 ORDER BY id_1");
    st.bindAll(fy.clientId, fy.yearId);
    std::vector<FertilizerChoice> out;
    while (st.step())
        out.push_back({st.getInt64(0), st.getOptText(1).value_or(""), st.getDouble(2), st.getOptDouble(3)});
    std::stable_sort(out.begin(), out.end(),
                     [](const FertilizerChoice& a, const FertilizerChoice& b) { return util::polishLess(a.name, b.name); });
    return out;
}

Period defaultPeriod(Database& db, app::FarmYear fy)
{
    const auto year = db.scalar<std::string>("SELECT y.year FROM t_info t LEFT JOIN t_year y ON y.id = t.id_year "
                                             "WHERE t.id = ?1",
                                             fy.clientId);
    long y = 0;
    try {
        y = year ? std::stol(*year) : 0;
    } catch (const std::exception&) {
        y = 0;
    }
    if (y <= 0)
        return {};
    return {"01.07." + std::to_string(y - 1), "30.06." + std::to_string(y)};
}

void recalculateAllNatural(Database& db, app::FarmYear fy)
{
    std::vector<std::int64_t> ids;
    {
        auto st = db.prepare("SELECT DISTINCT id FROM t_list_natural WHERE id_info = ?1 AND id_year = ?2 "
                             "ORDER BY id_natural_fert, id_1");
        st.bindAll(fy.clientId, fy.yearId);
        while (st.step())
            ids.push_back(st.getInt64(0));
    }
    for (auto id : ids)
        plan::recalcNn(db, fy, id);
}

void deleteContract(Database& db, app::FarmYear fy, std::int64_t contractId)
{
    const auto header = loadContract(db, contractId);
    if (!header || header->farmYear != fy)
        throw ContractError(ContractError::Kind::UnknownContract, "",
                            "Nie ma umowy o numerze " + std::to_string(contractId) + " w tym roku gospodarstwa.");
    store::Savepoint unit(db, "contract_delete");
    db.exec("DELETE FROM t_contract WHERE id = ?1", contractId);
    db.exec("DELETE FROM t_contract_detail WHERE id_contract = ?1", contractId);
    recalculateAllNatural(db, fy);
    unit.commit();
}

ContractSession ContractSession::create(Database& db, app::FarmYear fy)
{
    ContractSession s(db, fy);
    s.header_.farmYear = fy;
    s.header_.dataContract = util::formatDate(util::today());
    store::Savepoint unit(db, "contract_new");
    // Only one contract window is open at a time, so any line still carrying a negative key is
    // the remnant of a window that never closed.
    const int stale = db.exec("DELETE FROM t_contract_detail WHERE id_contract < 0");
    if (stale > 0)
        recalculateAllNatural(db, fy);
    unit.commit();
    s.tempKey_ = -1;
    return s;
}

ContractSession ContractSession::createForFertilizer(Database& db, app::FarmYear fy, std::int64_t fertilizerId)
{
    ContractSession s = create(db, fy);
    store::Savepoint unit(db, "contract_for_fertilizer");
    const auto line = s.addLine();
    s.chooseFertilizer(line, fertilizerId);
    unit.commit();
    return s;
}

ContractSession ContractSession::open(Database& db, app::FarmYear fy, std::int64_t contractId)
{
    const auto header = loadContract(db, contractId);
    if (!header || header->farmYear != fy)
        throw ContractError(ContractError::Kind::UnknownContract, "",
                            "Nie ma umowy o numerze " + std::to_string(contractId) + " w tym roku gospodarstwa.");
    ContractSession s(db, fy);
    s.header_ = *header;
    return s;
}

std::vector<ContractLine> ContractSession::lines() const
{
    return loadLines(*db_, farmYear_, lineKey());
}

std::optional<ContractLine> ContractSession::findLine(std::int64_t lineId) const
{
    for (auto& l : lines())
        if (l.id == lineId)
            return l;
    return std::nullopt;
}

void ContractSession::setText(std::string_view column, std::string_view text)
{
    const auto it = std::find_if(kHeaderFields.begin(), kHeaderFields.end(),
                                 [&](const HeaderField& f) { return column == f.column; });
    if (it == kHeaderFields.end())
        throw ContractError(ContractError::Kind::UnknownField, std::string(column),
                            "Nieznane pole umowy " + inQuotes(column) + ".");
    std::string value(text);
    if (auto message = util::cleanFieldText(value, it->label))
        throw ContractError(ContractError::Kind::NotAllowed, it->column, *message);
    if (it->date)
        value = dateText(text, it->label, it->column);
    else if (it->upperCase)
        value = app::toUpperPolish(value);
    std::string* target = nullptr;
    const std::string_view c = it->column;
    if (c == "nom_contract")
        target = &header_.nomContract;
    else if (c == "data_contract")
        target = &header_.dataContract;
    else if (c == "ident_saller")
        target = &header_.identSaller;
    else if (c == "ident_client")
        target = &header_.identClient;
    else if (c == "name_client")
        target = &header_.nameClient;
    else if (c == "adr_client")
        target = &header_.adrClient;
    else
        target = &header_.waySale;
    if (*target != value) {
        *target = value;
        modified_ = true;
    }
}

std::int64_t ContractSession::addLine()
{
    const auto period = defaultPeriod(*db_, farmYear_);
    db_->exec("INSERT INTO t_contract_detail (id_contract, sale_data_beg, sale_data_end) VALUES (?1, ?2, ?3)",
              lineKey(), period.begin, period.end);
    return db_->lastInsertRowId();
}

double ContractSession::availableFor(const ContractLine& line, std::int64_t fertilizerId) const
{
    double available = fertilizerSaldo(*db_, farmYear_, fertilizerId).value_or(0.0);
    for (const auto& other : lines()) {
        if (other.idNaw != fertilizerId)
            continue;
        if (isNew()) {
            // The lines of an unsaved contract are not in the balance yet: the others' quantities
            // are spoken for.
            if (other.id != line.id)
                available -= other.colNaw.value_or(0.0);
        } else if (other.id == line.id) {
            // A saved line's own quantity is already deducted from the saldo.
            available += other.colNaw.value_or(0.0);
        }
    }
    return std::round(available * 100.0) / 100.0;
}

void ContractSession::chooseFertilizer(std::int64_t lineId, std::int64_t fertilizerId)
{
    const auto line = findLine(lineId);
    if (!line)
        throw ContractError(ContractError::Kind::UnknownLine, "", "Nie ma pozycji umowy " + std::to_string(lineId) + ".");
    auto st = db_->prepare("SELECT name, col_Azot_tn FROM t_list_natural "
                           "WHERE id_info = ?1 AND id_year = ?2 AND id = ?3 ORDER BY id_1 LIMIT 1");
    st.bindAll(farmYear_.clientId, farmYear_.yearId, fertilizerId);
    if (!st.step())
        throw ContractError(ContractError::Kind::UnknownFertilizer, "id_naw",
                            "Nie ma nawozu naturalnego o identyfikatorze " + std::to_string(fertilizerId) +
                                " w gospodarstwie.");
    const std::string name = st.getOptText(0).value_or("");
    const auto nitrogen = st.getOptDouble(1);
    const double available = availableFor(*line, fertilizerId);
    if (available <= 0)
        throw ContractError(ContractError::Kind::NoBalance, "id_naw",
                            "Nawozu " + inQuotes(name) + " nie zostało nic do zbycia (resztki nawozu: " +
                                herd::numberText(available) + ").");
    store::Savepoint unit(*db_, "contract_line_fertilizer");
    db_->exec("UPDATE t_contract_detail SET id_naw = ?2, col_naw = ?3, col_N = ?4 WHERE id = ?1", lineId,
              fertilizerId, available, nitrogen);
    if (line->idNaw && *line->idNaw != fertilizerId)
        plan::recalcNn(*db_, farmYear_, *line->idNaw);
    plan::recalcNn(*db_, farmYear_, fertilizerId);
    unit.commit();
}

void ContractSession::setLineText(std::int64_t lineId, std::string_view column, std::string_view text)
{
    const auto* f = lineField(column);
    if (!f || !f->editable || column == "naw_name")
        throw ContractError(ContractError::Kind::UnknownField, std::string(column),
                            "Pola " + inQuotes(f ? f->label : std::string(column)) + " nie można tu zmieniać.");
    const auto line = findLine(lineId);
    if (!line)
        throw ContractError(ContractError::Kind::UnknownLine, "", "Nie ma pozycji umowy " + std::to_string(lineId) + ".");
    store::Savepoint unit(*db_, "contract_line_field");
    if (column == "col_naw") {
        const double q = parseQuantity(text, f->label, f->column);
        if (!line->idNaw)
            throw ContractError(ContractError::Kind::MissingFertilizer, f->column,
                                "Najpierw wybierz nawóz (pole \"Nazwa nawozu\").");
        if (q <= 0)
            throw ContractError(ContractError::Kind::OutOfRange, f->column,
                                "Wartość " + inQuotes(text) + " pola " + inQuotes(f->label) +
                                    " musi być większa od 0.");
        const double available = availableFor(*line, *line->idNaw);
        if (q > available + 1e-9)
            throw ContractError(ContractError::Kind::AboveBalance, f->column,
                                "Ilość " + herd::numberText(q) + " pola " + inQuotes(f->label) +
                                    " przekracza resztki nawozu " + inQuotes(line->nawName) + " (" +
                                    herd::numberText(available) + ").");
        db_->exec("UPDATE t_contract_detail SET col_naw = ?2 WHERE id = ?1", lineId, q);
        plan::recalcNn(*db_, farmYear_, *line->idNaw);
    } else if (column == "col_N") {
        const double n = parseQuantity(text, f->label, f->column);
        if (n < 0)
            throw ContractError(ContractError::Kind::OutOfRange, f->column,
                                "Wartość " + inQuotes(text) + " pola " + inQuotes(f->label) +
                                    " nie może być ujemna.");
        db_->exec("UPDATE t_contract_detail SET col_N = ?2 WHERE id = ?1", lineId, n);
    } else {
        const std::string d = dateText(text, f->label, f->column);
        // The column name comes from the fixed list above.
        db_->exec(std::string("UPDATE t_contract_detail SET ") + f->column + " = ?2 WHERE id = ?1", lineId, d);
    }
    unit.commit();
}

void ContractSession::deleteLine(std::int64_t lineId)
{
    if (!findLine(lineId))
        throw ContractError(ContractError::Kind::UnknownLine, "", "Nie ma pozycji umowy " + std::to_string(lineId) + ".");
    store::Savepoint unit(*db_, "contract_line_delete");
    db_->exec("DELETE FROM t_contract_detail WHERE id = ?1", lineId);
    recalculateAllNatural(*db_, farmYear_);
    unit.commit();
}

std::int64_t ContractSession::save()
{
    if (!util::parseDate(header_.dataContract))
        throw ContractError(ContractError::Kind::NotADate, "data_contract",
                            "Pole \"Data umowy\" musi zawierać datę w postaci dd.mm.rrrr.");
    const auto current = lines();
    if (current.empty())
        throw ContractError(ContractError::Kind::NoLines, "",
                            "Umowa nie ma żadnej pozycji. Dodaj pozycję (przycisk \"Dodaj\"), wybierz nawóz i "
                            "podaj ilość.");
    for (const auto& l : current)
        if (!l.idNaw)
            throw ContractError(ContractError::Kind::MissingFertilizer, "id_naw",
                                "Pozycja umowy nie ma wybranego nawozu (pole \"Nazwa nawozu\").");
    store::Savepoint unit(*db_, "contract_save");
    if (isNew()) {
        db_->exec("INSERT INTO t_contract (id_info, id_year, nom_contract, data_contract, ident_saller, "
                  "ident_client, name_client, adr_client, way_sale) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                  farmYear_.clientId, farmYear_.yearId, header_.nomContract, header_.dataContract,
                  header_.identSaller, header_.identClient, header_.nameClient, header_.adrClient, header_.waySale);
        const std::int64_t id = db_->lastInsertRowId();
        db_->exec("UPDATE t_contract_detail SET id_contract = ?1 WHERE id_contract = ?2", id, tempKey_);
        recalculateAllNatural(*db_, farmYear_);
        unit.commit();
        header_.id = id;
    } else {
        db_->exec("UPDATE t_contract SET nom_contract = ?2, data_contract = ?3, ident_saller = ?4, "
                  "ident_client = ?5, name_client = ?6, adr_client = ?7, way_sale = ?8 WHERE id = ?1",
                  header_.id, header_.nomContract, header_.dataContract, header_.identSaller, header_.identClient,
                  header_.nameClient, header_.adrClient, header_.waySale);
        recalculateAllNatural(*db_, farmYear_);
        unit.commit();
    }
    modified_ = false;
    return header_.id;
}

void ContractSession::close()
{
    store::Savepoint unit(*db_, "contract_close");
    db_->exec("DELETE FROM t_contract_detail WHERE id_contract < 0");
    recalculateAllNatural(*db_, farmYear_);
    unit.commit();
    if (!isNew()) {
        if (const auto stored = loadContract(*db_, header_.id))
            header_ = *stored;
    }
    modified_ = false;
}

} // namespace zentrix::contracts

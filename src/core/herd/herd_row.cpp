#include "herd/herd_row.h"

#include "herd/herd_messages.h"

#include <charconv>
#include <cmath>
#include <map>
#include <string>

namespace zentrix::herd {

namespace {

// "id, id_info, id_year, <every field column>" in the order of the field table.
std::string selectColumns()
{
    std::string cols = "id, id_info, id_year";
    for (const auto& f : herdFields()) {
        cols += ", ";
        cols += f.column;
    }
    return cols;
}
constexpr int kFirstFieldColumn = 3;

std::optional<HousingSystem> systemOf(HerdField field)
{
    return systemOfHeadField(field);
}

std::optional<Product> productOfFlag(HerdField field)
{
    for (auto p : kProducts)
        if (productFields(p).flag == field)
            return p;
    return std::nullopt;
}

bool isWhole(double v)
{
    return std::isfinite(v) && std::trunc(v) == v;
}

// Whether the farm uses simplified herd-turnover processing; nothing when there is no client.
std::optional<bool> readSimplified(store::Database& db, std::int64_t clientId)
{
    auto st = db.prepare("SELECT Ob_s_view FROM t_info WHERE id = ?1");
    st.bind(1, clientId);
    if (!st.step())
        return std::nullopt;
    return st.getOptInt64(0).value_or(0) != 0;
}

HerdType typeOrEmpty(store::Database& db, std::optional<double> typeId)
{
    HerdType t;
    if (!typeId)
        return t;
    const auto id = static_cast<std::int64_t>(*typeId);
    if (auto loaded = loadHerdType(db, id))
        return *loaded;
    t.id = id; // the stored type no longer exists: no coefficients
    return t;
}

void bindField(store::Statement& st, int index, const FieldInfo& info, const std::optional<double>& value)
{
    if (!value) {
        st.bind(index, nullptr);
        return;
    }
    const bool integerColumn = info.kind != FieldKind::Real;
    if (integerColumn && isWhole(*value) && std::fabs(*value) < 9.0e15)
        st.bind(index, static_cast<std::int64_t>(*value));
    else
        st.bind(index, *value);
}

} // namespace

// ---- Loading ------------------------------------------------------------------------------

HerdRow HerdRow::create(store::Database& db, const app::FarmYear& farmYear)
{
    const auto simplified = readSimplified(db, farmYear.clientId);
    if (!simplified)
        throw unknownClientError(farmYear.clientId);
    HerdRow row(db, farmYear);
    row.simplified_ = *simplified;
    // The concentration flags are 0 by default, as the table declares.
    for (auto p : kProducts)
        row.slot(productFields(p).flag) = 0.0;
    row.saved_ = row.values_;
    return row;
}

HerdRow HerdRow::load(store::Database& db, std::int64_t rowId)
{
    auto st = db.prepare("SELECT " + selectColumns() + " FROM t_obrot_stada WHERE id = ?1");
    st.bind(1, rowId);
    if (!st.step())
        throw unknownRowError(rowId);
    HerdRow row(db, {st.getOptInt64(1).value_or(0), st.getOptInt64(2).value_or(0)});
    row.id_ = st.getInt64(0);
    for (std::size_t i = 0; i < kHerdFieldCount; ++i)
        row.values_[i] = st.getOptDouble(kFirstFieldColumn + static_cast<int>(i));
    row.simplified_ = readSimplified(db, row.farmYear_.clientId).value_or(false);
    row.type_ = typeOrEmpty(db, row.get(HerdField::IdTypeAnimal));
    row.saved_ = row.values_;
    row.savedType_ = row.type_;
    return row;
}

std::vector<HerdRow> HerdRow::loadAll(store::Database& db, const app::FarmYear& farmYear)
{
    const bool simplified = readSimplified(db, farmYear.clientId).value_or(false);
    std::map<std::int64_t, HerdType> types;
    std::vector<HerdRow> rows;
    auto st = db.prepare("SELECT " + selectColumns() +
                         " FROM t_obrot_stada WHERE id_info = ?1 AND id_year = ?2 ORDER BY id_type_animal, id");
    st.bind(1, farmYear.clientId).bind(2, farmYear.yearId);
    while (st.step()) {
        HerdRow row(db, farmYear);
        row.id_ = st.getInt64(0);
        for (std::size_t i = 0; i < kHerdFieldCount; ++i)
            row.values_[i] = st.getOptDouble(kFirstFieldColumn + static_cast<int>(i));
        row.simplified_ = simplified;
        if (const auto typeId = row.get(HerdField::IdTypeAnimal)) {
            const auto key = static_cast<std::int64_t>(*typeId);
            auto it = types.find(key);
            if (it == types.end())
                it = types.emplace(key, typeOrEmpty(db, typeId)).first;
            row.type_ = it->second;
        }
        row.saved_ = row.values_;
        row.savedType_ = row.type_;
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- Reading ------------------------------------------------------------------------------

std::optional<double> HerdRow::get(HerdField field) const
{
    return values_[static_cast<std::size_t>(field)];
}

std::optional<double> HerdRow::get(std::string_view column) const
{
    const auto field = fieldByName(column);
    if (!field)
        throw unknownFieldError(column);
    return get(*field);
}

double HerdRow::number(HerdField field) const
{
    return get(field).value_or(0.0);
}

bool HerdRow::isEditable(HerdField field) const
{
    const auto& info = fieldInfo(field);
    switch (info.access) {
    case FieldAccess::Computed: return false;
    case FieldAccess::EndStock: return false; // set by the turnover rule (or an import), never typed
    case FieldAccess::Entered: break;
    }
    if (const auto system = systemOf(field))
        return type_.systemFlag(*system) != 0;
    if (const auto product = productOfFlag(field))
        return !concentrationFlagReadOnly(type_.warKon.value_or(0.0), type_.concentrationAllowed(*product));
    return true;
}

std::vector<std::string_view> HerdRow::editableFields() const
{
    std::vector<std::string_view> out;
    for (const auto& f : herdFields())
        if (isEditable(f.field))
            out.push_back(f.column);
    return out;
}

double HerdRow::effectiveContent(Product product) const
{
    return herd::effectiveContent(number(productFields(product).flag) != 0, type_.perHeadContent(product),
                                  type_.warKon.value_or(0.0));
}

// ---- Assigning ----------------------------------------------------------------------------

void HerdRow::validate(HerdField field, std::optional<double> value, std::string_view shownText) const
{
    const auto& info = fieldInfo(field);
    if (info.access == FieldAccess::Computed || info.access == FieldAccess::EndStock)
        throw readOnlyFieldError(info.column);
    if (!isEditable(field))
        throw notAllowedError(info.column, type_.name);

    if (!value) {
        if (info.kind == FieldKind::TypeKey || info.kind == FieldKind::Flag)
            throw emptyNotAllowedError(info.column);
        return;
    }
    const double v = *value;
    if (!std::isfinite(v))
        throw notANumberError(info.column, shownText);
    switch (info.kind) {
    case FieldKind::Flag:
        if (v != 0.0 && v != 1.0)
            throw notAFlagError(info.column, shownText);
        return;
    case FieldKind::TypeKey:
    case FieldKind::Count:
        if (!isWhole(v))
            throw notAWholeNumberError(info.column, shownText);
        break;
    case FieldKind::Real:
        break;
    }
    if ((info.minValue && v < *info.minValue) || (info.maxValue && v > *info.maxValue))
        throw outOfRangeError(info.column, shownText, info.minValue, info.maxValue);
}

void HerdRow::set(HerdField field, std::optional<double> value)
{
    validate(field, value, value ? polishNumberText(*value) : std::string());
    if (field == HerdField::IdTypeAnimal) {
        applyType(static_cast<std::int64_t>(*value));
        return;
    }
    assign(field, value);
}

void HerdRow::set(std::string_view column, std::string_view text)
{
    const auto field = fieldByName(column);
    if (!field)
        throw unknownFieldError(column);
    const auto& info = fieldInfo(*field);
    // Whether the field may be assigned at all is told before whether the text is a number.
    if (info.access == FieldAccess::Computed || info.access == FieldAccess::EndStock)
        throw readOnlyFieldError(info.column);
    const auto value = parseFieldValue(*field, text);
    validate(*field, value, text);
    if (*field == HerdField::IdTypeAnimal) {
        applyType(static_cast<std::int64_t>(*value));
        return;
    }
    assign(*field, value);
}

void HerdRow::applyType(std::int64_t typeId)
{
    auto loaded = loadHerdType(*db_, typeId);
    if (!loaded)
        throw unknownTypeError(typeId);
    type_ = std::move(*loaded);
    slot(HerdField::IdTypeAnimal) = static_cast<double>(typeId);
    modified_ = true;
    // The months of the type (empty when the reference data has none); this runs the turnover rule.
    assign(HerdField::IlMiesGrup, type_.timeP);
}

// A field's change and the rule attached to it, as the row's field reactions run them.
void HerdRow::assign(HerdField field, std::optional<double> value)
{
    slot(field) = value;
    modified_ = true;
    switch (field) {
    case HerdField::StanNaPocz:
    case HerdField::PrZUr:
    case HerdField::PrZPrzek:
    case HerdField::PrZZakup:
    case HerdField::RozPrzek:
    case HerdField::RozSprzed:
    case HerdField::RozPad:
    case HerdField::IlMiesGrup:
        turnoverRule();
        break;
    case HerdField::StanNaKon:
        endStockRule();
        break;
    case HerdField::GlObColSr:
    case HerdField::WOg:
        systemRule(HousingSystem::DeepLitter);
        break;
    case HerdField::PlObColSr:
    case HerdField::WOp:
    case HerdField::WOpg:
        systemRule(HousingSystem::ShallowLitter);
        break;
    case HerdField::BzColSr:
    case HerdField::WBz:
        systemRule(HousingSystem::Litterless);
        break;
    case HerdField::SoColSr:
    case HerdField::WSo:
        systemRule(HousingSystem::OpenSystem);
        break;
    default:
        break;
    }
}

// The turnover rule; each step reads what the earlier steps wrote.
void HerdRow::turnoverRule()
{
    using F = HerdField;
    assign(F::PrRazem, number(F::PrZZakup) + number(F::PrZPrzek) + number(F::PrZUr));
    assign(F::RozRazem, number(F::RozSprzed) + number(F::RozPrzek) + number(F::RozPad));
    if (!simplified_)
        assign(F::StanNaKon, number(F::StanNaPocz) + number(F::PrRazem) - number(F::RozRazem)); // end-stock rule
    const double months = number(F::IlMiesGrup);
    assign(F::Przelotow, throughputStock(months, number(F::StanNaPocz), number(F::StanNaKon), number(F::RozSprzed),
                                         number(F::RozPrzek), number(F::RozPad)));
    assign(F::StanSr, averageStock(months, number(F::StanNaPocz), number(F::StanNaKon), number(F::Przelotow)));
    assign(F::ColDJP, livestockUnits(number(F::StanSr), type_.coefDJP.value_or(0.0)));
}

// The end-stock rule, with the throughput stored at that moment.
void HerdRow::endStockRule()
{
    using F = HerdField;
    assign(F::StanSr, averageStock(number(F::IlMiesGrup), number(F::StanNaPocz), number(F::StanNaKon),
                                   number(F::Przelotow)));
    assign(F::ColDJP, livestockUnits(number(F::StanSr), type_.coefDJP.value_or(0.0)));
}

void HerdRow::productRule(Product product, double content)
{
    const auto& f = productFields(product);
    const auto p = production(number(f.head), type_.perHeadProduction(product), content);
    assign(f.quantity, p.quantity);
    assign(f.nitrogen, p.nitrogen);
    assign(f.meanContent, p.meanContent);
}

void HerdRow::systemRule(HousingSystem system)
{
    switch (system) {
    case HousingSystem::DeepLitter:
        productRule(Product::DeepLitterManure, effectiveContent(Product::DeepLitterManure));
        break;
    case HousingSystem::ShallowLitter: {
        // Both contents first (manure before liquid manure), then manure, then liquid manure.
        const double manure = effectiveContent(Product::ShallowLitterManure);
        const double liquid = effectiveContent(Product::ShallowLitterLiquidManure);
        productRule(Product::ShallowLitterManure, manure);
        productRule(Product::ShallowLitterLiquidManure, liquid);
        break;
    }
    case HousingSystem::Litterless:
        productRule(Product::Litterless, effectiveContent(Product::Litterless));
        break;
    case HousingSystem::OpenSystem:
        productRule(Product::OpenSystem, effectiveContent(Product::OpenSystem));
        break;
    }
}

// ---- Storing ------------------------------------------------------------------------------

PostResult HerdRow::post()
{
    PostResult result;
    result.id = id_.value_or(0);
    if (!modified_)
        return result;
    if (!get(HerdField::IdTypeAnimal))
        throw missingTypeError();

    const auto& fields = herdFields();
    if (!id_) {
        std::string cols = "id_info, id_year";
        std::string params = "?1, ?2";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            cols += ", ";
            cols += fields[i].column;
            params += ", ?" + std::to_string(i + 3);
        }
        auto st = db_->prepare("INSERT INTO t_obrot_stada (" + cols + ") VALUES (" + params + ")");
        st.bind(1, farmYear_.clientId).bind(2, farmYear_.yearId);
        for (std::size_t i = 0; i < fields.size(); ++i)
            bindField(st, static_cast<int>(i + 3), fields[i], values_[i]);
        st.run();
        id_ = db_->lastInsertRowId();
    } else {
        std::string assignments;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i)
                assignments += ", ";
            assignments += std::string(fields[i].column) + " = ?" + std::to_string(i + 4);
        }
        // The farm-year columns are never written on update; the key pins the row to its farm-year.
        auto st = db_->prepare("UPDATE t_obrot_stada SET " + assignments +
                               " WHERE id = ?1 AND id_info = ?2 AND id_year = ?3");
        st.bind(1, *id_).bind(2, farmYear_.clientId).bind(3, farmYear_.yearId);
        for (std::size_t i = 0; i < fields.size(); ++i)
            bindField(st, static_cast<int>(i + 4), fields[i], values_[i]);
        st.run();
        if (db_->changes() == 0)
            throw unknownRowError(*id_);
    }
    saved_ = values_;
    savedType_ = type_;
    modified_ = false;
    result.id = *id_;
    result.written = true;
    result.storageSizingOutOfDate = true;
    return result;
}

void HerdRow::cancel()
{
    values_ = saved_;
    type_ = savedType_;
    modified_ = false;
}

// ---- Free functions -----------------------------------------------------------------------

std::optional<double> parseFieldValue(HerdField field, std::string_view text)
{
    const auto column = columnName(field);
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.remove_suffix(1);
    if (t.empty())
        return std::nullopt;

    // Sign, digits, at most one decimal separator (comma or point); nothing else.
    std::string normal;
    std::size_t i = 0;
    if (t[0] == '+' || t[0] == '-') {
        if (t[0] == '-')
            normal += '-';
        ++i;
    }
    bool digits = false;
    bool separator = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            normal += c;
        } else if ((c == ',' || c == '.') && !separator) {
            separator = true;
            normal += '.';
        } else {
            throw notANumberError(column, text);
        }
    }
    if (!digits)
        throw notANumberError(column, text);

    double value = 0;
    const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (ec != std::errc() || end != normal.data() + normal.size() || !std::isfinite(value))
        throw notANumberError(column, text);
    return value;
}

HerdCellStyle herdCellStyle(const HerdRow& row, HerdField field)
{
    using F = HerdField;
    if (field == F::StanSr)
        return averageStockCellStyle(averageStockUnbalanced(row.get(F::SoColSr), row.get(F::GlObColSr),
                                                            row.get(F::PlObColSr), row.get(F::BzColSr),
                                                            row.get(F::StanSr)));
    if (const auto system = systemOfHeadField(field))
        return systemCellStyle(row.type().systemFlag(*system), row.get(field));
    for (auto p : kProducts)
        if (productFields(p).flag == field)
            return flagCellStyle(row.type().warKon.value_or(0.0), row.type().concentrationAllowed(p));
    return {};
}

} // namespace zentrix::herd

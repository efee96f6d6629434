/*
 * Loads, edits, recalculates and stores one herd-turnover row of a client's farming year in
 * t_obrot_stada. values_ holds one optional number per field in field-table order, and saved_
 * copies it at load, create or post, so cancel can restore it and recalculate can detect change.
 * An edit goes set → validate → assign, and assign runs the rule tied to the field (turnover, end
 * stock, or a housing system's products). Those rules assign computed fields in turn, which can
 * chain further rules. The animal type loaded from the reference data supplies the coefficients,
 * and a missing coefficient leaves its figures empty and is reported for cell styling. post writes
 * the row with INSERT or UPDATE, only when it is modified.
 */
#include "herd/herd_row.h"

#include "herd/herd_messages.h"

#include <algorithm>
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
// Index of the first field column in the result of selectColumns: field i is read from column 3 +
// i, so the first field is column 3, after id, id_info and id_year.
constexpr int kFirstFieldColumn = 3;

std::optional<HousingSystem> systemOf(HerdField field)
{
    return systemOfHeadField(field);
}

// The product whose quantity, nitrogen or mean content the field is.
std::optional<Product> productOfFigure(HerdField field)
{
    // The first product whose quantity, nitrogen or mean-content field matches is returned. Fields
    // such as heads or flags match none and give nothing.
    for (auto p : kProducts) {
        const auto& f = productFields(p);
        if (f.quantity == field || f.nitrogen == field || f.meanContent == field)
            return p;
    }
    return std::nullopt;
}

bool isWhole(double v)
{
    // Infinity and NaN are never whole; 3.0 is whole and 3.5 is not.
    return std::isfinite(v) && std::trunc(v) == v;
}

// Whether the farm uses simplified herd-turnover processing; nothing when there is no client.
std::optional<bool> readSimplified(store::Database& db, std::int64_t clientId)
{
    auto st = db.prepare("SELECT Ob_s_view FROM t_info WHERE id = ?1");
    st.bind(1, clientId);
    // No result row means no such client. A NULL flag counts as 0, which means not simplified.
    if (!st.step())
        return std::nullopt;
    return st.getOptInt64(0).value_or(0) != 0;
}

AnimalType typeOrEmpty(store::Database& db, std::optional<double> typeId)
{
    AnimalType t;
    if (!typeId)
        return t;
    // The stored id is a double, and truncation turns 4.0 into 4.
    const auto id = static_cast<std::int64_t>(*typeId);
    if (auto loaded = loadAnimalType(db, id))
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
    // Real fields are always bound as doubles. Other kinds are bound as 64-bit integers when the
    // value is whole and below 9.0e15 in magnitude, otherwise as doubles: 12.0 binds 12, and 12.5
    // binds 12.5.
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
    // A new row requires an existing client, whereas load and loadAll fall back to not simplified.
    if (!simplified)
        throw unknownClientError(farmYear.clientId);
    HerdRow row(db, farmYear);
    row.simplified_ = *simplified;
    // The concentration flags are 0 by default, as the table declares.
    for (auto p : kProducts)
        row.slot(productFields(p).flag) = 0.0;
    // saved_ is taken after the flags are defaulted, so cancel returns to the zeroed flags.
    row.saved_ = row.values_;
    return row;
}

HerdRow HerdRow::load(store::Database& db, std::int64_t rowId)
{
    auto st = db.prepare("SELECT " + selectColumns() + " FROM t_obrot_stada WHERE id = ?1");
    st.bind(1, rowId);
    if (!st.step())
        throw unknownRowError(rowId);
    // The farm-year comes from the stored row itself, and NULL keys become 0.
    HerdRow row(db, {st.getOptInt64(1).value_or(0), st.getOptInt64(2).value_or(0)});
    row.id_ = st.getInt64(0);
    for (std::size_t i = 0; i < kHerdFieldCount; ++i)
        row.values_[i] = st.getOptDouble(kFirstFieldColumn + static_cast<int>(i));
    // A row whose client is missing is treated as not simplified instead of failing.
    row.simplified_ = readSimplified(db, row.farmYear_.clientId).value_or(false);
    // The type is resolved after the values, because it is keyed by the stored IdTypeAnimal field.
    row.type_ = typeOrEmpty(db, row.get(HerdField::IdTypeAnimal));
    row.saved_ = row.values_;
    row.savedType_ = row.type_;
    return row;
}

std::vector<HerdRow> HerdRow::loadAll(store::Database& db, const app::FarmYear& farmYear)
{
    const bool simplified = readSimplified(db, farmYear.clientId).value_or(false);
    // Types are cached by id, so rows of the same type load it once. The query orders rows by
    // type, then by id.
    std::map<std::int64_t, AnimalType> types;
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
        // A row without a type keeps the default empty type_.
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
    // Relies on each HerdField value being its index in values_.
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
    // An empty field counts as 0 in every rule and check.
    return get(field).value_or(0.0);
}

bool HerdRow::isEditable(HerdField field) const
{
    const auto& info = fieldInfo(field);
    switch (info.access) {
    case FieldAccess::Computed: return false;
    case FieldAccess::Entered: break;
    }
    // A head field of a housing system is editable only when the type's flag for that system is
    // non-zero. A concentration flag is editable unless concentrationFlagReadOnly says otherwise,
    // given the type's WarKon (0 when absent).
    if (const auto system = systemOf(field))
        return type_.systemFlag(*system) != 0;
    if (const auto product = productOfFlag(field))
        return !concentrationFlagReadOnly(type_.warKon().value_or(0.0), type_.concentrationAllowed(*product));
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

std::optional<double> HerdRow::effectiveContent(Product product) const
{
    const auto content = type_.perHeadContent(product);
    const bool flag = number(productFields(product).flag) != 0;
    // There is no content when the type lacks per-head content, or when the flag is set but the
    // type lacks WarKon. An unset flag does not need WarKon.
    if (!content || (flag && !type_.warKon()))
        return std::nullopt;
    return herd::effectiveContent(flag, *content, type_.warKon().value_or(0.0));
}

// ---- Missing coefficients -----------------------------------------------------------------

void HerdRow::addMissing(HerdField field, std::vector<TypeCoefficient>& out) const
{
    // A row without an animal type waits for the type, not for its coefficients.
    if (!type_.id)
        return;
    auto add = [&](TypeCoefficient c) {
        if (!type_.coefficient(c) && std::find(out.begin(), out.end(), c) == out.end())
            out.push_back(c);
    };
    using F = HerdField;
    if (field == F::StanSr) {
        // Without months only a stock that is 0 throughout has an average; the months are
        // preset from the type's (a row that cleared its months lacks no coefficient).
        const bool noStock = number(F::StanNaPocz) == 0 && number(F::StanNaKon) == 0 && number(F::Przelotow) == 0;
        // Months preset from the type make this check pass, so TimeP is reported only for rows
        // whose months are empty while some stock is non-zero.
        if (!get(F::IlMiesGrup) && !noStock)
            add(TypeCoefficient::TimeP);
        return;
    }
    // Livestock units need the average first. CoefDJP is reported only when something is already
    // missing or the average is non-zero, so an average of 0 with nothing missing needs no
    // coefficient.
    if (field == F::ColDJP) {
        addMissing(F::StanSr, out);
        if (!out.empty() || number(F::StanSr) != 0)
            add(TypeCoefficient::CoefDJP);
        return;
    }
    const auto product = productOfFigure(field);
    if (!product)
        return;
    const auto& f = productFields(*product);
    // Per-head production is needed only when heads are non-zero, and the quantity needs nothing
    // more.
    if (number(f.head) != 0)
        add(f.perHeadProduction);
    if (field == f.quantity)
        return;
    // Nitrogen and mean content also need the per-head content, plus WarKon when the flag is set.
    // They are reported only when something is already missing or the quantity is non-zero.
    if (!out.empty() || number(f.quantity) != 0) {
        add(f.perHeadContent);
        if (number(f.flag) != 0)
            add(TypeCoefficient::WarKon);
    }
}

std::vector<TypeCoefficient> HerdRow::missingCoefficients(HerdField field) const
{
    std::vector<TypeCoefficient> out;
    addMissing(field, out);
    return out;
}

// Merges the missing coefficients of every figure of every product in the system, without
// duplicates and in product order.
std::vector<TypeCoefficient> HerdRow::missingCoefficientsOfSystem(HousingSystem system) const
{
    std::vector<TypeCoefficient> out;
    for (auto p : kProducts) {
        const auto& f = productFields(p);
        if (f.system != system)
            continue;
        for (auto field : {f.quantity, f.nitrogen, f.meanContent})
            for (auto c : missingCoefficients(field))
                if (std::find(out.begin(), out.end(), c) == out.end())
                    out.push_back(c);
    }
    return out;
}

bool HerdRow::lacksCoefficients() const
{
    // True as soon as any computed field reports a missing coefficient.
    for (const auto& f : herdFields())
        if (f.access == FieldAccess::Computed && !missingCoefficients(f.field).empty())
            return true;
    return false;
}

// ---- Assigning ----------------------------------------------------------------------------

void HerdRow::validate(HerdField field, std::optional<double> value, std::string_view shownText) const
{
    const auto& info = fieldInfo(field);
    if (info.access == FieldAccess::Computed)
        throw readOnlyFieldError(field);
    // The order of checks sets which message wins: computed fields first, then fields the type
    // disallows. A disallowed field is refused even when the value is empty.
    if (!isEditable(field))
        throw notAllowedError(field, type_.name);

    if (!value) {
        // Empty is accepted for every kind except the type key and flags.
        if (info.kind == FieldKind::TypeKey || info.kind == FieldKind::Flag)
            throw emptyNotAllowedError(field);
        return;
    }
    const double v = *value;
    // Infinity and NaN are reported as not a number.
    if (!std::isfinite(v))
        throw notANumberError(field, shownText);
    switch (info.kind) {
    case FieldKind::Flag:
        // Flags accept exactly 0 or 1 and skip the range checks.
        if (v != 0.0 && v != 1.0)
            throw notAFlagError(field, shownText);
        return;
    case FieldKind::TypeKey:
    case FieldKind::Count:
        if (!isWhole(v))
            throw notAWholeNumberError(field, shownText);
        break;
    case FieldKind::Real:
        break;
    }
    // A minimum of exactly 0 gives the negative message instead of the range message: -1 with
    // minimum 0 gives negativeError, while -1 with minimum 1 gives outOfRangeError.
    if (v < 0 && info.minValue == 0.0)
        throw negativeError(field, shownText);
    if ((info.minValue && v < *info.minValue) || (info.maxValue && v > *info.maxValue))
        throw outOfRangeError(field, shownText, info.minValue, info.maxValue);
}

void HerdRow::set(HerdField field, std::optional<double> value)
{
    // The shown text is rebuilt from the value with polishNumberText, so messages use the decimal
    // comma.
    validate(field, value, value ? polishNumberText(*value) : std::string());
    // The type field goes through applyType, so the type's coefficients and months arrive together
    // with its id.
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
    if (info.access == FieldAccess::Computed)
        throw readOnlyFieldError(*field);
    // Text that parseDecimalText refuses throws notANumberError before validate runs.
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
    // An unknown id throws before anything changes, so the row keeps its old type and values.
    auto loaded = loadAnimalType(*db_, typeId);
    if (!loaded)
        throw unknownTypeError(typeId);
    type_ = std::move(*loaded);
    slot(HerdField::IdTypeAnimal) = static_cast<double>(typeId);
    modified_ = true;
    // The months of the type (empty when the reference data has none); this runs the turnover rule.
    assign(HerdField::IlMiesGrup, type_.timeP());
}

// A field's change and the rule attached to it, as the row's field reactions run them.
void HerdRow::assign(HerdField field, std::optional<double> value)
{
    // The slot is written before the rule runs, so the rule reads the new value. Rules assign
    // computed fields back through here, which can chain: StanNaKon runs the end-stock rule, and
    // PrRazem runs none.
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
    // In simplified mode the entered end stock is kept. Otherwise the end stock is derived, and
    // its assignment already runs the average with the throughput stored before this step.
    if (!simplified_)
        assign(F::StanNaKon, number(F::StanNaPocz) + number(F::PrRazem) - number(F::RozRazem)); // end-stock rule
    // Empty months count as 0 for the throughput; the average step then decides whether that is
    // usable.
    const double months = number(F::IlMiesGrup);
    assign(F::Przelotow, throughputStock(months, number(F::StanNaPocz), number(F::StanNaKon), number(F::RozSprzed),
                                         number(F::RozPrzek), number(F::RozPad)));
    averageStockAndLivestockUnits();
}

// The end-stock rule, with the throughput stored at that moment.
void HerdRow::endStockRule()
{
    averageStockAndLivestockUnits();
}

// The average stock and the livestock units; each is left empty when what it needs is missing.
void HerdRow::averageStockAndLivestockUnits()
{
    using F = HerdField;
    // Without months only a stock that is 0 throughout has an average.
    const bool noStock = number(F::StanNaPocz) == 0 && number(F::StanNaKon) == 0 && number(F::Przelotow) == 0;
    std::optional<double> average;
    // The average is computed only when months are given or every stock is 0. With empty months
    // and a start stock of 10, both StanSr and ColDJP become empty.
    if (get(F::IlMiesGrup) || noStock)
        average = averageStock(number(F::IlMiesGrup), number(F::StanNaPocz), number(F::StanNaKon),
                               number(F::Przelotow));
    assign(F::StanSr, average);
    std::optional<double> units;
    // Livestock units need the DJP coefficient, unless the average is 0, in which case 0 is used.
    if (average && (type_.coefDJP() || *average == 0))
        units = livestockUnits(*average, type_.coefDJP().value_or(0.0));
    assign(F::ColDJP, units);
}

void HerdRow::productRule(Product product)
{
    const auto& f = productFields(product);
    const double head = number(f.head);
    const auto perHead = type_.perHeadProduction(product);
    // Heads without per-head production empty all three figures. Zero heads compute with 0
    // production instead.
    if (head != 0 && !perHead) {
        assign(f.quantity, std::nullopt);
        assign(f.nitrogen, std::nullopt);
        assign(f.meanContent, std::nullopt);
        return;
    }
    const auto content = effectiveContent(product);
    const auto p = production(head, perHead.value_or(0.0), content.value_or(0.0));
    assign(f.quantity, p.quantity);
    // The quantity is always assigned. Nitrogen and mean content stay empty when the content is
    // unknown and the quantity is non-zero.
    const bool computable = content || p.quantity == 0;
    assign(f.nitrogen, computable ? std::optional(p.nitrogen) : std::nullopt);
    assign(f.meanContent, computable ? std::optional(p.meanContent) : std::nullopt);
}

void HerdRow::systemRule(HousingSystem system)
{
    // The shallow-litter rule computes both its products, manure before liquid manure; their
    // effective contents depend on the type and the flags only, never on the figures assigned.
    for (auto p : kProducts)
        if (productFields(p).system == system)
            productRule(p);
}

bool HerdRow::recalculate()
{
    const bool wasModified = modified_;
    // Reloading the type makes changed catalogue coefficients apply. Empty months are filled from
    // the type; otherwise the turnover rule reruns on the stored months.
    type_ = typeOrEmpty(*db_, get(HerdField::IdTypeAnimal));
    savedType_ = type_;
    if (!get(HerdField::IlMiesGrup) && type_.timeP())
        assign(HerdField::IlMiesGrup, type_.timeP()); // runs the turnover rule
    else
        turnoverRule();
    for (auto s : kHousingSystems) {
        // A system never given heads keeps its empty figures.
        bool untouched = !get(headField(s));
        for (auto p : kProducts) {
            const auto& f = productFields(p);
            if (f.system == s)
                untouched = untouched && !get(f.quantity) && !get(f.nitrogen) && !get(f.meanContent);
        }
        if (!untouched)
            systemRule(s);
    }
    // Reports whether any value now differs from saved_, and keeps the row modified if it already
    // was.
    const bool changed = values_ != saved_;
    modified_ = wasModified || changed;
    return changed;
}

// ---- Storing ------------------------------------------------------------------------------

PostResult HerdRow::post()
{
    PostResult result;
    result.id = id_.value_or(0);
    // An unmodified row writes nothing and reports its id, or 0 if it was never stored.
    if (!modified_)
        return result;
    // A row without a type is refused, whether it is new or stored.
    if (!get(HerdField::IdTypeAnimal))
        throw missingTypeError();

    const auto& fields = herdFields();
    // New rows bind the client and year to ?1 and ?2 and field i to ?(i+3), so the first field
    // binds ?3.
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
            // Updates bind id, client and year to ?1 to ?3, so field i binds ?(i+4).
            assignments += std::string(fields[i].column) + " = ?" + std::to_string(i + 4);
        }
        // The farm-year columns are never written on update; the key pins the row to its farm-year.
        auto st = db_->prepare("UPDATE t_obrot_stada SET " + assignments +
                               " WHERE id = ?1 AND id_info = ?2 AND id_year = ?3");
        st.bind(1, *id_).bind(2, farmYear_.clientId).bind(3, farmYear_.yearId);
        for (std::size_t i = 0; i < fields.size(); ++i)
            bindField(st, static_cast<int>(i + 4), fields[i], values_[i]);
        st.run();
        // No changed row means the id is gone or belongs to another farm-year.
        if (db_->changes() == 0)
            throw unknownRowError(*id_);
    }
    // Only after a successful write does the row take its values as saved and mark storage sizing
    // out of date.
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
    // Restores values and type as of the last load, create or post, discarding every edit and rule
    // result since then.
    values_ = saved_;
    type_ = savedType_;
    modified_ = false;
}

// ---- Free functions -----------------------------------------------------------------------

std::optional<double> parseFieldValue(HerdField field, std::string_view text)
{
    std::optional<double> value;
    if (!parseDecimalText(text, value))
        throw notANumberError(field, text);
    return value;
}

HerdCellStyle herdCellStyle(const HerdRow& row, HerdField field)
{
    using F = HerdField;
    // Cell styles are chosen in order: missing coefficients, then a housing system's head field,
    // then average stock, then a concentration flag, else the default style.
    if (const auto missing = row.missingCoefficients(field); !missing.empty()) {
        auto style = missingCoefficientCellStyle();
        style.note = missingCoefficientsNote(missing);
        return style;
    }
    if (const auto system = systemOfHeadField(field)) {
        auto style = systemCellStyle(row.type().systemFlag(*system), row.get(field));
        // A non-blank system cell gets the missing-value background when any product of its system
        // lacks a coefficient.
        if (const auto missing = row.missingCoefficientsOfSystem(*system); !missing.empty() && !style.blank) {
            style.background = kMissingValueBackground;
            style.note = missingCoefficientsNote(missing);
        }
        return style;
    }
    if (field == F::StanSr)
        return averageStockCellStyle(averageStockUnbalanced(row.get(F::SoColSr), row.get(F::GlObColSr),
                                                            row.get(F::PlObColSr), row.get(F::BzColSr),
                                                            row.get(F::StanSr)));
    for (auto p : kProducts)
        if (productFields(p).flag == field)
            return flagCellStyle(row.type().warKon().value_or(0.0), row.type().concentrationAllowed(p));
    return {};
}

std::string missingCoefficientsNote(const std::vector<TypeCoefficient>& missing)
{
    std::string out(kMissingValueText);
    // Two missing coefficients labelled A and B give the missing-value text followed by ": A, B".
    for (std::size_t i = 0; i < missing.size(); ++i)
        out += (i ? ", " : ": ") + std::string(coefficientInfo(missing[i]).label);
    return out;
}

} // namespace zentrix::herd

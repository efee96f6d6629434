#include "plan/parcel_row.h"
#include "app/limits.h"
#include "util/text.h"

#include "plan/balances.h"
#include "plan/plan_messages.h"
#include "plan/plan_text.h"
#include "util/text.h"

#include <cmath>
#include <string>

namespace zentrix::plan {

namespace {

std::string selectColumns()
{
    std::string cols = "id, id_info, id_year";
    for (const auto& f : parcelFields()) {
        cols += ", ";
        cols += f.column;
    }
    return cols;
}
constexpr int kFirstFieldColumn = 3;

bool isTextKind(const ParcelFieldInfo& info)
{
    return info.kind == ParcelFieldKind::Text;
}

std::string allowedFields()
{
    std::string out;
    for (auto f : enteredParcelFields()) {
        if (!out.empty())
            out += ", ";
        out += parcelColumn(f);
    }
    return out;
}

// The reference table and the column of a key's list.
struct KeyList {
    const char* table;
};
std::optional<KeyList> keyList(ParcelLookup lookup)
{
    switch (lookup) {
    case ParcelLookup::Culture: return KeyList{"t_culture"};
    case ParcelLookup::TypePlant: return KeyList{"t_type_plant"};
    case ParcelLookup::SoilCategory: return KeyList{"t_soil_category"};
    case ParcelLookup::Acidity: return KeyList{"t_type_acidity"};
    case ParcelLookup::ContentClass: return KeyList{"t_content_comp"};
    case ParcelLookup::PreviousCrop: return KeyList{"t_quantity_n_after_legumes"};
    case ParcelLookup::FarmNatural:
    case ParcelLookup::None: break;
    }
    return std::nullopt;
}

} // namespace

ParcelRow ParcelRow::create(store::Database& db, const app::FarmYear& farmYear)
{
    const auto exists = db.scalar<std::int64_t>("SELECT count(*) FROM t_info WHERE id = ?1", farmYear.clientId);
    if (exists.value_or(0) == 0)
        throw unknownClientError(farmYear.clientId);
    return ParcelRow(db, farmYear);
}

ParcelRow ParcelRow::load(store::Database& db, std::int64_t id)
{
    auto st = db.prepare("SELECT " + selectColumns() + " FROM t_plan_nawozovy WHERE id = ?1");
    st.bind(1, id);
    if (!st.step())
        throw unknownParcelError(id);
    ParcelRow row(db, {st.getOptInt64(1).value_or(0), st.getOptInt64(2).value_or(0)});
    row.id_ = st.getInt64(0);
    const auto& fields = parcelFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int col = kFirstFieldColumn + static_cast<int>(i);
        if (isTextKind(fields[i]))
            row.texts_[i] = st.getOptText(col);
        else
            row.numbers_[i] = st.getOptDouble(col);
    }
    row.savedNumbers_ = row.numbers_;
    row.savedTexts_ = row.texts_;
    return row;
}

std::optional<double> ParcelRow::number(ParcelField field) const
{
    return numbers_[index(field)];
}

std::optional<std::int64_t> ParcelRow::key(ParcelField field) const
{
    const auto v = numbers_[index(field)];
    if (!v)
        return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

std::optional<std::string> ParcelRow::text(ParcelField field) const
{
    return texts_[index(field)];
}

std::string ParcelRow::displayText(ParcelField field) const
{
    if (isTextKind(parcelFieldInfo(field)))
        return texts_[index(field)].value_or("");
    const auto v = numbers_[index(field)];
    return v ? polishNumber(*v) : std::string();
}

bool ParcelRow::isEditable(ParcelField field) const
{
    return parcelFieldInfo(field).access == ParcelFieldAccess::Entered;
}

void ParcelRow::checkKey(const ParcelFieldInfo& info, std::int64_t key, std::string_view shown) const
{
    bool found = false;
    if (info.lookup == ParcelLookup::FarmNatural) {
        found = db_->scalar<std::int64_t>("SELECT count(*) FROM t_list_natural WHERE id = ?1 AND id_info = ?2 "
                                          "AND id_year = ?3",
                                          key, farmYear_.clientId, farmYear_.yearId)
                    .value_or(0) > 0;
    } else if (const auto list = keyList(info.lookup)) {
        // The table name comes from the fixed list above, never from input.
        found = db_->scalar<std::int64_t>(std::string("SELECT count(*) FROM ") + list->table + " WHERE id = ?1", key)
                    .value_or(0) > 0;
    }
    if (!found)
        throw unknownKeyError(info.column, info.label, shown);
}

namespace {

// The bounds of sense of the parcel's numbers (app/limits.h).
std::optional<double> parcelMaximum(ParcelField field)
{
    switch (field) {
    case ParcelField::PowHReal:
    case ParcelField::PowH:
        return app::kMaxParcelAreaHa;
    case ParcelField::PlonT:
        return app::kMaxYieldTPerHa;
    case ParcelField::ColTnPrzed:
        return app::kMaxNaturalDoseTPerHa;
    default:
        return std::nullopt;
    }
}

} // namespace

void ParcelRow::set(ParcelField field, std::string_view text)
{
    const auto& info = parcelFieldInfo(field);
    if (!isEditable(field))
        throw readOnlyFieldError(info.column, info.label);
    if (isTextKind(info)) {
        std::string value(text);
        if (auto message = util::cleanFieldText(value, info.label))
            throw PlanError(PlanError::Kind::Refused, *message, std::string(info.column));
        texts_[index(field)] = value.empty() ? std::nullopt : std::optional<std::string>(value);
        modified_ = true;
        return;
    }
    const auto value = parseParcelNumber(field, text);
    if (value && info.kind == ParcelFieldKind::Key) {
        if (std::trunc(*value) != *value)
            throw notAWholeNumberError(info.column, info.label, text);
        checkKey(info, static_cast<std::int64_t>(*value), text);
    } else if (value && *value < 0) {
        throw negativeError(info.column, info.label, text);
    } else if (const auto max = parcelMaximum(field); value && max && *value > *max) {
        throw outOfRangeError(info.column, info.label, text, *max);
    }
    numbers_[index(field)] = value;
    modified_ = true;
}

void ParcelRow::set(std::string_view column, std::string_view text)
{
    const auto field = parcelFieldByName(column);
    if (!field)
        throw unknownFieldError(column, allowedFields());
    set(*field, text);
}

void ParcelRow::setNumber(ParcelField field, std::optional<double> value)
{
    set(field, value ? polishNumber(*value) : std::string());
}

std::vector<ParcelField> ParcelRow::missingRequired() const
{
    std::vector<ParcelField> out;
    for (auto f : requiredParcelFields()) {
        const bool empty = isTextKind(parcelFieldInfo(f)) ? !texts_[index(f)] || texts_[index(f)]->empty()
                                                          : !numbers_[index(f)];
        if (empty)
            out.push_back(f);
    }
    return out;
}

bool ParcelRow::canSave() const
{
    return missingRequired().empty();
}

bool ParcelRow::areaTooLarge() const
{
    return numbers_[index(ParcelField::PowH)].value_or(0.0) > numbers_[index(ParcelField::PowHReal)].value_or(0.0);
}

std::optional<std::string> ParcelRow::yieldQuestion() const
{
    const auto yield = numbers_[index(ParcelField::PlonT)];
    const auto crop = numbers_[index(ParcelField::IdUprawa)];
    if (!yield || !crop)
        return std::nullopt;
    // A yield the adviser already confirmed is not asked about again for another change.
    if (id_ && yield == savedNumbers_[index(ParcelField::PlonT)] && crop == savedNumbers_[index(ParcelField::IdUprawa)])
        return std::nullopt;
    const auto bound = plausibleYield(*db_, static_cast<std::int64_t>(*crop));
    if (!bound || *yield <= bound->tPerHa)
        return std::nullopt;
    return yieldQuestionText(*yield, *bound);
}

ParcelSaveOutcome ParcelRow::save()
{
    const auto missing = missingRequired();
    if (!missing.empty()) {
        std::string names;
        for (auto f : missing) {
            if (!names.empty())
                names += ", ";
            names += "\"" + std::string(parcelLabel(f)) + "\"";
        }
        throw PlanError(PlanError::Kind::RequiredMissing, "Nie wypełniono pól: " + names + ".",
                        std::string(parcelColumn(missing.front())));
    }
    if (areaTooLarge())
        throw PlanError(PlanError::Kind::AreaTooLarge, std::string(kAreaTooLargeText),
                        std::string(parcelColumn(ParcelField::PowH)));
    ParcelSaveOutcome outcome;
    outcome.id = id_.value_or(0);
    if (!modified_)
        return outcome;
    const bool areaChanged = id_ && numbers_[index(ParcelField::PowH)] != savedNumbers_[index(ParcelField::PowH)];
    // The row, its recalculation and (when the fertilized area changed) the balances of the
    // fertilizers spread on it are one unit.
    store::Savepoint unit(*db_, "save_parcel");
    outcome.id = post();
    outcome.written = true;
    outcome.report = recalcParcel(*db_, outcome.id);
    if (areaChanged)
        recalcBalancesOfParcel(*db_, farmYear_, outcome.id);
    unit.commit();
    // The row now holds what the recalculation stored.
    *this = load(*db_, outcome.id);
    return outcome;
}

std::int64_t ParcelRow::post()
{
    const auto& fields = parcelFields();
    auto bindField = [&](store::Statement& st, int at, std::size_t i) {
        if (isTextKind(fields[i]))
            st.bind(at, texts_[i]);
        else if (numbers_[i] && fields[i].kind != ParcelFieldKind::Real)
            st.bind(at, static_cast<std::int64_t>(*numbers_[i]));
        else
            st.bind(at, numbers_[i]);
    };
    if (!id_) {
        std::string cols = "id_info, id_year", params = "?1, ?2";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            cols += ", " + std::string(fields[i].column);
            params += ", ?" + std::to_string(i + 3);
        }
        auto st = db_->prepare("INSERT INTO t_plan_nawozovy (" + cols + ") VALUES (" + params + ")");
        st.bind(1, farmYear_.clientId).bind(2, farmYear_.yearId);
        for (std::size_t i = 0; i < fields.size(); ++i)
            bindField(st, static_cast<int>(i + 3), i);
        st.run();
        id_ = db_->lastInsertRowId();
    } else {
        // Only the entered fields are written: the results belong to the recalculations.
        std::string assignments;
        std::vector<std::size_t> written;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].access != ParcelFieldAccess::Entered)
                continue;
            if (!assignments.empty())
                assignments += ", ";
            assignments += std::string(fields[i].column) + " = ?" + std::to_string(written.size() + 4);
            written.push_back(i);
        }
        auto st = db_->prepare("UPDATE t_plan_nawozovy SET " + assignments +
                               " WHERE id = ?1 AND id_info = ?2 AND id_year = ?3");
        st.bind(1, *id_).bind(2, farmYear_.clientId).bind(3, farmYear_.yearId);
        for (std::size_t k = 0; k < written.size(); ++k)
            bindField(st, static_cast<int>(k + 4), written[k]);
        st.run();
        if (db_->changes() == 0)
            throw unknownParcelError(*id_);
    }
    savedNumbers_ = numbers_;
    savedTexts_ = texts_;
    modified_ = false;
    return *id_;
}

void ParcelRow::cancel()
{
    numbers_ = savedNumbers_;
    texts_ = savedTexts_;
    modified_ = false;
}

std::optional<double> parseParcelNumber(ParcelField field, std::string_view text)
{
    bool ok = true;
    const auto v = parseTypedNumber(text, ok);
    if (!ok) {
        const auto& info = parcelFieldInfo(field);
        throw notANumberError(info.column, info.label, text);
    }
    return v;
}

std::optional<PlausibleYield> plausibleYield(store::Database& db, std::int64_t cropId)
{
    auto st = db.prepare("SELECT max_plon, uprawa, id_group_cultur FROM t_culture WHERE id = ?1");
    st.bind(1, cropId);
    if (!st.step())
        return std::nullopt;
    PlausibleYield out;
    out.crop = st.getOptText(1).value_or("");
    if (const auto largest = st.getOptDouble(0)) {
        out.tPerHa = *largest;
        out.fromCropList = true;
    } else {
        out.tPerHa = app::plausibleYieldOfCropGroup(st.getOptInt64(2).value_or(0));
    }
    return out;
}

std::string yieldQuestionText(double yield, const PlausibleYield& bound)
{
    if (bound.fromCropList)
        return "Planowany plon " + polishTwoDecimals(yield) + " t/ha przekracza największy plon rośliny " +
               util::inQuotes(bound.crop) + " (" + polishTwoDecimals(bound.tPerHa) + " t/ha). Czy na pewno?";
    return "Planowany plon " + polishTwoDecimals(yield) + " t/ha rośliny " + util::inQuotes(bound.crop) +
           " przekracza " + polishTwoDecimals(bound.tPerHa) +
           " t/ha, więcej niż plon spotykany w praktyce dla takich roślin. Czy na pewno?";
}

} // namespace zentrix::plan

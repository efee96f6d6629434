#include "plan/applications.h"
#include "app/limits.h"

#include "plan/balances.h"
#include "plan/plan_messages.h"
#include "plan/plan_text.h"
#include "util/rounding.h"
#include "util/text.h"

#include <charconv>

namespace zentrix::plan {

namespace {

constexpr const char* kNaturalTable = "t_plan_nawozovy_natural_detail";

// A commune's "dd.mm" in a given year; nothing when the text is not such a date.
std::optional<util::Date> communeDate(const std::optional<std::string>& text, int year)
{
    if (!text)
        return std::nullopt;
    return util::parseDate(*text + "." + std::to_string(year));
}

util::Date dayAfter(util::Date d)
{
    if (++d.day > util::daysInMonth(d.year, d.month)) {
        d.day = 1;
        if (++d.month > 12) {
            d.month = 1;
            ++d.year;
        }
    }
    return d;
}

bool before(const util::Date& a, const util::Date& b)
{
    if (a.year != b.year)
        return a.year < b.year;
    if (a.month != b.month)
        return a.month < b.month;
    return a.day < b.day;
}

} // namespace

bool isSoilOperation(std::int64_t naturalId)
{
    return naturalId == kMixingWithSoilId || naturalId == kStrawPloughingId;
}

DateWindow pickerRange(int yearLabel)
{
    return {{yearLabel - 1, 7, 1}, {yearLabel, 6, 30}};
}

std::optional<DateWindow> termWindow(ApplicationKind kind, int term, int yearLabel,
                                     std::optional<std::string> communeDateBeg, std::optional<std::string> communeDateEnd)
{
    if (term == 1) {
        util::Date end{yearLabel - 1, 11, 30};
        if (kind == ApplicationKind::Mineral)
            end = communeDate(communeDateEnd, yearLabel - 1).value_or(end);
        return DateWindow{{yearLabel - 1, 7, 1}, end};
    }
    if (term == 2)
        return DateWindow{communeDate(communeDateBeg, yearLabel).value_or(util::Date{yearLabel, 3, 1}),
                          {yearLabel, 6, 30}};
    return std::nullopt;
}

std::string communeWindowText(ApplicationKind kind, int term, int yearLabel, const std::optional<std::string>& communeName,
                              const std::optional<std::string>& communeDateBeg,
                              const std::optional<std::string>& communeDateEnd)
{
    const std::string commune = "gminy " + util::inQuotes(communeName.value_or(""));
    (void)communeDateBeg; // the spring start is named by the window's own dates
    if (term == 1 && kind == ApplicationKind::Mineral)
        if (const auto end = communeDate(communeDateEnd, yearLabel - 1))
            return " (koniec terminu jesiennego według " + commune + ": " + util::formatDate(*end) + ")";
    return {};
}

bool isDateInPeriod(const util::Date& date, const DateWindow& window)
{
    return !before(date, window.start) && before(date, dayAfter(window.end));
}

std::optional<util::Date> termStartDate(int term, int yearLabel)
{
    if (term == 1)
        return util::Date{yearLabel - 1, 7, 1};
    if (term == 2)
        return util::Date{yearLabel, 3, 1};
    return std::nullopt;
}

double mineralDoseOnParcel(double dosePerHa, double powH)
{
    return util::roundDigits(dosePerHa * powH + 0.0001, 1);
}

// ---- The edit buffer ------------------------------------------------------------------------

void ApplicationRow::loadParcel(std::int64_t parcelId)
{
    auto st = db_->prepare("SELECT p.rol_dz, p.pow_h, p.id_info, p.id_year, y.year, g.date_beg, g.date_end, g.Name "
                           "FROM t_plan_nawozovy p LEFT JOIN t_year y ON y.id = p.id_year "
                           "LEFT JOIN t_info i ON i.id = p.id_info LEFT JOIN t_Gmina g ON g.id = i.id_place "
                           "WHERE p.id = ?1");
    st.bind(1, parcelId);
    if (!st.step())
        throw unknownParcelError(parcelId);
    parcelId_ = parcelId;
    parcelName_ = st.getOptText(0).value_or("");
    parcelArea_ = st.getOptDouble(1).value_or(0.0);
    farmYear_ = {st.getOptInt64(2).value_or(0), st.getOptInt64(3).value_or(0)};
    const auto year = st.getOptText(4).value_or("0");
    std::from_chars(year.data(), year.data() + year.size(), yearLabel_);
    communeBeg_ = st.getOptText(5);
    communeEnd_ = st.getOptText(6);
    communeName_ = st.getOptText(7);
}

ApplicationRow ApplicationRow::create(store::Database& db, ApplicationKind kind, std::int64_t parcelId)
{
    auto st = db.prepare("SELECT id_uprawa, plon_t FROM t_plan_nawozovy WHERE id = ?1");
    st.bind(1, parcelId);
    if (!st.step())
        throw unknownParcelError(parcelId);
    const auto crop = st.getOptInt64(0);
    const auto yield = st.getOptDouble(1);
    if ((crop && *crop == 0) || !yield || *yield <= 0)
        throw PlanError(PlanError::Kind::ParcelNotReady, std::string(kParcelNotReadyText));
    ApplicationRow row(db, kind);
    row.loadParcel(parcelId);
    return row;
}

ApplicationRow ApplicationRow::load(store::Database& db, ApplicationKind kind, std::int64_t id)
{
    const std::string sql =
        kind == ApplicationKind::Natural
            ? "SELECT id_plan_nawozovy, id_term, id_naw_natural, col_naw_natur_tn, data_add_natural, chk_full_data, "
              "chk_fact_data, NULL FROM t_plan_nawozovy_natural_detail WHERE id = ?1"
            : "SELECT id_plan_nawozovy, id_term, id_naw_mineral, col_naw_mineral_tn_ga, data_add_mineral, "
              "chk_full_data, chk_fact_data, col_naw_mineral_tn_pow FROM t_plan_nawozovy_mineral_detail WHERE id = ?1";
    auto st = db.prepare(sql);
    st.bind(1, id);
    if (!st.step())
        throw unknownApplicationError(id);
    ApplicationRow row(db, kind);
    row.id_ = id;
    const auto parcel = st.getOptInt64(0).value_or(0);
    if (const auto t = st.getOptInt64(1))
        row.term_ = static_cast<int>(*t);
    row.fertilizerId_ = st.getOptInt64(2);
    row.dose_ = st.getOptDouble(3);
    if (const auto d = st.getOptText(4))
        row.date_ = util::parseDate(*d);
    row.fullDate_ = st.getOptInt64(5).value_or(0) == 1;
    row.factDate_ = st.getOptInt64(6).value_or(0) == 1;
    row.doseOnParcel_ = st.getOptDouble(7);
    row.loadParcel(parcel);
    return row;
}

std::string ApplicationRow::caption() const
{
    return std::string(kind_ == ApplicationKind::Natural ? "Dawka nawozu naturalnego na działce rolnej "
                                                         : "Dawka nawozu mineralnego na działce rolnej ") +
           parcelName_;
}

bool ApplicationRow::datePickerEnabled() const
{
    return !isNew() || term_.has_value();
}

DateWindow ApplicationRow::datePickerRange() const
{
    return pickerRange(yearLabel_);
}

util::Date ApplicationRow::datePickerDate() const
{
    return date_.value_or(pickerRange(yearLabel_).start);
}

bool ApplicationRow::doseEditable() const
{
    return !(kind_ == ApplicationKind::Natural && fertilizerId_ && isSoilOperation(*fertilizerId_));
}

bool ApplicationRow::canSave() const
{
    return dose_.has_value() && fertilizerId_.has_value();
}

void ApplicationRow::setTerm(std::optional<int> term)
{
    if (term) {
        const auto exists = db_->scalar<std::int64_t>("SELECT count(*) FROM t_term WHERE id = ?1", *term);
        if (exists.value_or(0) == 0)
            throw unknownKeyError("id_term", "Termin nawożenia", std::to_string(*term));
        if (const auto start = termStartDate(*term, yearLabel_))
            date_ = start;
    }
    term_ = term;
    modified_ = true;
}

void ApplicationRow::setFertilizer(std::optional<std::int64_t> id)
{
    const bool natural = kind_ == ApplicationKind::Natural;
    const char* label = natural ? "Planowany rodzaj nawozu naturalnego" : "Planowany rodzaj nawozu mineralnego";
    const char* column = natural ? "id_naw_natural" : "id_naw_mineral";
    if (id) {
        const auto exists =
            db_->scalar<std::int64_t>(natural ? "SELECT count(*) FROM t_list_natural WHERE id = ?1 AND id_info = ?2 "
                                                "AND id_year = ?3"
                                              : "SELECT count(*) FROM t_list_mineral_nitr_fert WHERE id = ?1 AND "
                                                "id_info = ?2 AND id_year = ?3",
                                      *id, farmYear_.clientId, farmYear_.yearId);
        if (exists.value_or(0) == 0)
            throw unknownKeyError(column, label, std::to_string(*id));
    }
    fertilizerId_ = id;
    if (natural && id && isSoilOperation(*id))
        dose_ = 0.0;
    modified_ = true;
}

void ApplicationRow::setDose(std::string_view text)
{
    const bool natural = kind_ == ApplicationKind::Natural;
    const char* column = natural ? "col_naw_natur_tn" : "col_naw_mineral_tn_ga";
    const char* label = natural ? "Ilość w t/ha lub m3/ha" : "Ilość w kg/ha";
    bool ok = true;
    const auto v = parseTypedNumber(text, ok);
    if (!ok)
        throw notANumberError(column, label, text);
    if (v && *v < 0)
        throw negativeError(column, label, text);
    if (const double max = natural ? app::kMaxNaturalDoseTPerHa : app::kMaxMineralDoseKgPerHa; v && *v > max)
        throw outOfRangeError(column, label, text, max);
    if (!doseEditable()) {
        if (v && *v == 0.0)
            return;
        throw PlanError(PlanError::Kind::ReadOnlyField,
                        "Dla zabiegu \"Wymieszanie nawozu z glebą\" lub \"Przyoranie słomy\" dawka wynosi zawsze 0.",
                        column);
    }
    dose_ = v;
    if (!natural)
        doseOnParcel_ = v ? std::optional<double>(mineralDoseOnParcel(*v, parcelArea_)) : std::nullopt;
    modified_ = true;
}

void ApplicationRow::setDate(std::string_view text)
{
    const auto d = util::parseDate(text);
    if (!d)
        throw PlanError(PlanError::Kind::BadDate,
                        "Nieprawidłowa data \"" + std::string(text) + "\" (oczekiwano dd.mm.rrrr).",
                        kind_ == ApplicationKind::Natural ? "data_add_natural" : "data_add_mineral");
    setDate(*d);
}

void ApplicationRow::setDate(const util::Date& date)
{
    date_ = date;
    modified_ = true;
}

std::optional<DateWindow> ApplicationRow::window() const
{
    if (!term_)
        return std::nullopt;
    return termWindow(kind_, *term_, yearLabel_, communeBeg_, communeEnd_);
}

void ApplicationRow::check() const
{
    const bool natural = kind_ == ApplicationKind::Natural;
    if (!canSave())
        throw PlanError(PlanError::Kind::RequiredMissing,
                        natural ? "Nie wypełniono pól \"Planowany rodzaj nawozu naturalnego\" i \"Ilość w t/ha lub m3/ha\"."
                                : "Nie wypełniono pól \"Planowany rodzaj nawozu mineralnego\" i \"Ilość w kg/ha\".");
    const auto date = datePickerDate();
    const auto w = window();
    if (!w || !isDateInPeriod(date, *w)) {
        // Without an autumn or spring term the message names the whole farming year.
        const auto shown = w.value_or(pickerRange(yearLabel_));
        throw PlanError(PlanError::Kind::DateOutsideWindow,
                        dateOutsideWindowText(util::formatDate(shown.start), util::formatDate(shown.end), natural) +
                            (term_ ? communeWindowText(kind_, *term_, yearLabel_, communeName_, communeBeg_, communeEnd_)
                                   : std::string()),
                        natural ? "data_add_natural" : "data_add_mineral");
    }
}

ApplicationSaveOutcome ApplicationRow::save()
{
    const bool natural = kind_ == ApplicationKind::Natural;
    check();
    const auto date = datePickerDate();
    std::optional<std::int64_t> previousFertilizer;
    if (id_) {
        previousFertilizer = db_->scalar<std::int64_t>(
            natural ? "SELECT id_naw_natural FROM t_plan_nawozovy_natural_detail WHERE id = ?1"
                    : "SELECT id_naw_mineral FROM t_plan_nawozovy_mineral_detail WHERE id = ?1",
            *id_);
    }
    store::Savepoint unit(*db_, "save_application");
    const std::string dateText = util::formatDate(date);
    const std::optional<std::int64_t> term = term_ ? std::optional<std::int64_t>(*term_) : std::nullopt;
    if (natural) {
        if (!id_) {
            db_->exec("INSERT INTO t_plan_nawozovy_natural_detail (id_plan_nawozovy, data_add_natural, id_term, "
                      "id_naw_natural, col_naw_natur_tn, chk_full_data, chk_fact_data) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                      parcelId_, dateText, term, fertilizerId_, dose_, fullDate_ ? 1 : 0, factDate_ ? 1 : 0);
            id_ = db_->lastInsertRowId();
        } else {
            db_->exec("UPDATE t_plan_nawozovy_natural_detail SET data_add_natural = ?2, id_term = ?3, "
                      "id_naw_natural = ?4, col_naw_natur_tn = ?5, chk_full_data = ?6, chk_fact_data = ?7 WHERE id = ?1",
                      *id_, dateText, term, fertilizerId_, dose_, fullDate_ ? 1 : 0, factDate_ ? 1 : 0);
        }
    } else {
        if (!id_) {
            db_->exec("INSERT INTO t_plan_nawozovy_mineral_detail (id_plan_nawozovy, data_add_mineral, id_term, "
                      "id_naw_mineral, col_naw_mineral_tn_ga, col_naw_mineral_tn_pow, chk_full_data, chk_fact_data) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                      parcelId_, dateText, term, fertilizerId_, dose_, doseOnParcel_, fullDate_ ? 1 : 0,
                      factDate_ ? 1 : 0);
            id_ = db_->lastInsertRowId();
        } else {
            db_->exec("UPDATE t_plan_nawozovy_mineral_detail SET data_add_mineral = ?2, id_term = ?3, "
                      "id_naw_mineral = ?4, col_naw_mineral_tn_ga = ?5, col_naw_mineral_tn_pow = ?6, chk_full_data = ?7, "
                      "chk_fact_data = ?8 WHERE id = ?1",
                      *id_, dateText, term, fertilizerId_, dose_, doseOnParcel_, fullDate_ ? 1 : 0, factDate_ ? 1 : 0);
        }
    }
    date_ = date;
    ApplicationSaveOutcome outcome;
    outcome.id = *id_;
    outcome.report = recalcParcel(*db_, parcelId_);
    auto balance = [&](std::int64_t fertilizer) {
        if (natural)
            recalcNn(*db_, farmYear_, fertilizer);
        else
            recalcNm(*db_, farmYear_, fertilizer);
    };
    balance(*fertilizerId_);
    // A fertilizer replaced on an existing row gets its quantity back.
    if (previousFertilizer && *previousFertilizer != *fertilizerId_)
        balance(*previousFertilizer);
    unit.commit();
    modified_ = false;
    return outcome;
}

RecalcReport deleteApplication(store::Database& db, ApplicationKind kind, std::int64_t id)
{
    const auto row = ApplicationRow::load(db, kind, id);
    store::Savepoint unit(db, "delete_application");
    db.exec(kind == ApplicationKind::Natural ? "DELETE FROM t_plan_nawozovy_natural_detail WHERE id = ?1"
                                             : "DELETE FROM t_plan_nawozovy_mineral_detail WHERE id = ?1",
            id);
    auto report = recalcParcel(db, row.parcelId());
    if (row.fertilizerId()) {
        if (kind == ApplicationKind::Natural)
            recalcNn(db, row.farmYear(), *row.fertilizerId());
        else
            recalcNm(db, row.farmYear(), *row.fertilizerId());
    }
    unit.commit();
    return report;
}

std::vector<ApplicationRecord> loadApplications(store::Database& db, ApplicationKind kind, std::int64_t parcelId)
{
    const std::string sql =
        kind == ApplicationKind::Natural
            ? std::string("SELECT d.id, d.data_add_natural, d.id_term, t.name_term, d.id_naw_natural, "
                          " (SELECT n.name FROM t_list_natural n WHERE n.id = d.id_naw_natural AND n.id_info = p.id_info "
                          "   AND n.id_year = p.id_year ORDER BY n.id_1 LIMIT 1), "
                          " d.col_naw_natur_tn, NULL, d.chk_full_data, d.chk_fact_data FROM ") +
                  kNaturalTable
            : std::string("SELECT d.id, d.data_add_mineral, d.id_term, t.name_term, d.id_naw_mineral, "
                          " (SELECT m.Name FROM t_list_mineral_nitr_fert m WHERE m.id = d.id_naw_mineral), "
                          " d.col_naw_mineral_tn_ga, d.col_naw_mineral_tn_pow, d.chk_full_data, d.chk_fact_data "
                          "FROM t_plan_nawozovy_mineral_detail");
    auto st = db.prepare(sql +
                         " d JOIN t_plan_nawozovy p ON p.id = d.id_plan_nawozovy LEFT JOIN t_term t ON t.id = d.id_term "
                         "WHERE d.id_plan_nawozovy = ?1 ORDER BY d.id");
    st.bind(1, parcelId);
    std::vector<ApplicationRecord> out;
    while (st.step()) {
        ApplicationRecord r;
        r.id = st.getInt64(0);
        r.parcelId = parcelId;
        r.date = st.getOptText(1).value_or("");
        if (const auto t = st.getOptInt64(2))
            r.term = static_cast<int>(*t);
        r.termName = st.getOptText(3).value_or("");
        r.fertilizerId = st.getOptInt64(4);
        r.fertilizerName = st.getOptText(5).value_or("");
        r.dose = st.getOptDouble(6);
        r.doseOnParcel = st.getOptDouble(7);
        r.fullDate = st.getOptInt64(8).value_or(0) == 1;
        r.factDate = st.getOptInt64(9).value_or(0) == 1;
        out.push_back(std::move(r));
    }
    return out;
}

const std::vector<ApplicationColumn>& applicationGridColumns(ApplicationKind kind)
{
    static const std::vector<ApplicationColumn> natural = {
        {"data_add_natural", "Data zastosowania nawozu"},
        {"term", "Termin nawożenia"},
        {"naw_natural", "Planowany rodzaj nawozu naturalnego pod uprawę"},
        {"col_naw_natur_tn", "Zastosowana ilość w t/ha lub m3/ha"},
    };
    static const std::vector<ApplicationColumn> mineral = {
        {"data_add_mineral", "Data zastosowania nawozu"},
        {"term", "Termin nawożenia"},
        {"naw_mineral", "Nazwa nawozu"},
        {"col_naw_mineral_tn_ga", "Zastosowana ilość w kg/ha"},
        {"col_naw_mineral_tn_pow", "Zastosowana ilość w kg/pow.", true},
    };
    return kind == ApplicationKind::Natural ? natural : mineral;
}

bool factDateColoured(const ApplicationRecord& record)
{
    return record.factDate;
}

std::vector<FertilizerChoice> fertilizerChoices(store::Database& db, ApplicationKind kind, app::FarmYear farmYear)
{
    auto st = db.prepare(kind == ApplicationKind::Natural
                             ? "SELECT id, name, saldo FROM t_list_natural WHERE id_info = ?1 AND id_year = ?2 "
                               "ORDER BY id_year, id_info, id_natural_fert, id_1"
                             : "SELECT id, Name, saldo FROM t_list_mineral_nitr_fert WHERE id_info = ?1 AND id_year = ?2 "
                               "ORDER BY id");
    st.bindAll(farmYear.clientId, farmYear.yearId);
    std::vector<FertilizerChoice> out;
    while (st.step())
        out.push_back({st.getInt64(0), st.getOptText(1).value_or(""), st.getOptDouble(2)});
    return out;
}

} // namespace zentrix::plan

/*
 * Builds the modal group editor of the fertilization register. One tab adds a natural or mineral
 * application to many selected parcels; the other recalculates or deletes many selected
 * application rows. Each tab has a grid, a radio pair choosing the kind, two stacked FieldSets
 * (slot 0 natural, 1 mineral) and a grid of remaining fertilizer quantities. The hashes parcels_,
 * rows_ and the two remaining-row hashes feed the grids' cell-style callbacks, so they are
 * refilled with the grid rows. Each action asks for an optional question, runs the change inside
 * attempt, clears the fields, reloads every grid, emits registerChanged and reports the outcome.
 */
#include "plan/GroupApplicationsDialog.h"

#include "common/Attempt.h"
#include "common/Questions.h"
#include "plan/application_checks.h"
#include "common/Text.h"
#include "plan/GroupParcelDialog.h"
#include "plan/plan_messages.h"
#include "plan/plan_text.h"
#include "widgets/DataGrid.h"
#include "widgets/GridTableView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zentrix::gui {

namespace {

using plan::ApplicationKind;

// Maps a kind to its slot in addSets_, changeSets_ and the stacked pages: Natural gives 0 and
// every other kind gives 1. This matches the order in which the constructor adds the pages, so a
// slot number is also a page index.
int index(ApplicationKind kind)
{
    return kind == ApplicationKind::Natural ? 0 : 1;
}

// Converts field by field with no check of its own, so an impossible util::Date yields an invalid
// QDate.
QDate qdate(const util::Date& d)
{
    return QDate(d.year, d.month, d.day);
}

util::Date date(const QDate& d)
{
    return {d.year(), d.month(), d.day()};
}

QLabel* label(std::string_view text, QWidget* parent)
{
    return new QLabel(qs(std::string(text)), parent);
}

// "Informacja o pozostałościach nawozów".
DataGrid* remainingGrid(QWidget* parent, const QString& name)
{
    auto* grid = new DataGrid(parent);
    grid->setObjectName(name);
    // The three columns whole at 1366×768: the grid is never narrower than they are together.
    auto first = makeColumn("name", "Nawóz", ColumnKind::Text, 150, true);
    auto saldo = makeColumn("saldo", "Resztki", ColumnKind::Real, 95, true);
    auto proc = makeColumn("Proc_saldo", "% wykorzy- stania", ColumnKind::Real, 80, true);
    proc.decimals = 1;
    grid->setColumns({first, saldo, proc});
    // The grid is kept at least as wide as its three columns plus a 28-pixel margin: 150 + 95 + 80
    // + 28 = 353.
    grid->setMinimumWidth(first.width + saldo.width + proc.width + 28);
    grid->setReadOnly(true);
    grid->setSearchAllowed(false);
    // A name too long for the column loses its middle, not its end: "Gnojowica z obory
    // bezściółkowej (Bydło mleczne)" and "(Świnie)" stay told apart by their animals.
    grid->view()->setTextElideMode(Qt::ElideMiddle);
    return grid;
}

} // namespace

// info_ is loaded once here and is later used only by chooseTerm for term windows; no action reads
// it again.
GroupApplicationsDialog::GroupApplicationsDialog(store::Database& db, app::FarmYear farmYear, QWidget* parent)
    : QDialog(parent), db_(db), farmYear_(farmYear), info_(plan::loadGroupFarmYear(db, farmYear))
{
    setObjectName(QStringLiteral("GroupApplicationsDialog"));
    setWindowTitle(qs(std::string(plan::kGroupRegisterCaption)));
    setModal(true);
    resize(1250, 680); // within 1366×768 with the frame and the task bar

    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_);

    // ---- Adding ----
    auto* adding = new QWidget(tabs_);
    auto* addLayout = new QVBoxLayout(adding);
    addLayout->addWidget(label(plan::kGroupSelectHint, adding));
    addGrid_ = new DataGrid(adding);
    addGrid_->setObjectName(QStringLiteral("groupAddingParcels"));
    addGrid_->setColumns(group::gridColumns(plan::groupAddingColumns()));
    addGrid_->setReadOnly(true);
    addGrid_->setRowSelection(true);
    addGrid_->setMultiSelection(true);
    // Looks the row id up in parcels_ and returns the default style when it is missing.
    // reloadParcels refills parcels_ together with the rows, so each shown row normally has its
    // record.
    addGrid_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        const auto it = parcels_.constFind(row.id);
        if (it == parcels_.constEnd())
            return CellStyle{};
        return group::cellStyle(plan::groupAddingCellStyle(*it, ss(field)));
    });
    addLayout->addWidget(addGrid_, 1);

    auto* addBottom = new QHBoxLayout;
    auto* addChoice = new QGroupBox(qs("  Wybierz wymagane zmiany  "), adding);
    auto* addChoiceLayout = new QVBoxLayout(addChoice);
    addNatural_ = new QRadioButton(qs("Dodawanie nawozów naturalnych"), addChoice);
    addMineral_ = new QRadioButton(qs("Dodawanie nawozów mineralnych"), addChoice);
    // Checked before the toggled connection made near the end of the constructor, so this first
    // choice does not run onAddingKindChanged.
    addNatural_->setChecked(true);
    addChoiceLayout->addWidget(addNatural_);
    addChoiceLayout->addWidget(addMineral_);
    addChoiceLayout->addStretch();
    addBottom->addWidget(addChoice);
    addPages_ = new QStackedWidget(adding);
    // Both kinds' field sets are built up front and stacked in slot order. Switching the radio
    // then only flips the visible page, and each set keeps its own widgets and connections.
    for (auto kind : {ApplicationKind::Natural, ApplicationKind::Mineral}) {
        addSets_[index(kind)] = makeFieldSet(kind, addPages_, false);
        addPages_->addWidget(addSets_[index(kind)].box);
    }
    addBottom->addWidget(addPages_, 1);
    auto* addInfo = new QVBoxLayout;
    addInfo->addWidget(label("Informacja o pozostałościach nawozów", adding));
    addRemaining_ = remainingGrid(adding, QStringLiteral("groupAddingRemaining"));
    // Same lookup pattern as the parcel grid, against addRemainingRows_, which reloadRemaining
    // rebuilds for the adding tab's kind.
    addRemaining_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        const auto it = addRemainingRows_.constFind(row.id);
        return it == addRemainingRows_.constEnd() ? CellStyle{}
                                                  : group::cellStyle(plan::remainingCellStyle(*it, ss(field)));
    });
    addInfo->addWidget(addRemaining_);
    addBottom->addLayout(addInfo, 1);
    add_ = new QPushButton(qs("Dodać"), adding);
    addBottom->addWidget(add_, 0, Qt::AlignBottom);
    addLayout->addLayout(addBottom);
    tabs_->addTab(adding, qs(" Dodawanie danych rejestru nawozów "));

    // ---- Changing ----
    auto* changing = new QWidget(tabs_);
    auto* changeLayout = new QVBoxLayout(changing);
    changeLayout->addWidget(label(plan::kGroupSelectHint, changing));
    changeGrid_ = new DataGrid(changing);
    changeGrid_->setObjectName(QStringLiteral("groupChangingRows"));
    changeGrid_->setReadOnly(true);
    changeGrid_->setRowSelection(true);
    changeGrid_->setMultiSelection(true);
    // On rows that are not the first of their parcel, the columns marked parcelColumn in the
    // current kind's column list are blanked. Parcel data therefore shows once per group of
    // application rows. The column list is searched again for every styled cell.
    changeGrid_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        const auto it = rows_.constFind(row.id);
        if (it == rows_.constEnd())
            return CellStyle{};
        auto style = group::cellStyle(plan::groupApplicationCellStyle(*it, ss(field)));
        if (!it->firstOfParcel) {
            const auto& columns = plan::groupApplicationColumns(changingKind());
            const auto c = std::find_if(columns.begin(), columns.end(),
                                        [&](const plan::GroupListColumn& col) { return qs(std::string(col.name)) == field; });
            if (c != columns.end() && c->parcelColumn)
                style.blank = true;
        }
        return style;
    });
    changeLayout->addWidget(changeGrid_, 1);

    auto* changeBottom = new QHBoxLayout;
    auto* changeChoice = new QGroupBox(qs("  Wybierz wymagane zmiany  "), changing);
    auto* changeChoiceLayout = new QVBoxLayout(changeChoice);
    changeNatural_ = new QRadioButton(qs("Dystrybucja nawozów naturalnych"), changeChoice);
    changeMineral_ = new QRadioButton(qs("Dystrybucja nawozów mineralnych"), changeChoice);
    changeNatural_->setChecked(true);
    changeChoiceLayout->addWidget(changeNatural_);
    changeChoiceLayout->addWidget(changeMineral_);
    changeChoiceLayout->addStretch();
    changeBottom->addWidget(changeChoice);
    changePages_ = new QStackedWidget(changing);
    for (auto kind : {ApplicationKind::Natural, ApplicationKind::Mineral}) {
        changeSets_[index(kind)] = makeFieldSet(kind, changePages_, true);
        changePages_->addWidget(changeSets_[index(kind)].box);
    }
    changeBottom->addWidget(changePages_, 1);
    auto* changeInfo = new QVBoxLayout;
    changeInfo->addWidget(label("Informacja o pozostałościach nawozów", changing));
    changeRemaining_ = remainingGrid(changing, QStringLiteral("groupChangingRemaining"));
    changeRemaining_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        const auto it = changeRemainingRows_.constFind(row.id);
        return it == changeRemainingRows_.constEnd() ? CellStyle{}
                                                     : group::cellStyle(plan::remainingCellStyle(*it, ss(field)));
    });
    changeInfo->addWidget(changeRemaining_);
    changeBottom->addLayout(changeInfo, 1);
    auto* changeButtons = new QVBoxLayout;
    recalculate_ = new QPushButton(qs("Przelicz wybrane"), changing);
    delete_ = new QPushButton(qs("Usuń wybrane"), changing);
    // Starts disabled. It is enabled by a touched field on the changing tab, by a term choice
    // there, or by a kind switch.
    recalculate_->setEnabled(false);
    changeButtons->addStretch();
    changeButtons->addWidget(recalculate_);
    changeButtons->addWidget(delete_);
    changeBottom->addLayout(changeButtons);
    changeLayout->addLayout(changeBottom);
    tabs_->addTab(changing, qs(" Zmiana danych rejestru nawozów "));

    // Only the natural buttons are connected. The two radios in each group box are exclusive, so a
    // switch either way toggles the natural one, and the handler runs once per switch.
    connect(addNatural_, &QRadioButton::toggled, this, &GroupApplicationsDialog::onAddingKindChanged);
    connect(changeNatural_, &QRadioButton::toggled, this, &GroupApplicationsDialog::onChangingKindChanged);
    connect(add_, &QPushButton::clicked, this, [this] { addToSelected(); });
    connect(recalculate_, &QPushButton::clicked, this, [this] { recalculateSelected(); });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteSelected(); });

    // Enter moves to the next field and never presses a button.
    for (auto* button : {add_, recalculate_, delete_})
        button->setAutoDefault(false);
    installEnterMovesFocus(this);
    // Runs last because reloadAll fills grids whose style callbacks read the caches, and
    // updateAddEnabled reads the adding fields built above.
    reloadAll();
    updateAddEnabled();
}

// Creates one kind's inputs for one tab. The date stays disabled until chooseTerm handles a chosen
// term. Natural sets list the term first; mineral sets list the fertilizer first. Every change is
// routed to changingFieldTouched on the changing tab and to updateAddEnabled on the adding tab.
GroupApplicationsDialog::FieldSet GroupApplicationsDialog::makeFieldSet(ApplicationKind kind, QWidget* parent,
                                                                        bool changing)
{
    const bool natural = kind == ApplicationKind::Natural;
    FieldSet set;
    set.kind = kind;
    set.box = new QWidget(parent);
    // Object names join tab, kind and field, e.g. "change_" + "mineral_" + "amount" gives
    // change_mineral_amount.
    const QString prefix = (changing ? QStringLiteral("change_") : QStringLiteral("add_")) +
                           (natural ? QStringLiteral("natural_") : QStringLiteral("mineral_"));
    set.box->setObjectName(prefix + QStringLiteral("fields"));
    auto* form = new QFormLayout(set.box);
    set.term = new QComboBox(set.box);
    set.term->setObjectName(prefix + QStringLiteral("term"));
    group::fillChoices(set.term, plan::termChoices(db_));
    set.date = new QDateEdit(set.box);
    set.date->setObjectName(prefix + QStringLiteral("date"));
    set.date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    set.date->setCalendarPopup(true);
    set.date->setDate(qdate(util::today()));
    set.date->setEnabled(false);
    set.amount = new QLineEdit(set.box);
    set.amount->setObjectName(prefix + QStringLiteral("amount"));
    set.fertilizer = new QComboBox(set.box);
    set.fertilizer->setObjectName(prefix + QStringLiteral("fertilizer"));
    fillFertilizers(set);
    set.factDate = new QCheckBox(qs(std::string(plan::kGroupFactDateLabel)), set.box);
    set.factDate->setObjectName(prefix + QStringLiteral("fact"));
    set.fullDate = new QCheckBox(qs(std::string(plan::kGroupFullDateLabel)), set.box);
    set.fullDate->setObjectName(prefix + QStringLiteral("full"));

    const auto amountLabel = plan::groupAmountLabel(kind);
    const auto fertilizerLabel = plan::groupFertilizerLabel(kind);
    if (natural) {
        form->addRow(label(plan::kGroupTermLabel, set.box), set.term);
        form->addRow(label(plan::kGroupDateLabel, set.box), set.date);
        form->addRow(label(amountLabel, set.box), set.amount);
        form->addRow(label(fertilizerLabel, set.box), set.fertilizer);
    } else {
        form->addRow(label(fertilizerLabel, set.box), set.fertilizer);
        form->addRow(label(amountLabel, set.box), set.amount);
        form->addRow(label(plan::kGroupTermLabel, set.box), set.term);
        form->addRow(label(plan::kGroupDateLabel, set.box), set.date);
    }
    form->addRow(set.factDate);
    form->addRow(set.fullDate);

    // The lambdas find their set through the array by kind slot instead of capturing set. set is a
    // local that is copied into addSets_ or changeSets_ after return, so a reference to it would
    // not outlive this call.
    auto* self = this;
    const int i = index(kind);
    connect(set.term, &QComboBox::currentIndexChanged, this, [self, i, changing] {
        auto& s = changing ? self->changeSets_[i] : self->addSets_[i];
        self->chooseTerm(s);
        if (changing)
            self->changingFieldTouched();
        else
            self->updateAddEnabled();
    });
    auto touched = [self, changing] {
        if (changing)
            self->changingFieldTouched();
        else
            self->updateAddEnabled();
    };
    connect(set.amount, &QLineEdit::textChanged, this, touched);
    connect(set.fertilizer, &QComboBox::currentIndexChanged, this, touched);
    connect(set.date, &QDateEdit::dateChanged, this, touched);
    connect(set.factDate, &QCheckBox::toggled, this, touched);
    connect(set.fullDate, &QCheckBox::toggled, this, touched);
    return set;
}

void GroupApplicationsDialog::fillFertilizers(FieldSet& set)
{
    // The drop-down shows each fertilizer with what is left of it, in Polish order of the names.
    auto choices = plan::fertilizerChoices(db_, set.kind, farmYear_);
    // stable_sort keeps fertilizerChoices' own order among names that polishLess treats as equal.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const plan::FertilizerChoice& a, const plan::FertilizerChoice& b) {
                         return plan::polishLess(a.name, b.name);
                     });
    set.fertilizer->clear();
    // Item text is the name, two spaces, then the remaining balance in parentheses, or kNoDataText
    // there when no balance exists. The item data is the fertilizer id that group::chosen reads
    // back.
    for (const auto& c : choices)
        set.fertilizer->addItem(qs(c.name + "  (" +
                                   (c.saldo ? plan::polishTwoDecimals(*c.saldo) : std::string(plan::kNoDataText)) + ")"),
                                QVariant::fromValue<qlonglong>(c.id));
    // Nothing is preselected, so values() reports no fertilizer until the user picks one.
    set.fertilizer->setCurrentIndex(-1);
}

// Only stored; the dates take effect on the next term choice in chooseTerm.
void GroupApplicationsDialog::setCurrentApplicationDates(std::optional<util::Date> natural,
                                                         std::optional<util::Date> mineral)
{
    currentNatural_ = natural;
    currentMineral_ = mineral;
}

// Returns at once while clearSet resets the term box, so setting index -1 does not re-enable the
// date.
void GroupApplicationsDialog::chooseTerm(FieldSet& set)
{
    if (clearing_)
        return;
    const auto term = group::chosen(set.term);
    if (!term)
        return;
    const auto current = set.kind == ApplicationKind::Natural ? currentNatural_ : currentMineral_;
    // With a window from groupTermDates, built with this kind's stored current date, the picker is
    // bounded to it and set to its initial date. Otherwise the picker gets the whole range for
    // info_.yearLabel and no date is set here.
    if (const auto dates = plan::groupTermDates(info_, set.kind, static_cast<int>(*term), current)) {
        set.date->setDateRange(qdate(dates->window.start), qdate(dates->window.end));
        set.date->setDate(qdate(dates->initial));
    } else {
        const auto range = plan::pickerRange(info_.yearLabel);
        set.date->setDateRange(qdate(range.start), qdate(range.end));
    }
    set.date->setEnabled(true);
}

void GroupApplicationsDialog::clearSet(FieldSet& set)
{
    // clearing_ stays true for the whole reset, so the signals raised here neither choose a term
    // nor enable recalculate_. On the adding tab, updateAddEnabled still runs for each change. The
    // fertilizer list is refilled, so balances changed by the last action appear.
    clearing_ = true;
    set.term->setCurrentIndex(-1);
    set.date->clearMinimumDate();
    set.date->clearMaximumDate();
    set.date->setDate(qdate(util::today()));
    set.date->setEnabled(false);
    set.amount->clear();
    fillFertilizers(set);
    set.factDate->setChecked(false);
    set.fullDate->setChecked(false);
    clearing_ = false;
}

QRadioButton* GroupApplicationsDialog::addingChoice(ApplicationKind kind) const
{
    return kind == ApplicationKind::Natural ? addNatural_ : addMineral_;
}

const GroupApplicationsDialog::FieldSet& GroupApplicationsDialog::addingFields(ApplicationKind kind) const
{
    return addSets_[index(kind)];
}

QRadioButton* GroupApplicationsDialog::changingChoice(ApplicationKind kind) const
{
    return kind == ApplicationKind::Natural ? changeNatural_ : changeMineral_;
}

const GroupApplicationsDialog::FieldSet& GroupApplicationsDialog::changingFields(ApplicationKind kind) const
{
    return changeSets_[index(kind)];
}

ApplicationKind GroupApplicationsDialog::addingKind() const
{
    return addNatural_->isChecked() ? ApplicationKind::Natural : ApplicationKind::Mineral;
}

ApplicationKind GroupApplicationsDialog::changingKind() const
{
    return changeNatural_->isChecked() ? ApplicationKind::Natural : ApplicationKind::Mineral;
}

// The date is read only when a term is chosen; without a term v.date keeps its default. The amount
// goes as trimmed text and the fertilizer as an optional id.
plan::GroupApplicationValues GroupApplicationsDialog::values(const FieldSet& set) const
{
    plan::GroupApplicationValues v;
    v.kind = set.kind;
    if (const auto term = group::chosen(set.term)) {
        v.term = static_cast<int>(*term);
        v.date = date(set.date->date());
    }
    v.amountText = ss(set.amount->text().trimmed());
    v.fertilizer = group::chosen(set.fertilizer);
    v.factDate = set.factDate->isChecked();
    v.fullDate = set.fullDate->isChecked();
    return v;
}

// Both adding sets are cleared, not only the one leaving view, so returning to a kind starts
// empty. The adding remaining grid is refilled for the new kind.
void GroupApplicationsDialog::onAddingKindChanged()
{
    for (auto& set : addSets_)
        clearSet(set);
    addPages_->setCurrentIndex(index(addingKind()));
    reloadRemaining();
    updateAddEnabled();
}

// The application list is reloaded as well, because both its columns and its rows depend on the
// kind.
void GroupApplicationsDialog::onChangingKindChanged()
{
    for (auto& set : changeSets_)
        clearSet(set);
    changePages_->setCurrentIndex(index(changingKind()));
    reloadRows();
    reloadRemaining();
    // Enabled after the reset, because clearing_ kept changingFieldTouched from doing so during
    // clearSet.
    recalculate_->setEnabled(true);
}

void GroupApplicationsDialog::changingFieldTouched()
{
    if (!clearing_)
        recalculate_->setEnabled(true);
}

// canAddApplications judges the visible kind's values, and every adding-tab field change calls
// this, so the button follows the fields.
void GroupApplicationsDialog::updateAddEnabled()
{
    add_->setEnabled(plan::canAddApplications(values(addSets_[index(addingKind())])));
}

// rowsAdded is passed on to groupSkippedText. The recalculation report follows after a newline
// only when both parts are non-empty. No box appears when both are empty.
void GroupApplicationsDialog::showOutcome(const plan::GroupOutcome& outcome, bool rowsAdded)
{
    std::string note = plan::groupSkippedText(outcome.skipped, rowsAdded);
    if (!outcome.report.complete())
        note += (note.empty() ? "" : "\n") + plan::recalcReportText(outcome.report);
    if (!note.empty())
        Questions::info(this, qs(note));
}

// An empty selection warns and returns false. Next, groupAddQuestion runs inside attempt; a
// failure or a declined question returns false with nothing changed. Only then does
// addApplications run.
bool GroupApplicationsDialog::addToSelected()
{
    const auto selected = addGrid_->selectedRowIds();
    if (selected.isEmpty()) {
        Questions::warning(this, qs("Nie wybrano żadnej działki."));
        return false;
    }
    const std::vector<std::int64_t> ids(selected.begin(), selected.end());
    plan::GroupOutcome outcome;
    const auto v = values(addSets_[index(addingKind())]);
    // Beyond the stock, above 170 kg N/ha or above 100 % coverage: ask, naming the figures.
    std::optional<std::string> question;
    if (!attempt(this, [&] { question = plan::groupAddQuestion(db_, farmYear_, ids, v); }))
        return false;
    if (question && !Questions::yes(this, qs(*question)))
        return false;
    if (!attempt(this, [&] { outcome = plan::addApplications(db_, farmYear_, ids, v); }))
        return false;
    // After success the fields reset and updateAddEnabled runs again, so the button reflects the
    // cleared values.
    for (auto& set : addSets_)
        clearSet(set);
    updateAddEnabled();
    // Grids are reloaded before the outcome message, so they already show the new rows behind it.
    reloadAll();
    emit registerChanged();
    showOutcome(outcome, true);
    return true;
}

// Follows the same question-then-change order as addToSelected, with the changing tab's visible
// set and the selected application row ids. The reset afterwards leaves recalculate_ as it was,
// since clearing_ blocks changingFieldTouched.
bool GroupApplicationsDialog::recalculateSelected()
{
    const auto selected = changeGrid_->selectedRowIds();
    const std::vector<std::int64_t> ids(selected.begin(), selected.end());
    plan::GroupOutcome outcome;
    const auto v = values(changeSets_[index(changingKind())]);
    std::optional<std::string> question;
    if (!attempt(this, [&] { question = plan::groupChangeQuestion(db_, farmYear_, ids, v); }))
        return false;
    if (question && !Questions::yes(this, qs(*question)))
        return false;
    if (!attempt(this, [&] { outcome = plan::changeApplications(db_, farmYear_, ids, v); }))
        return false;
    for (auto& set : changeSets_)
        clearSet(set);
    reloadAll();
    emit registerChanged();
    showOutcome(outcome, false);
    return true;
}

// The confirmation is asked before the core call, and its answer is passed as confirmed; the call
// runs either way. Cleanup, reload and registerChanged happen even when attempt fails; the outcome
// is shown only after success.
bool GroupApplicationsDialog::deleteSelected()
{
    const auto kind = changingKind();
    const auto selected = changeGrid_->selectedRowIds();
    const std::vector<std::int64_t> ids(selected.begin(), selected.end());
    const bool confirmed = Questions::yes(this, qs(std::string(plan::deleteRowsQuestion(kind))));
    plan::GroupOutcome outcome;
    // Whatever the answer (and after a failure too) the balances were recalculated.
    const bool done = attempt(this, [&] { outcome = plan::deleteApplications(db_, farmYear_, kind, ids, confirmed); });
    for (auto& set : changeSets_)
        clearSet(set);
    reloadAll();
    emit registerChanged();
    if (done)
        showOutcome(outcome, false);
    // True only when the call succeeded and the user confirmed. A declined question gives false
    // even though the balances were recalculated.
    return done && confirmed;
}

// parcels_ is rebuilt alongside the grid rows so that the adding grid's style callback finds each
// row's record.
void GroupApplicationsDialog::reloadParcels()
{
    parcels_.clear();
    const auto& columns = plan::groupAddingColumns();
    QList<GridRow> rows;
    for (const auto& r : plan::loadParcels(db_, farmYear_)) {
        parcels_.insert(r.id, r);
        rows.append(group::parcelRow(r, columns));
    }
    addGrid_->setRows(rows);
}

void GroupApplicationsDialog::reloadRows()
{
    const auto kind = changingKind();
    QList<GridColumn> columns;
    // Column layout by field: the two check fields become 70 px checkboxes, the five numeric
    // fields 80 px reals, naw and uprawa 170 px, everything else 110 px text; all are read-only.
    for (const auto& c : plan::groupApplicationColumns(kind)) {
        const QString field = qs(std::string(c.name));
        ColumnKind k = ColumnKind::Text;
        int width = 110;
        if (field == QStringLiteral("chk_fact_data") || field == QStringLiteral("chk_full_data")) {
            k = ColumnKind::CheckBox;
            width = 70;
        } else if (field == QStringLiteral("pow_h") || field == QStringLiteral("plon_t") ||
                   field == QStringLiteral("col_naw") || field == QStringLiteral("N_all") ||
                   field == QStringLiteral("Field_8")) {
            k = ColumnKind::Real;
            width = 80;
        }
        if (field == QStringLiteral("naw") || field == QStringLiteral("uprawa"))
            width = 170;
        GridColumn g;
        g.field = field;
        g.caption = qs(std::string(c.title));
        g.kind = k;
        g.width = width;
        g.readOnly = true;
        if (field == QStringLiteral("Tn_all"))
            g.alignment = Qt::AlignRight;
        columns.append(g);
    }
    // Columns are replaced only when their count or the ninth caption differs. QList::value
    // returns a default column past the end, so lists shorter than nine compare empty captions.
    if (changeGrid_->columns().size() != columns.size() ||
        changeGrid_->columns().value(8).caption != columns.value(8).caption)
        changeGrid_->setColumns(columns);

    // rows_ keeps each application row by id for the style callback, which reads firstOfParcel
    // from it.
    rows_.clear();
    QList<GridRow> rows;
    for (const auto& r : plan::groupApplicationList(db_, farmYear_, kind)) {
        rows_.insert(r.id, r);
        GridRow g;
        g.id = r.id;
        g.values = {
            {QStringLiteral("rol_dz"), qs(r.rolDz)},         {QStringLiteral("nom_dz"), qs(r.nomDz)},
            {QStringLiteral("uprawa"), qs(r.uprawa)},        {QStringLiteral("pow_h"), cellValue(r.powH)},
            {QStringLiteral("plon_t"), cellValue(r.plonT)},     {QStringLiteral("naw"), qs(r.naw)},
            {QStringLiteral("data_add"), qs(r.dataAdd)},     {QStringLiteral("name_term"), qs(r.nameTerm)},
            {QStringLiteral("col_naw"), cellValue(r.colNaw)},   {QStringLiteral("Tn_all"), qs(r.tnAll).trimmed()},
            {QStringLiteral("N_all"), cellValue(r.nAll)},       {QStringLiteral("Field_8"), cellValue(r.field8)},
            {QStringLiteral("chk_fact_data"), r.factDate ? 1 : 0},
            {QStringLiteral("chk_full_data"), r.fullDate ? 1 : 0},
        };
        rows.append(g);
    }
    changeGrid_->setRows(rows);
}

// Each remaining grid is filled for its own tab's current kind, and its hash is rebuilt for that
// grid's style callback.
void GroupApplicationsDialog::reloadRemaining()
{
    auto fill = [&](DataGrid* grid, QHash<qint64, plan::RemainingQuantity>& store, ApplicationKind kind) {
        store.clear();
        QList<GridRow> rows;
        for (const auto& r : plan::remainingQuantities(db_, farmYear_, kind)) {
            store.insert(r.id, r);
            GridRow g;
            g.id = r.id;
            g.values = {{QStringLiteral("name"), qs(r.name)},
                        {QStringLiteral("saldo"), cellValue(r.saldo)},
                        {QStringLiteral("Proc_saldo"), cellValue(r.procSaldo)}};
            rows.append(g);
        }
        grid->setRows(rows);
    };
    fill(addRemaining_, addRemainingRows_, addingKind());
    fill(changeRemaining_, changeRemainingRows_, changingKind());
}

// Refills parcels, application rows and both remaining grids. It runs after construction and after
// every action.
void GroupApplicationsDialog::reloadAll()
{
    reloadParcels();
    reloadRows();
    reloadRemaining();
}

} // namespace zentrix::gui

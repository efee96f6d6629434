/*
 * Builds the fertilization register tab and keeps its grids in step with the farm-year held by
 * FarmScope. reload() reads the parcels into parcels_ and fills the parcel grid, then refreshes
 * the application grids, the results grid and the farm nitrogen line. A change of current parcel
 * row refreshes only the lower part, which reads currentParcel(). Each editing command reloads
 * after a change, makes its rows current again by id and emits registerChanged. Database calls run
 * inside attempt(); a false result is treated as failure, which leaves the affected grid empty or
 * the label unchanged.
 */
#include "plan/RegisterTab.h"
#include "plan/RecalcReportMessage.h"

#include "app/FarmScope.h"
#include "common/Attempt.h"
#include "common/IconCommand.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "common/WorkProgress.h"
#include "plan/ApplicationDialog.h"
#include "plan/GroupApplicationsDialog.h"
#include "plan/ParcelDialog.h"
#include "plan/ParcelGrids.h"
#include "plan/PracticeImportDialog.h"
#include "plan/plan_messages.h"
#include "plan/recalculation.h"
#include "reports/ReportPreview.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {

using F = plan::ParcelField;
using Kind = plan::ApplicationKind;

// The smallest parts of the tab (pixels): a few rows of each grid stay in sight at 1366×768.
constexpr int kMinimumPanelHeight = 140;
constexpr int kMinimumApplicationsWidth = 360;
constexpr int kMinimumResultsWidth = 220;

// A toolbar button known by its hint only: the hint is its text in the command list, the
// button shows the icon.
// The figures of the current parcel shown beside the applications: the nitrogen requirement and
// doses, the nitrogen taken up, the P, K, Mg and lime requirements and their coverage.
struct ResultLine {
    // The parcel column read for the value and, unless title is set, for the label. The same field
    // may appear twice with different titles, as Field5 does below.
    F field;
    const char* title; // when the column has no label of its own
    plan::CellFormat format;
};
// Built once on first call. A line's index is its row id in the results grid, so reloadResults and
// the results cell style both index this vector by row.id, and the order here is the order on
// screen.
const std::vector<ResultLine>& resultLines()
{
    using plan::CellFormat;
    static const std::vector<ResultLine> lines = {
        {F::Field1, nullptr, CellFormat::TwoDecimals},
        {F::Field2, nullptr, CellFormat::TwoDecimals},
        {F::Field3, nullptr, CellFormat::TwoDecimals},
        {F::Field4, nullptr, CellFormat::TwoDecimals},
        // Soil, previous crop and last year's manure: computed, Field_5 no longer holds it.
        {F::Field5, plan::kNitrogenSupplyLabel.data(), CellFormat::TwoDecimals},
        {F::Field5, nullptr, CellFormat::TwoDecimals},
        {F::Field6, nullptr, CellFormat::TwoDecimals},
        {F::Field7, nullptr, CellFormat::TwoDecimals},
        {F::Field8, "% pokrycia zapotrzebowania na azot", CellFormat::TwoDecimalsPercent},
        {F::NBilans, nullptr, CellFormat::TwoDecimals},
        {F::DawNnNSt, nullptr, CellFormat::TwoDecimals},
        {F::DawNnNPl, nullptr, CellFormat::TwoDecimals},
        {F::DawNnNAll, nullptr, CellFormat::TwoDecimals},
        {F::DawNmNAll, "Dawka azotu z nawozów mineralnych na 1 hektar", CellFormat::TwoDecimals},
        {F::NNmRosl, nullptr, CellFormat::TwoDecimals},
        {F::P2O5T, nullptr, CellFormat::TwoDecimals},
        {F::K2OT, nullptr, CellFormat::TwoDecimals},
        {F::MgOT, nullptr, CellFormat::TwoDecimals},
        {F::CaOT, nullptr, CellFormat::TwoDecimals},
        {F::RnPP2O5, "P2O5: procent nawożenia do ilości oblicz. w Planie nawoz. %", CellFormat::TwoDecimalsPercent},
        {F::RnPK2O, "K2O: procent nawożenia do ilości oblicz. w Planie nawoz. %", CellFormat::TwoDecimalsPercent},
        {F::RnPMg, "MgO: procent nawożenia do ilości oblicz. w Planie nawoz. %", CellFormat::TwoDecimalsPercent},
        {F::RnPCaO, "CaO: procent nawożenia do ilości oblicz. w Planie nawoz. %", CellFormat::TwoDecimalsPercent},
    };
    return lines;
}

// Maps a grid column name to a record value, mostly by name prefix. Date, term and fertilizer
// columns return text. Dose columns return an empty string and report the figure through number
// and value; number stays false when the dose is absent, so the cell stays blank rather than
// showing 0. Unknown names give an empty string.
QString applicationValue(const plan::ApplicationRecord& r, std::string_view name, bool& number, double& value)
{
    // Reset first, because the text paths return without touching number and the caller reads it
    // to choose between number and text.
    number = false;
    if (name.starts_with("data_add"))
        return qs(r.date);
    if (name == "term")
        return qs(r.termName);
    // Matched before the general col_naw prefix below, which would otherwise take this column and
    // show dose instead of doseOnParcel.
    if (name == "col_naw_mineral_tn_pow") {
        number = r.doseOnParcel.has_value();
        value = r.doseOnParcel.value_or(0);
        return {};
    }
    if (name.starts_with("col_naw")) {
        number = r.dose.has_value();
        value = r.dose.value_or(0);
        return {};
    }
    if (name.starts_with("naw_"))
        return qs(r.fertilizerName);
    return {};
}

// Turns the column list of the kind into read-only grid columns; the type and width follow from
// the name. For example, a col_naw… column is Real and 130 wide, a data_add… or term column is
// Text and 100 wide, and any other column is Text and 200 wide.
QList<GridColumn> applicationColumns(Kind kind)
{
    QList<GridColumn> out;
    for (const auto& c : plan::applicationGridColumns(kind)) {
        GridColumn g;
        g.field = qs(std::string(c.name));
        g.caption = qs(std::string(c.title));
        g.readOnly = true;
        g.sortable = kind == Kind::Natural; // titles sort the natural rows locally
        const bool date = c.name.starts_with("data_add");
        const bool dose = c.name.starts_with("col_naw");
        g.kind = dose ? ColumnKind::Real : ColumnKind::Text;
        // The five columns of the mineral grid whole in the panel of a 1366×768 window.
        g.width = date ? 100 : dose ? 130 : c.name == "term" ? 100 : 200;
        out.append(g);
    }
    return out;
}

// Builds one grid row per record, keyed by record id so that setCurrentRowId and the date
// colouring can find it. A cell holds a double for a present dose, the text when it is non-empty,
// and otherwise an invalid QVariant, which leaves it blank.
QList<GridRow> applicationRows(Kind kind, const std::vector<plan::ApplicationRecord>& records)
{
    QList<GridRow> rows;
    for (const auto& r : records) {
        GridRow row;
        row.id = r.id;
        for (const auto& c : plan::applicationGridColumns(kind)) {
            bool number = false;
            double value = 0;
            const QString text = applicationValue(r, c.name, number, value);
            QVariant v;
            if (number)
                v = value;
            else if (!text.isEmpty())
                v = text;
            row.values.insert(qs(std::string(c.name)), v);
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

// Lays out the toolbar, the parcel grid with the farm line, and the application and results
// panels. It then connects FarmScope::changed to reload() and reloads once, so the tab starts with
// the current farm-year's data.
RegisterTab::RegisterTab(store::Database& db, FarmScope& scope, QWidget* parent)
    : QWidget(parent), db_(db), scope_(scope)
{
    bar_ = new QToolBar(this);
    bar_->setObjectName(QStringLiteral("registerToolBar"));
    bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar_->setIconSize(QSize(18, 18));
    group_ = addIconCommand(bar_, this, QStyle::SP_FileDialogListView, QStringLiteral("Masowa zmiana danych"));
    // Each toolbar and menu action is also collected in commands_, which commands() returns.
    commands_.append(group_);
    connect(group_, &QAction::triggered, this, [this] { groupChange(); });
    report_ = new QAction(QStringLiteral("Raport druku"), this);
    report_->setToolTip(QStringLiteral("Drukowanie raportu"));
    bar_->addAction(report_);
    commands_.append(report_);
    // The register after its check of the client's farm-year, for the current parcel row's ids.
    connect(report_, &QAction::triggered, this, [this] {
        if (!scope_.valid())
            return;
        const bool current = currentParcel().has_value();
        previewRegister(this, db_, scope_.current(), current ? scope_.current() : app::FarmYear{0, 0});
    });
    practice_ = new QAction(QStringLiteral("Ładowanie z pliku CSV_Praktyka"), this);
    practice_->setToolTip(QStringLiteral("Ładowanie z pliku CSV_Praktyka"));
    bar_->addAction(practice_);
    commands_.append(practice_);
    connect(practice_, &QAction::triggered, this, [this] { importPractice(); });
    recalculate_ = addIconCommand(bar_, this, QStyle::SP_BrowserReload, QStringLiteral("Przelicz wszystkie działki"));
    commands_.append(recalculate_);
    connect(recalculate_, &QAction::triggered, this, [this] { recalculateAll(); });
    // The registers of P, K, Mg and lime: a toolbar button with their menu.
    auto* registers = new QToolButton(this);
    registers->setObjectName(QStringLiteral("nutrientRegisters"));
    registers->setText(QStringLiteral("Rejestry P, K, Mg, CaO"));
    registers->setToolTip(QStringLiteral("Rejestr fosforu, potasu, magnezu i wapna"));
    registers->setPopupMode(QToolButton::InstantPopup);
    registers->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* registersMenu = new QMenu(registers);
    registers->setMenu(registersMenu);
    bar_->insertWidget(practice_, registers); // beside "Raport druku"
    // Each entry pairs a menu caption with the report name passed to previewReport.
    const struct {
        const char* caption;
        const char* report;
    } nutrientRegisters[] = {{"Rejestr fosforu", "Rejestr_F"},
                             {"Rejestr potasu", "Rejestr_P"},
                             {"Rejestr magnezu", "Rejestr_M"},
                             {"Rejestr wapna", "Rejestr_W"}};
    for (const auto& r : nutrientRegisters) {
        auto* a = new QAction(qs(r.caption), this);
        a->setToolTip(qs(r.caption));
        registersMenu->addAction(a);
        commands_.append(a);
        // The client record's farm-year.
        connect(a, &QAction::triggered, this, [this, name = qs(r.report)] {
            if (scope_.valid())
                previewReport(this, db_, scope_.current(), name);
        });
    }

    // Upper part: the parcels and the farm's nitrogen line.
    auto* vertical = new QSplitter(Qt::Vertical, this);
    auto* panel3 = new QWidget(vertical);
    panel3->setObjectName(QStringLiteral("Panel3"));
    auto* p3 = new QVBoxLayout(panel3);
    p3->setContentsMargins(0, 0, 0, 0);
    grid_ = new DataGrid(panel3);
    grid_->setObjectName(QStringLiteral("DBGrid_rn"));
    grid_->setColumns(parcelgrid::columns(plan::registerGridColumns()));
    grid_->setFrozenColumnCount(plan::kRegisterGridFrozenColumns);
    grid_->setReadOnly(true);
    grid_->setRowSelection(true);
    // record() scans parcels_ linearly, so styling each cell costs one pass over the parcels. A
    // row id not found there gets the default style.
    grid_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        const auto* r = record(row.id);
        return r ? parcelgrid::cellStyle(*r, field, plan::registerGridColumns(), true) : CellStyle{};
    });
    // A new current row and no current row both refresh the lower part, so it never keeps showing
    // the applications of a parcel that is no longer current.
    connect(grid_, &DataGrid::currentRowChanged, this, [this] {
        reloadApplications();
        reloadResults();
    });
    connect(grid_, &DataGrid::currentRowCleared, this, [this] {
        reloadApplications();
        reloadResults();
    });
    // A double click on a parcel row opens that parcel's dialog.
    connect(grid_, &DataGrid::rowDoubleClicked, this, [this](qint64 id) { openParcel(id); });
    farmLine_ = new QLabel(panel3);
    farmLine_->setObjectName(QStringLiteral("farmNaturalNitrogen"));
    farmLine_->setContentsMargins(6, 3, 6, 3);
    p3->addWidget(grid_, 1);
    p3->addWidget(farmLine_);

    // Lower part: the applications of the current parcel, its figures beside them.
    auto* panel6 = new QWidget(vertical);
    panel6->setObjectName(QStringLiteral("Panel6"));
    auto* p6 = new QVBoxLayout(panel6);
    p6->setContentsMargins(0, 0, 0, 0);
    auto* horizontal = new QSplitter(Qt::Horizontal, panel6);
    p6->addWidget(horizontal);
    auto* panel10 = new QWidget(horizontal);
    panel10->setObjectName(QStringLiteral("Panel10"));
    auto* p10 = new QVBoxLayout(panel10);
    p10->setContentsMargins(0, 0, 0, 0);
    p10->setSpacing(5);
    // The two application panels share Panel10 in halves.
    p10->addWidget(applicationPanel(Kind::Natural, "Panel4", "                      Dawka nawozu naturalnego", natural_), 1);
    p10->addWidget(applicationPanel(Kind::Mineral, "Panel5", "                      Dawka nawozu mineralnego", mineral_), 1);

    results_ = new DataGrid(horizontal);
    results_->setObjectName(QStringLiteral("parcelResults"));
    auto valueColumn = makeColumn("value", "Wartość", ColumnKind::Text, 90, true);
    valueColumn.alignment = Qt::AlignRight | Qt::AlignVCenter;
    // The value first: it stays in sight however narrow the panel is.
    results_->setColumns({valueColumn, makeColumn("label", "Wyniki obliczeń działki", ColumnKind::Text, 400, true)});
    results_->setReadOnly(true);
    results_->setRowSelection(true);
    results_->setSearchAllowed(false);
    // Only the value cell of a line is styled, and only while the current parcel has a record. The
    // style is noDataColor when the text is kNoDataText; otherwise it is the register's bold and
    // colour rule for the line's column.
    results_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        CellStyle s;
        const auto parcel = currentParcel();
        const auto* r = parcel ? record(*parcel) : nullptr;
        if (!r || field != QLatin1String("value") || row.id < 0 || row.id >= qint64(resultLines().size()))
            return s;
        const auto& line = resultLines()[std::size_t(row.id)];
        // Compares the shown text rather than the record, so the nitrogen supply line, whose value
        // comes from parcelInsight, is also marked when the supply is unknown.
        if (row.values.value(QStringLiteral("value")).toString() == qs(std::string(plan::kNoDataText))) {
            s.background = parcelgrid::noDataColor();
        } else {
            const auto rule = plan::registerCellStyle(*r, plan::parcelColumn(line.field));
            s.bold = rule.bold;
            if (rule.colour)
                s.textColor = QColor(rule.colour->r, rule.colour->g, rule.colour->b);
        }
        return s;
    });
    horizontal->addWidget(panel10);
    horizontal->addWidget(results_);
    // A 3:2 stretch gives the applications three fifths of any extra width; the minimum widths set
    // below still hold.
    horizontal->setStretchFactor(0, 3);
    horizontal->setStretchFactor(1, 2);

    vertical->addWidget(panel3);
    vertical->addWidget(panel6);
    // The parcels and the lower part share the height equally.
    vertical->setStretchFactor(0, 1);
    vertical->setStretchFactor(1, 1);

    // No part can be dragged or restored out of sight: each keeps a few rows of its grid.
    panel3->setMinimumHeight(kMinimumPanelHeight);
    panel6->setMinimumHeight(kMinimumPanelHeight);
    panel10->setMinimumWidth(kMinimumApplicationsWidth);
    results_->setMinimumWidth(kMinimumResultsWidth);
    vertical->setChildrenCollapsible(false);
    horizontal->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(vertical, 1);

    // A change of client or year rebuilds the whole tab.
    connect(&scope_, &FarmScope::changed, this, [this] { reload(); });
    reload();
}

// Reloads only when the dialog was accepted and reports a saved id. The reload rebuilds the grid,
// so the edited parcel is made current again by its id. Exceptions thrown while building or
// running the dialog become a warning.
void RegisterTab::openParcel(qint64 id)
{
    if (!scope_.valid())
        return;
    try {
        ParcelDialog dialog(db_, scope_.current(), id, this);
        if (dialog.exec() == QDialog::Accepted && dialog.savedId()) {
            reload();
            grid_->setCurrentRowId(id);
            emit registerChanged();
        }
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
}

// Builds one application panel: a heading row with add and delete buttons, then its grid. The grid
// is handed back through the reference argument, which fills natural_ or mineral_ for the
// constructor. The buttons go into the matching members, which reloadApplications enables and the
// addButton/deleteButton getters return.
QWidget* RegisterTab::applicationPanel(Kind kind, const char* name, const char* heading, DataGrid*& grid)
{
    auto* panel = new QWidget(this);
    panel->setObjectName(qs(name));
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* head = new QWidget(panel);
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(4, 2, 4, 2);
    const bool natural = kind == Kind::Natural;
    auto* add = new QToolButton(head);
    add->setObjectName(natural ? QStringLiteral("addNatural") : QStringLiteral("addMineral"));
    add->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    add->setToolTip(QStringLiteral("Dodaj"));
    auto* del = new QToolButton(head);
    del->setObjectName(natural ? QStringLiteral("deleteNatural") : QStringLiteral("deleteMineral"));
    del->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    del->setToolTip(QStringLiteral("Usunąć"));
    auto* title = new QLabel(qs(heading), head);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet(QStringLiteral("QLabel { background: #dfe8f2; }"));
    // The buttons sit at the left end of the heading (its text begins with spaces).
    h->addWidget(add);
    h->addWidget(del);
    h->addWidget(title, 1);
    h->setSpacing(2);
    v->addWidget(head);

    grid = new DataGrid(panel);
    grid->setObjectName(natural ? QStringLiteral("DBGrid_natural_detail") : QStringLiteral("DBGrid_mineral_detail"));
    grid->setColumns(applicationColumns(kind));
    grid->setReadOnly(true);
    grid->setRowSelection(true);
    // Only date columns are coloured. The lambda finds the record with the row's id in
    // naturalRows_ or mineralRows_, which reloadApplications fills before setRows, and uses
    // kFactDateColour when factDateColoured holds for it.
    grid->setCellStyleFunction([this, kind](const GridRow& row, const QString& field) {
        CellStyle s;
        if (!field.startsWith(QLatin1String("data_add")))
            return s;
        const auto& rows = kind == Kind::Natural ? naturalRows_ : mineralRows_;
        for (const auto& r : rows)
            if (r.id == row.id && plan::factDateColoured(r))
                s.textColor = QColor(plan::kFactDateColour.r, plan::kFactDateColour.g, plan::kFactDateColour.b);
        return s;
    });
    v->addWidget(grid, 1);

    connect(add, &QToolButton::clicked, this, [this, kind] { addApplication(kind); });
    connect(del, &QToolButton::clicked, this, [this, kind] { deleteApplication(kind); });
    connect(grid, &DataGrid::rowDoubleClicked, this, [this, kind](qint64 id) { openApplication(kind, id); });
    (natural ? addNatural_ : addMineral_) = add;
    (natural ? deleteNatural_ : deleteMineral_) = del;
    return panel;
}

QToolButton* RegisterTab::addButton(Kind kind) const
{
    return kind == Kind::Natural ? addNatural_ : addMineral_;
}

QToolButton* RegisterTab::deleteButton(Kind kind) const
{
    return kind == Kind::Natural ? deleteNatural_ : deleteMineral_;
}

// Linear search of parcels_. The returned pointer is valid only until the next reload replaces the
// vector.
const plan::ParcelRecord* RegisterTab::record(qint64 id) const
{
    for (const auto& p : parcels_)
        if (p.id == id)
            return &p;
    return nullptr;
}

// The parcel grid's current row id, empty when no row is current. The lower panels and every
// application command read it.
std::optional<qint64> RegisterTab::currentParcel() const
{
    return grid_->currentRowId();
}

// parcels_ is replaced before the parcel rows are set and restyled, so the cell style function,
// which reads parcels_, matches the rows being shown. The lower panels and the farm line are
// refreshed afterwards from the new state.
void RegisterTab::reload()
{
    std::vector<plan::ParcelRecord> parcels;
    // Without a valid farm-year, or after a failed load, the grid shows no parcels.
    if (scope_.valid() && !attempt(this, [&] { parcels = plan::loadParcels(db_, scope_.current()); }))
        parcels.clear();
    parcels_ = std::move(parcels);
    QList<GridRow> rows;
    for (const auto& p : parcels_)
        rows.append(parcelgrid::toRow(p, plan::registerGridColumns()));
    grid_->setRows(rows);
    grid_->restyle();
    reloadApplications();
    reloadResults();
    updateFarmLine();
    // Recalculation needs a farm-year, so it is enabled exactly when the scope is valid.
    recalculate_->setEnabled(scope_.valid());
}

void RegisterTab::reloadApplications()
{
    const auto parcel = currentParcel();
    // Both lists are cleared first, so a failed load or a missing current parcel leaves the grids
    // empty instead of showing the previous parcel's rows.
    naturalRows_.clear();
    mineralRows_.clear();
    if (parcel)
        attempt(this, [&] {
            naturalRows_ = plan::loadApplications(db_, Kind::Natural, *parcel);
            mineralRows_ = plan::loadApplications(db_, Kind::Mineral, *parcel);
        });
    natural_->setRows(applicationRows(Kind::Natural, naturalRows_));
    mineral_->setRows(applicationRows(Kind::Mineral, mineralRows_));
    const bool any = parcel.has_value();
    // Adding needs a current parcel; deleting needs at least one row of its own kind.
    addNatural_->setEnabled(any);
    addMineral_->setEnabled(any);
    deleteNatural_->setEnabled(!naturalRows_.empty());
    deleteMineral_->setEnabled(!mineralRows_.empty());
}

// Builds one row per resultLines entry for the current parcel, with the line index as row id.
// Values come from parcelCellText on the record, except the nitrogen supply line, which is read
// from parcelInsight. That line shows kNoDataText when the supply is unknown or the read fails.
// Without a current parcel found in parcels_, the grid is empty.
void RegisterTab::reloadResults()
{
    QList<GridRow> rows;
    const auto parcel = currentParcel();
    if (const auto* r = parcel ? record(*parcel) : nullptr) {
        std::optional<double> supply;
        attempt(this, [&] { supply = plan::parcelInsight(db_, *parcel).nitrogenSupply; });
        for (std::size_t i = 0; i < resultLines().size(); ++i) {
            const auto& line = resultLines()[i];
            const QString label = line.title ? qs(line.title) : qs(std::string(plan::parcelLabel(line.field)));
            const plan::GridColumn column{plan::parcelColumn(line.field), {}, line.format};
            // Recognised by pointer identity with the title stored in resultLines, not by text, so
            // the untitled Field5 line stays an ordinary column.
            const bool isSupply = line.title == plan::kNitrogenSupplyLabel.data();
            GridRow row;
            row.id = qint64(i);
            row.values = {{QStringLiteral("label"), label.trimmed()},
                          {QStringLiteral("value"), isSupply ? qs(supply ? plan::polishTwoDecimals(*supply)
                                                                          : std::string(plan::kNoDataText))
                                                             : qs(plan::parcelCellText(*r, column))}};
            rows.append(row);
        }
    }
    results_->setRows(rows);
    results_->restyle();
}

// Without a farm-year the label is cleared. If the figure cannot be read, the label keeps its
// previous text and style. Above the limit the text turns bold in kWarningColour; otherwise the
// style sheet is reset.
void RegisterTab::updateFarmLine()
{
    if (!scope_.valid()) {
        farmLine_->clear();
        return;
    }
    plan::FarmNaturalNitrogen figure;
    if (!attempt(this, [&] { figure = plan::farmNaturalNitrogen(db_, scope_.current()); }))
        return;
    farmLine_->setText(qs(plan::farmNaturalNitrogenLine(figure)));
    const auto warn = plan::kWarningColour;
    farmLine_->setStyleSheet(figure.aboveLimit()
                                 ? QStringLiteral("QLabel { font-weight: bold; color: rgb(%1, %2, %3); }")
                                       .arg(warn.r)
                                       .arg(warn.g)
                                       .arg(warn.b)
                                 : QString());
}

// Creates the new application row before opening the dialog. After acceptance, reload rebuilds
// every grid, so the parcel is made current again by id, and so is the new application when the
// dialog reports a saved id.
void RegisterTab::addApplication(Kind kind)
{
    const auto parcel = currentParcel();
    if (!parcel)
        return;
    std::optional<plan::ApplicationRow> row;
    // A parcel without crop or yield is refused before the dialog opens.
    if (!attempt(this, [&] { row.emplace(plan::ApplicationRow::create(db_, kind, *parcel)); }))
        return;
    ApplicationDialog dialog(db_, std::move(*row), this);
    if (dialog.exec() == QDialog::Accepted) {
        reload();
        grid_->setCurrentRowId(*parcel);
        if (dialog.savedId())
            (kind == Kind::Natural ? natural_ : mineral_)->setCurrentRowId(*dialog.savedId());
        emit registerChanged();
    }
}

// The current parcel is read before the dialog, because reload rebuilds the grids. After
// acceptance, both the parcel and the application opened by id are made current again.
void RegisterTab::openApplication(Kind kind, qint64 id)
{
    const auto parcel = currentParcel();
    std::optional<plan::ApplicationRow> row;
    if (!attempt(this, [&] { row.emplace(plan::ApplicationRow::load(db_, kind, id)); }))
        return;
    ApplicationDialog dialog(db_, std::move(*row), this);
    if (dialog.exec() == QDialog::Accepted) {
        reload();
        if (parcel)
            grid_->setCurrentRowId(*parcel);
        (kind == Kind::Natural ? natural_ : mineral_)->setCurrentRowId(id);
        emit registerChanged();
    }
}

// After confirmation the deletion returns a recalculation report, which is shown at once. reload,
// re-selection of the parcel and registerChanged follow whether or not the deletion succeeded.
void RegisterTab::deleteApplication(Kind kind)
{
    const auto parcel = currentParcel();
    const auto id = (kind == Kind::Natural ? natural_ : mineral_)->currentRowId();
    // An empty grid: nothing is deleted or recalculated.
    if (!parcel || !id)
        return;
    if (!Questions::yes(this, qs(std::string(plan::kDeleteApplicationQuestion))))
        return;
    attempt(this, [&] {
        const auto report = plan::deleteApplication(db_, kind, *id);
        showRecalcReport(this, db_, report);
    });
    reload();
    grid_->setCurrentRowId(*parcel);
    emit registerChanged();
}

// The dialog signals changes through its own registerChanged, and the tab reloads and passes the
// signal on each time it is emitted.
void RegisterTab::groupChange()
{
    if (!scope_.valid())
        return;
    GroupApplicationsDialog dialog(db_, scope_.current(), this);
    connect(&dialog, &GroupApplicationsDialog::registerChanged, this, [this] {
        reload();
        emit registerChanged();
    });
    dialog.exec();
}

// Same pattern as groupChange; the callback lets the import dialog open the group change itself.
void RegisterTab::importPractice()
{
    if (!scope_.valid())
        return;
    // Accepting the offer at the end opens the group change of the register.
    PracticeImportDialog dialog(db_, scope_.current(), [this] { groupChange(); }, this);
    connect(&dialog, &PracticeImportDialog::registerChanged, this, [this] {
        reload();
        emit registerChanged();
    });
    dialog.exec();
}

// Nothing runs without a farm-year or when the question is declined.
void RegisterTab::recalculateAll()
{
    if (!scope_.valid() || !Questions::yes(this, qs(std::string(plan::kRecalculateRegisterQuestion))))
        return;
    runRegisterRecalculation(scope_.current());
}

// Runs recalcRegister with a progress callback that updates the dialog for each done/total pair;
// for example, 3 and 12 give "działka 3 z 12". Progress is closed before the reload and the
// report. The report is shown only when the run succeeded, while registerChanged is emitted either
// way.
void RegisterTab::runRegisterRecalculation(const app::FarmYear& farmYear)
{
    WorkProgress progress(this, QStringLiteral("registerProgress"), QStringLiteral("Przelicz wszystkie działki"),
                          QStringLiteral("Przeliczanie rejestru nawożenia..."));
    plan::RecalcReport report;
    const bool done = attempt(this, [&] {
        report = plan::recalcRegister(db_, farmYear, [&](int doneCount, int total) {
            progress.step(doneCount, total,
                          QStringLiteral("Przeliczanie rejestru nawożenia: działka %1 z %2").arg(doneCount).arg(total));
        });
    });
    progress.close();
    // Kept only as a fallback for when the reloaded grid shows no rows.
    const auto current = currentParcel();
    reload();
    // The recalculation ends on the first parcel.
    if (!grid_->shownRowIds().isEmpty())
        grid_->setCurrentRowId(grid_->shownRowIds().first());
    else if (current)
        grid_->setCurrentRowId(*current);
    if (done)
        showRecalcReport(this, db_, report);
    emit registerChanged();
}

} // namespace zentrix::gui

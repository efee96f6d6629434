#include "plan/PlanTab.h"

#include "app/FarmScope.h"
#include "common/Attempt.h"
#include "common/Questions.h"
#include "common/FlowToolBar.h"
#include "common/Text.h"
#include "plan/GroupParcelDialog.h"
#include "plan/ParcelDialog.h"
#include "plan/ParcelImportDialog.h"
#include "plan/ParcelGrids.h"
#include "plan/plan_messages.h"
#include "reports/ReportPreview.h"
#include "widgets/DataGrid.h"
#include "widgets/GridNavigator.h"

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {

const QStringList kSortable = {QStringLiteral("rol_dz"),      QStringLiteral("nom_dz"),
                               QStringLiteral("pow_h_real"),  QStringLiteral("pow_h"),
                               QStringLiteral("uprawa_file"), QStringLiteral("uprawa")};

} // namespace

PlanTab::PlanTab(store::Database& db, FarmScope& scope, QWidget* parent) : QWidget(parent), db_(db), scope_(scope)
{
    buildToolBar();
    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("DBGrid_pn"));
    QList<GridColumn> columns = parcelgrid::columns(plan::planGridColumns());
    for (auto& c : columns)
        c.sortable = kSortable.contains(c.field);
    grid_->setColumns(columns);
    grid_->setFrozenColumnCount(plan::kPlanGridFrozenColumns);
    grid_->setReadOnly(true);
    grid_->setRowSelection(true);
    grid_->setSearchAllowed(true);
    grid_->showSearchPanel();
    grid_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        for (const auto& p : parcels_)
            if (p.id == row.id)
                return parcelgrid::cellStyle(p, field, plan::planGridColumns(), false);
        return CellStyle{};
    });
    connect(grid_, &DataGrid::rowDoubleClicked, this, [this](qint64 id) { openParcel(id); });
    connect(grid_, &DataGrid::currentRowChanged, this, [this] { updateActions(); });
    connect(grid_, &DataGrid::currentRowCleared, this, [this] { updateActions(); });
    connect(grid_, &DataGrid::sortChanged, this, [this] { updateActions(); });
    connect(&scope_, &FarmScope::changed, this, [this] { reload(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(grid_, 1);
    reload();
}

QList<QAction*> PlanTab::commands() const
{
    return {add_, deleteMenuAction_, deleteCurrent_, deleteAll_, import_, copy_, groupUpdate_, sowing_, report_};
}

void PlanTab::buildToolBar()
{
    bar_ = new FlowToolBar(this); // wraps instead of hiding commands behind "»"
    bar_->setObjectName(QStringLiteral("planToolBar"));
    bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar_->setIconSize(QSize(18, 18));

    static_cast<GridMoveActions&>(nav_) = addMoveButtons(bar_, this, NavigatorLook::Icons, [this] { return grid_; });
    auto navAction = [this](QStyle::StandardPixmap icon, const char* hint) {
        return addNavigatorButton(bar_, this, NavigatorLook::Icons, icon, {}, qs(hint));
    };
    nav_.post = navAction(QStyle::SP_DialogApplyButton, "Zatwierdź zmiany wiersza");
    nav_.cancel = navAction(QStyle::SP_DialogCancelButton, "Anuluj zmiany wiersza");
    nav_.refresh = navAction(QStyle::SP_BrowserReload, "Odśwież dane");
    // Parcels are edited in the parcel window only: the grid never holds unsaved edits.
    nav_.post->setEnabled(false);
    nav_.cancel->setEnabled(false);
    connect(nav_.refresh, &QAction::triggered, this, [this] { reload(); });
    bar_->addSeparator();

    auto command = [this](const char* caption, const char* hint) {
        auto* a = new QAction(qs(caption), this);
        a->setToolTip(qs(hint));
        bar_->addAction(a);
        return a;
    };
    add_ = command("Dodać ziemię rolną", "Dodaj");

    // "Usunąć ziemię rolną": a drop-down only.
    auto* menu = new QMenu(this);
    deleteCurrent_ = menu->addAction(QStringLiteral("Usuń bieżący wpis"));
    deleteAll_ = menu->addAction(QStringLiteral("Usuń wszystkie wpisy"));
    deleteButton_ = new QToolButton(this);
    deleteButton_->setObjectName(QStringLiteral("deleteParcels"));
    deleteMenuAction_ = new QAction(QStringLiteral("Usunąć ziemię rolną"), this);
    deleteMenuAction_->setToolTip(QStringLiteral("Usunąć"));
    deleteMenuAction_->setMenu(menu);
    deleteButton_->setDefaultAction(deleteMenuAction_);
    deleteButton_->setPopupMode(QToolButton::InstantPopup);
    deleteButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar_->addWidget(deleteButton_);

    import_ = command("Ładowanie z pliku CSV", "Ładowanie z pliku CSV");
    copy_ = command("Pobierz z archiwum", "Pobierz z archiwum");
    // Known by its hint only: the button shows the icon.
    groupUpdate_ = new QAction(style()->standardIcon(QStyle::SP_FileDialogListView),
                               QStringLiteral("Masowa zmiana danych"), this);
    groupUpdate_->setToolTip(QStringLiteral("Masowa zmiana danych"));
    auto* groupButton = new QToolButton(bar_);
    groupButton->setDefaultAction(groupUpdate_);
    groupButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar_->addWidget(groupButton);
    sowing_ = command("Wyniki siewu", "Wyniki siewu");
    report_ = command("Raport druku", "Drukowanie raportu");

    connect(add_, &QAction::triggered, this, [this] { addParcel(); });
    connect(deleteCurrent_, &QAction::triggered, this, [this] { deleteCurrent(); });
    connect(deleteAll_, &QAction::triggered, this, [this] { deleteAll(); });
    connect(copy_, &QAction::triggered, this, [this] { copyPreviousYear(); });
    connect(sowing_, &QAction::triggered, this, [this] { showSowing(); });
    connect(import_, &QAction::triggered, this, [this] { importParcels(); });
    connect(groupUpdate_, &QAction::triggered, this, [this] { groupUpdate(); });
    // The plan of the current parcel row's farm-year (0 and 0 without a current row).
    connect(report_, &QAction::triggered, this, [this] {
        const bool current = scope_.valid() && grid_->currentRowId().has_value();
        previewReport(this, db_, current ? scope_.current() : app::FarmYear{0, 0}, QStringLiteral("plan"));
    });
}

void PlanTab::importParcels()
{
    if (!scope_.valid())
        return;
    ParcelImportDialog dialog(db_, scope_.current(), this);
    connect(&dialog, &ParcelImportDialog::parcelsChanged, this, [this] {
        reload();
        emit parcelsChanged();
    });
    dialog.exec();
}

void PlanTab::groupUpdate()
{
    if (!scope_.valid())
        return;
    GroupParcelDialog dialog(db_, scope_.current(), this);
    connect(&dialog, &GroupParcelDialog::parcelsChanged, this, [this] {
        reload();
        emit parcelsChanged();
    });
    dialog.exec();
}

void PlanTab::reload()
{
    std::vector<plan::ParcelRecord> parcels;
    if (scope_.valid() && !attempt(this, [&] { parcels = plan::loadParcels(db_, scope_.current()); }))
        parcels.clear();
    parcels_ = std::move(parcels);
    QList<GridRow> rows;
    for (const auto& p : parcels_)
        rows.append(parcelgrid::toRow(p, plan::planGridColumns()));
    grid_->setRows(rows);
    updateActions();
}

void PlanTab::updateActions()
{
    const bool scoped = scope_.valid();
    const auto current = grid_->currentRowId();
    add_->setEnabled(scoped);
    copy_->setEnabled(scoped);
    sowing_->setEnabled(scoped);
    deleteMenuAction_->setEnabled(scoped);
    deleteCurrent_->setEnabled(current.has_value());
    deleteAll_->setEnabled(!parcels_.empty());
    for (const auto& [action, move] : nav_.moves())
        action->setEnabled(grid_->canMove(move));
    nav_.refresh->setEnabled(scoped);
}

void PlanTab::addParcel()
{
    if (!scope_.valid())
        return;
    try {
        ParcelDialog dialog(db_, scope_.current(), std::nullopt, this);
        if (dialog.exec() == QDialog::Accepted && dialog.savedId()) {
            reload();
            grid_->setCurrentRowId(*dialog.savedId());
            emit parcelsChanged();
        }
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
}

void PlanTab::openParcel(qint64 id)
{
    if (!scope_.valid())
        return;
    try {
        ParcelDialog dialog(db_, scope_.current(), id, this);
        if (dialog.exec() == QDialog::Accepted && dialog.savedId()) {
            reload();
            grid_->setCurrentRowId(id);
            emit parcelsChanged();
        }
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
}

void PlanTab::deleteCurrent()
{
    const auto id = grid_->currentRowId();
    if (!id || !scope_.valid())
        return;
    const bool yes = Questions::yes(this, qs(std::string(plan::kDeleteParcelQuestion)));
    // The balances are recalculated whatever the answer.
    attempt(this, [&] { plan::deleteParcel(db_, scope_.current(), *id, yes); });
    reload();
    emit parcelsChanged();
}

void PlanTab::deleteAll()
{
    if (!scope_.valid() || !Questions::yes(this, qs(std::string(plan::kDeleteAllParcelsQuestion))))
        return;
    attempt(this, [&] { plan::deleteAllParcels(db_, scope_.current()); });
    reload();
    emit parcelsChanged();
}

void PlanTab::copyPreviousYear()
{
    if (!scope_.valid() || !Questions::yes(this, qs(std::string(plan::kCopyPreviousYearQuestion))))
        return;
    attempt(this, [&] {
        const auto result = plan::copyParcelsFromPreviousYear(db_, scope_.current());
        if (result.outcome == plan::CopyOutcome::Refused)
            Questions::info(this, qs(std::string(plan::kCopyPreviousYearRefusedText)));
    });
    reload();
    emit parcelsChanged();
}

void PlanTab::showSowing()
{
    if (!scope_.valid())
        return;
    attempt(this, [&] {
        Questions::info(this, qs(plan::sowingSummaryText(plan::sowingSummary(db_, scope_.current()))));
    });
}

} // namespace zentrix::gui

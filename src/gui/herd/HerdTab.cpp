#include "herd/HerdTab.h"

#include "app/FarmScope.h"
#include "common/Attempt.h"
#include "common/Inputs.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "herd/AnimalRowDialog.h"
#include "herd/CoefficientCatalogueDialog.h"
#include "herd/ConcentrationDialog.h"
#include "herd/HerdImportDialog.h"
#include "herd/herd_messages.h"
#include "herd/herd_store.h"
#include "reports/ReportPreview.h"
#include "widgets/DataGrid.h"
#include "widgets/GridNavigator.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zentrix::gui {

HerdTab::HerdTab(store::Database& db, FarmScope& scope, QWidget* parent)
    : QWidget(parent), db_(db), scope_(scope), rows_(db)
{
    buildToolBar();
    buildGrid();
    buildMissingNotice();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(missingNotice_);
    layout->addWidget(grid_, 1);

    connect(&scope_, &FarmScope::changed, this, [this] { onScopeChanged(); });
    reload();
}

QList<QAction*> HerdTab::commands() const
{
    return {save_, add_, delete_, copy_, import_, catalogue_, report_, concentration_};
}

void HerdTab::buildToolBar()
{
    bar_ = new FlowToolBar(this); // wraps instead of hiding commands behind "»"
    bar_->setObjectName(QStringLiteral("herdToolBar"));
    bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar_->setIconSize(QSize(18, 18));

    // The record navigator.
    static_cast<GridMoveActions&>(nav_) = addMoveButtons(bar_, this, NavigatorLook::Icons, [this] { return grid_; });
    auto navAction = [this](QStyle::StandardPixmap icon, const char* hint) {
        return addNavigatorButton(bar_, this, NavigatorLook::Icons, icon, {}, qs(hint));
    };
    nav_.edit = navAction(QStyle::SP_FileDialogContentsView, "Edytuj wiersz");
    nav_.post = navAction(QStyle::SP_DialogApplyButton, "Zatwierdź zmiany wiersza");
    nav_.cancel = navAction(QStyle::SP_DialogCancelButton, "Anuluj zmiany wiersza");
    nav_.refresh = navAction(QStyle::SP_BrowserReload, "Odśwież dane");
    connect(nav_.edit, &QAction::triggered, this, [this] {
        if (const auto id = grid_->currentRowId()) {
            rows_.edit(*id);
            updateActions();
        }
    });
    connect(nav_.post, &QAction::triggered, this, [this] { postEdit(); });
    connect(nav_.cancel, &QAction::triggered, this, [this] { cancelEdit(); });
    connect(nav_.refresh, &QAction::triggered, this, [this] { refresh(); });
    bar_->addSeparator();

    auto command = [this](const char* caption, const char* hint) {
        auto* a = new QAction(qs(caption), this);
        if (hint)
            a->setToolTip(qs(hint));
        bar_->addAction(a);
        return a;
    };
    auto hintOnly = [this](QStyle::StandardPixmap icon, const char* hint) {
        auto* a = new QAction(style()->standardIcon(icon), QString(), this);
        a->setToolTip(qs(hint));
        bar_->addAction(a);
        return a;
    };
    save_ = command("Zapisz zmiany", nullptr);
    add_ = command("Dodaj", nullptr);
    delete_ = command("Usunąć", "usunąć");
    copy_ = command("Pobierz z archiwum", "pobierz z archiwum");
    import_ = command("Ładowanie z pliku CSV", nullptr);
    catalogue_ = hintOnly(QStyle::SP_FileDialogDetailedView, "Katalog współczynników do obliczania nawozów naturalnych");
    report_ = command("PRODUKCJA ZWIERZĘCA", "Drukowanie raportu PRODUKCJA ZWIERZĘCA");
    concentration_ = hintOnly(QStyle::SP_FileDialogInfoView, "Przewodnik po stosowaniu stężenia azotu według klienta");

    connect(save_, &QAction::triggered, this, [this] { postEdit(); });
    connect(add_, &QAction::triggered, this, [this] { addRow(); });
    connect(delete_, &QAction::triggered, this, [this] { deleteRow(); });
    connect(copy_, &QAction::triggered, this, [this] { copyPreviousYear(); });
    connect(import_, &QAction::triggered, this, [this] { openImport(); });
    connect(catalogue_, &QAction::triggered, this, [this] { openCatalogue(std::nullopt); });
    connect(concentration_, &QAction::triggered, this, [this] { openConcentration(); });
    connect(report_, &QAction::triggered, this, [this] {
        // The ids of the current herd row; 0 when the grid has none.
        const bool any = grid_->currentRowId().has_value();
        previewReport(this, db_, any ? scope_.current() : app::FarmYear{}, QStringLiteral("ObrotStada"));
    });
}

void HerdTab::buildGrid()
{
    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("DBGrid_obrot_stada"));
    grid_->setColumns(herdgrid::turnoverColumns());
    grid_->setFrozenColumnCount(2);
    grid_->setEnterMovesToNextColumn(true);
    grid_->setCellDragEnabled(true);
    grid_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        const herd::HerdRow* r = rows_.find(row.id);
        return r ? herdgrid::cellStyle(*r, field) : CellStyle{};
    });
    connect(grid_, &DataGrid::currentRowChanged, this, [this](qint64 id) { onCurrentRowChanged(id); });
    connect(grid_, &DataGrid::currentRowCleared, this, [this] { updateActions(); });
    connect(grid_, &DataGrid::rowDoubleClicked, this, [this](qint64 id) { openRowDialog(id); });
    connect(grid_, &DataGrid::cellEdited, this,
            [this](qint64 id, const QString& f, const QVariant& v) { onCellEdited(id, f, v); });
    connect(grid_, &DataGrid::cellDropped, this,
            [this](qint64 id, const QString& s, const QString& t) { onCellDropped(id, s, t); });
}

void HerdTab::buildMissingNotice()
{
    missingNotice_ = new QFrame(this);
    missingNotice_->setObjectName(QStringLiteral("herdMissingCoefficients"));
    missingNotice_->setAutoFillBackground(true);
    QPalette p = missingNotice_->palette();
    const auto& c = herd::kMissingValueBackground;
    p.setColor(QPalette::Window, QColor(c.r, c.g, c.b));
    missingNotice_->setPalette(p);
    auto* row = new QHBoxLayout(missingNotice_);
    row->setContentsMargins(8, 4, 8, 4);
    missingText_ = new QLabel(missingNotice_);
    fillCoefficients_ = new QPushButton(QStringLiteral("Uzupełnij współczynniki…"), missingNotice_);
    fillCoefficients_->setAutoDefault(false);
    row->addWidget(missingText_, 1);
    row->addWidget(fillCoefficients_);
    connect(fillCoefficients_, &QPushButton::clicked, this, [this] {
        openCatalogue(herd::missingCoefficientsSummary(rows_.rows()).firstTypeId);
    });
    missingNotice_->hide();
}

void HerdTab::updateMissingNotice()
{
    const auto summary = herd::missingCoefficientsSummary(rows_.rows());
    missingText_->setText(
        QStringLiteral("Wiersze obrotu stada bez potrzebnych współczynników rodzaju zwierząt: %1. "
                       "Ich wyniki pokazano jako „%2”.")
            .arg(summary.rows)
            .arg(qs(std::string(herd::kMissingValueText))));
    missingNotice_->setVisible(summary.rows > 0);
}

// ---- Rows ---------------------------------------------------------------------------------

void HerdTab::reload()
{
    reloading_ = true;
    try {
        if (scope_.valid())
            rows_.load(scope_.current());
        else
            rows_.clear();
    } catch (const std::exception& e) {
        rows_.clear();
        Questions::warning(this, qs(e.what()));
    }
    grid_->setRows(herdgrid::toGridRows(rows_.rows()));
    reloading_ = false;
    updateActions();
    updateMissingNotice();
}

void HerdTab::refreshRow(qint64 id)
{
    if (const herd::HerdRow* r = rows_.find(id))
        grid_->updateRow(herdgrid::toGridRow(*r));
    updateMissingNotice();
}

void HerdTab::refresh()
{
    if (postEdit())
        reload();
}

void HerdTab::onScopeChanged()
{
    // Leaving the farm-year leaves its row: what was edited is stored.
    postEdit();
    reload();
}

void HerdTab::updateActions()
{
    const bool scoped = scope_.valid();
    const auto current = grid_->currentRowId();
    const bool editing = rows_.editing().has_value();
    save_->setEnabled(editing);
    nav_.post->setEnabled(editing);
    nav_.cancel->setEnabled(editing);
    nav_.edit->setEnabled(current.has_value() && !editing);
    add_->setEnabled(scoped);
    copy_->setEnabled(scoped);
    import_->setEnabled(scoped);
    delete_->setEnabled(current.has_value());
    for (const auto& [action, move] : nav_.moves())
        action->setEnabled(grid_->canMove(move));
    nav_.refresh->setEnabled(scoped);
}

void HerdTab::onCurrentRowChanged(qint64 id)
{
    // Leaving a row in edit state stores it.
    if (!reloading_ && rows_.editing() && *rows_.editing() != id) {
        const qint64 left = *rows_.editing();
        postEdit();
        refreshRow(left);
    }
    updateActions();
}

bool HerdTab::postEdit()
{
    const auto id = rows_.editing();
    return !id || attempt(this, [&] {
        const auto result = rows_.post();
        refreshRow(*id);
        updateActions();
        if (result && result->storageSizingOutOfDate)
            stored();
    });
}

void HerdTab::cancelEdit()
{
    const auto id = rows_.editing();
    rows_.cancel();
    if (id)
        refreshRow(*id);
    updateActions();
}

void HerdTab::stored()
{
    emit herdStored();
}

// ---- Grid ---------------------------------------------------------------------------------

void HerdTab::onCellEdited(qint64 id, const QString& field, const QVariant& value)
{
    const auto f = herdgrid::fieldOf(field);
    if (!f)
        return;
    if (rows_.editing() && *rows_.editing() != id && !postEdit())
        return;
    // A refused value is shown, as the row dialog shows it, and the old one stays.
    attempt(this, [&] {
        if (value.typeId() == QMetaType::QString)
            rows_.set(id, *f, value.toString());
        else
            rows_.set(id, *f, cellNumber(value));
    });
    refreshRow(id);
    updateActions();
}

void HerdTab::onCellDropped(qint64 id, const QString& source, const QString& target)
{
    herd::HerdRow* row = rows_.find(id);
    if (!row)
        return;
    // Grid positions as the rules count them: the titles and the indicator column come first.
    const int rowIndex = int(grid_->shownRowIds().indexOf(id)) + 1;
    const auto value = herd::stockDragValue(ss(source), grid_->columnIndex(source) + 1, rowIndex,
                                            row->get(herd::HerdField::StanSr));
    if (!value)
        return;
    if (rows_.editing() && *rows_.editing() != id && !postEdit())
        return;
    try {
        const auto result = herd::dropAverageStock(*row, ss(target), grid_->columnIndex(target) + 1, rowIndex, *value);
        if (!result)
            return;
        rows_.leave(); // the drop stored the row
        refreshRow(id);
        updateActions();
        if (result->storageSizingOutOfDate)
            stored();
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
        refreshRow(id);
    }
}

// ---- Commands -----------------------------------------------------------------------------

void HerdTab::addRow()
{
    if (!scope_.valid() || !postEdit())
        return;
    std::optional<qint64> storedId;
    attempt(this, [&] {
        AnimalRowDialog dialog(db_, herd::HerdRow::create(db_, scope_.current()), this);
        connect(&dialog, &AnimalRowDialog::stored, this, [this] { stored(); });
        dialog.exec();
        storedId = dialog.storedRowId();
    });
    reload();
    if (storedId)
        grid_->setCurrentRowId(*storedId);
}

void HerdTab::openRowDialog(qint64 id)
{
    const herd::HerdRow* row = rows_.find(id);
    if (!row)
        return;
    // The dialog takes the row over with what was edited in the grid; closing it without
    // storing forgets that too.
    herd::HerdRow copy = *row;
    rows_.leave();
    AnimalRowDialog dialog(db_, std::move(copy), this);
    connect(&dialog, &AnimalRowDialog::stored, this, [this] { stored(); });
    dialog.exec();
    reload();
    grid_->setCurrentRowId(id);
}

void HerdTab::deleteRow()
{
    const auto id = grid_->currentRowId();
    if (!id)
        return;
    if (!Questions::yes(this, qs(std::string(herd::kDeleteHerdRowQuestion))))
        return;
    if (rows_.editing() == id)
        rows_.cancel();
    else if (!postEdit())
        return;
    try {
        const auto change = herd::deleteHerdRow(db_, scope_.current(), *id);
        reload();
        if (change.storageSizingOutOfDate)
            stored();
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
        reload();
    }
}

void HerdTab::copyPreviousYear()
{
    if (!scope_.valid())
        return;
    if (!Questions::yes(this, qs(std::string(herd::kCopyPreviousYearQuestion))))
        return;
    if (!postEdit())
        return;
    attempt(this, [&] {
        const auto result = herd::copyFromPreviousYear(db_, scope_.current());
        if (result.outcome == herd::CopyOutcome::Refused) {
            Questions::info(this, qs(std::string(herd::kCopyPreviousYearRefusedText)));
            return;
        }
        reload();
        if (result.change.storageSizingOutOfDate)
            stored();
    });
}

void HerdTab::openImport()
{
    if (!scope_.valid() || !postEdit())
        return;
    HerdImportDialog dialog(db_, scope_.current(), this);
    bool periodChanged = false;
    connect(&dialog, &HerdImportDialog::imported, this, [&](bool changed) { periodChanged = changed; });
    if (dialog.exec() != QDialog::Accepted)
        return;
    reload();
    stored();
    if (periodChanged)
        emit periodStartStored(scope_.current().clientId);
}

void HerdTab::openCatalogue(std::optional<qint64> typeId)
{
    // The row in edit state is stored first: the recalculation offered on closing works on the
    // stored rows.
    if (!postEdit())
        return;
    std::optional<app::FarmYear> farmYear;
    if (scope_.valid())
        farmYear = scope_.current();
    CoefficientCatalogueDialog dialog(db_, this, farmYear);
    if (typeId)
        dialog.showType(*typeId);
    dialog.exec();
    // A type's coefficients may have changed under the rows.
    reload();
    if (dialog.herdRecalculated() || dialog.storageCoefficientsChanged())
        stored();
}

void HerdTab::openConcentration()
{
    if (!postEdit())
        return;
    ConcentrationDialog dialog(db_, scope_.current(), grid_->currentRowId(), this);
    connect(&dialog, &ConcentrationDialog::stored, this, [this] { stored(); });
    dialog.exec();
    reload();
}

} // namespace zentrix::gui

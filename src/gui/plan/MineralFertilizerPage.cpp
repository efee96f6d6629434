/*
 * Lists the farm-year's mineral fertilizers in a read-only DataGrid whose columns follow
 * plan::mineralGridColumns, with add, open, delete and print commands. reload is the single
 * reader: it fetches the records for scope_.current(), keeps them in rows_ and rebuilds the grid
 * rows. It runs at construction, on each FarmScope change and after each accepted dialog or
 * delete. Cell colours are found by matching the grid row's id in rows_, so rows_ must hold the
 * same records the grid shows. Each accepted dialog and each confirmed delete emits changed.
 */
#include "plan/MineralFertilizerPage.h"

#include "app/FarmScope.h"
#include "common/Attempt.h"
#include "common/IconCommand.h"
#include "common/Questions.h"
#include "common/Text.h"
#include "plan/MineralFertilizerDialog.h"
#include "plan/plan_messages.h"
#include "reports/ReportPreview.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QSet>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {

GridColumn col(const char* field, const char* caption, ColumnKind kind = ColumnKind::Real, int width = 95)
{
    return makeColumn(field, caption, kind, width, true);
}


// The grid's fields: the column names of the core's list; a column shown twice gets "_2".
QList<GridColumn> columns()
{
    QList<GridColumn> out;
    QSet<QString> seen;
    for (const auto& c : plan::mineralGridColumns()) {
        QString field = qs(std::string(c.column));
        if (seen.contains(field))
            field += QStringLiteral("_2");
        seen.insert(field);
        // Name, data_buy and saller_name are text columns, all others numbers. Name is 260 wide
        // and the rest 100.
        const bool text = c.column == "Name" || c.column == "data_buy" || c.column == "saller_name";
        GridColumn g = col("", "", text ? ColumnKind::Text : ColumnKind::Real, c.column == "Name" ? 260 : 100);
        g.field = field;
        g.caption = qs(std::string(c.title));
        g.hidden = !c.visible;
        if (c.percent)
            g.suffix = QStringLiteral("%");
        // Quantity, inventory and balance columns show a summed footer.
        if (c.column == "col" || c.column == "col_inv" || c.column == "saldo")
            g.footer = FooterKind::Sum;
        out.append(g);
    }
    return out;
}

// Maps a core column name to the record's field; an unknown name gives an empty QVariant and so an
// empty cell.
QVariant valueOf(const plan::MineralFertilizerRecord& r, std::string_view column)
{
    if (column == "Name") return qs(r.name);
    if (column == "N") return cellValue(r.n);
    if (column == "P2O5") return cellValue(r.p2o5);
    if (column == "K20") return cellValue(r.k20);
    if (column == "Mg") return cellValue(r.mg);
    if (column == "CaO") return cellValue(r.cao);
    if (column == "col") return cellValue(r.col);
    if (column == "col_inv") return cellValue(r.colInv);
    if (column == "Proc_saldo") return cellValue(r.procSaldo);
    if (column == "saldo") return cellValue(r.saldo);
    if (column == "price") return cellValue(r.price);
    if (column == "data_buy") return qs(r.dataBuy);
    if (column == "saller_name") return qs(r.sallerName);
    return {};
}

} // namespace

MineralFertilizerPage::MineralFertilizerPage(store::Database& db, FarmScope& scope, QWidget* parent)
    : QWidget(parent), db_(db), scope_(scope)
{
    auto* bar = new QToolBar(this);
    bar->setIconSize(QSize(18, 18));
    add_ = addIconCommand(bar, this, QStyle::SP_FileDialogNewFolder, QStringLiteral("Dodaj nawóz mineralny"));
    delete_ = addIconCommand(bar, this, QStyle::SP_TrashIcon, QStringLiteral("Usunąć"));
    print_ = addIconCommand(bar, this, QStyle::SP_FileDialogDetailedView, QStringLiteral("Drukowanie raportu"));
    connect(print_, &QAction::triggered, this, [this] {
        // Without a valid farm-year the print command does nothing.
        if (scope_.valid())
            previewReport(this, db_, scope_.current(), QStringLiteral("Raport_PZS"));
    });

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("DBGridEh3"));
    grid_->setColumns(columns());
    grid_->setReadOnly(true);
    grid_->setRowSelection(true);
    grid_->setAlternatingRowColors(true);
    // Runs for each cell and scans rows_ for the row's id. saldo is coloured only when it carries
    // a warning, while Proc_saldo is always coloured good or warning.
    grid_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        CellStyle s;
        for (const auto& r : rows_) {
            if (r.id != row.id)
                continue;
            const auto style = plan::balanceStyle(r.saldo, r.procSaldo);
            if (field == QLatin1String("saldo") && style.saldoWarning)
                s = CellStyle::warning();
            if (field == QLatin1String("Proc_saldo"))
                s = style.procSaldoGood ? CellStyle::good() : CellStyle::warning();
        }
        return s;
    });
    connect(grid_, &DataGrid::rowDoubleClicked, this, [this](qint64 id) { openFertilizer(id); });
    // Any change of the current row enables delete again.
    connect(grid_, &DataGrid::currentRowChanged, this, [this] { delete_->setEnabled(true); });
    connect(add_, &QAction::triggered, this, [this] { addFertilizer(); });
    connect(delete_, &QAction::triggered, this, [this] { deleteCurrent(); });
    connect(&scope_, &FarmScope::changed, this, [this] { reload(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(grid_, 1);
    // Runs after every connection is made, so the first fill also sets the commands' enabled
    // state.
    reload();
}

void MineralFertilizerPage::reload()
{
    std::vector<plan::MineralFertilizerRecord> rows;
    // An invalid scope leaves the list empty. A failed read makes attempt return false, and the
    // grid is emptied rather than showing part of the rows.
    if (scope_.valid() && !attempt(this, [&] { rows = plan::loadMineralFertilizers(db_, scope_.current()); }))
        rows.clear();
    rows_ = std::move(rows);
    QList<GridRow> out;
    for (const auto& r : rows_) {
        GridRow g;
        g.id = r.id;
        const auto cols = grid_->columns();
        const auto& list = plan::mineralGridColumns();
        // Grid columns and core columns are paired by position, which holds because columns() made
        // one grid column per core column in the same order. That is how a "_2" field gets the
        // same value as its first copy.
        for (qsizetype i = 0; i < cols.size() && std::size_t(i) < list.size(); ++i)
            g.values.insert(cols[i].field, valueOf(r, list[std::size_t(i)].column));
        out.append(g);
    }
    grid_->setRows(out);
    add_->setEnabled(scope_.valid());
    // Delete starts disabled on an empty list and is enabled again by a current-row change.
    delete_->setEnabled(!rows_.empty());
}

void MineralFertilizerPage::addFertilizer()
{
    if (!scope_.valid())
        return;
    // The dialog is built inside attempt, so a throw from its constructor is handled there.
    attempt(this, [&] {
        MineralFertilizerDialog dialog(db_, scope_.current(), std::nullopt, this);
        if (dialog.exec() == QDialog::Accepted) {
            // Reloading rebuilds every row, so the new row is selected only afterwards, by the id
            // the dialog kept.
            reload();
            if (dialog.savedId())
                grid_->setCurrentRowId(*dialog.savedId());
            emit changed();
        }
    });
}

void MineralFertilizerPage::openFertilizer(qint64 id)
{
    if (!scope_.valid())
        return;
    attempt(this, [&] {
        MineralFertilizerDialog dialog(db_, scope_.current(), id, this);
        if (dialog.exec() == QDialog::Accepted) {
            reload();
            // Reselects the edited row after the reload rebuilt the grid.
            grid_->setCurrentRowId(id);
            emit changed();
        }
    });
}

void MineralFertilizerPage::deleteCurrent()
{
    const auto id = grid_->currentRowId();
    if (!id || !scope_.valid())
        return;
    // Nothing is deleted unless the user confirms.
    const bool yes = Questions::yes(this, qs(std::string(plan::kDeleteFertilizerQuestion)));
    if (!yes)
        return;
    attempt(this, [&] {
        // A Refused result only shows the in-use message; the record stays.
        if (plan::deleteMineralFertilizer(db_, scope_.current(), *id, true) == plan::FertilizerDeleteResult::Refused)
            Questions::warning(this, qs(std::string(plan::kFertilizerInUseText)));
    });
    // Reload and changed run after a refusal or a failed delete as well.
    reload();
    emit changed();
}

} // namespace zentrix::gui

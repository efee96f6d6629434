/*
 * Shows the farm-year's herd rows in a grid. For each product there is a "Używać" check box and a
 * read-only "Wsp" value. The rows live in a HerdRowSet: a check-box edit goes through rows_.set,
 * which runs the product's rule and puts the row in edit state. saveChanges posts the row, whether
 * from the button, from moving to another row or before another row is edited. Whether anything is
 * editable is decided once in the constructor; reject cancels the pending edit.
 */
#include "herd/ConcentrationDialog.h"

#include "common/Attempt.h"
#include "common/Inputs.h"
#include "common/Text.h"
#include "herd/herd_view_rules.h"
#include "widgets/DataGrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentrix::gui {

namespace {

// The "Wsp" column of a product, beside its flag column: "wsp_og" beside "w_og".
QString valueColumn(herd::Product product)
{
    // substr(2) drops the first two characters of the flag name: "w_og" becomes "og", which gives
    // "wsp_og".
    const std::string flag(herd::columnName(herd::productFields(product).flag));
    return qs("wsp_" + flag.substr(2));
}

QString flagColumn(herd::Product product)
{
    return qs(std::string(herd::columnName(herd::productFields(product).flag)));
}

// The shared first caption part. Each product column appends the product caption and its own part
// after '|' separators.
const char* const kApplied = "Zastosowany współczynnik koncentracji azotu|";

QList<GridColumn> concentrationColumns()
{
    GridColumn group{.field = herdgrid::kGroupName, .caption = QStringLiteral("Grup zwierząt"), .width = 150};
    group.grouped = true;
    group.readOnly = true;
    QList<GridColumn> cols = {
        group,
        {.field = herdgrid::kTypeName, .caption = QStringLiteral("Rodzaj zwierząt "), .width = 260, .readOnly = true},
        {.field = QStringLiteral("war_kon"),
         .caption = qs(kApplied) + QStringLiteral("Współcz. odliczenia"),
         .kind = ColumnKind::Real,
         .width = 84,
         .readOnly = true},
    };
    for (auto p : herd::kProducts) {
        // For example kApplied + product caption + "|" + "Używać" makes a caption of three
        // '|'-separated parts.
        const QString upper = qs(kApplied) + qs(std::string(herd::productFields(p).caption)) + QLatin1Char('|');
        cols.append({.field = flagColumn(p), .caption = upper + QStringLiteral("Używać"), .kind = ColumnKind::CheckBox,
                     .width = 62});
        cols.append({.field = valueColumn(p),
                     .caption = upper + QStringLiteral("Wsp"),
                     .width = 62,
                     .alignment = Qt::AlignRight,
                     .readOnly = true});
    }
    return cols;
}

} // namespace

ConcentrationDialog::ConcentrationDialog(store::Database& db, const app::FarmYear& farmYear,
                                         std::optional<qint64> currentRowId, QWidget* parent)
    : QDialog(parent), rows_(db)
{
    setObjectName(QStringLiteral("TCoefKoncN"));
    setWindowTitle(QStringLiteral("Współczynniki obniżające dawki azotu  (ustawienia gospodarstwa)"));
    setModal(true);

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("DBGridCoefKoncN"));
    grid_->setColumns(concentrationColumns());
    grid_->setFrozenColumnCount(2);

    save_ = new QPushButton(QStringLiteral("Zapisz zmiany"), this);
    save_->setAutoDefault(false);
    save_->setEnabled(false);
    connect(save_, &QPushButton::clicked, this, [this] { saveChanges(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save_);
    buttons->addStretch();
    layout->addLayout(buttons);
    resize(1180, 520);

    // If loading fails, attempt shows the error and the grid is built from whatever rows_ holds.
    attempt(this, [&] { rows_.load(farmYear); });
    // The window opens on the herd tab's current row, which decides whether it can be changed.
    const herd::HerdRow* current = currentRowId ? rows_.find(*currentRowId) : nullptr;
    // With no current id, or an id not among the rows, the first row decides.
    if (!current && !rows_.rows().empty())
        current = &rows_.rows().front();
    editable_ = herd::concentrationSettingsEditable(
        rows_.rows().size(), current ? current->get(herd::HerdField::IdTypeAnimal) : std::nullopt);
    // editable_ must be known before the rows are built, because gridRow fills the "Wsp" cells
    // only when it is set.
    grid_->setReadOnly(!editable_);
    // A read-only dialog installs no style function and keeps the grid's default styles.
    if (editable_)
        grid_->setCellStyleFunction([this](const GridRow& row, const QString& field) { return style(row, field); });

    QList<GridRow> rows;
    for (const auto& r : rows_.rows())
        rows.append(gridRow(r));
    grid_->setRows(rows);
    // A current row without a stored id is not selected.
    if (current && current->id())
        grid_->setCurrentRowId(*current->id());

    // These connections are made after the grid is filled, so a currentRowChanged emitted while it
    // is filled reaches no handler.
    connect(grid_, &DataGrid::cellEdited, this,
            [this](qint64 id, const QString& f, const QVariant& v) { onCellEdited(id, f, v); });
    connect(grid_, &DataGrid::currentRowChanged, this, [this](qint64 id) { onCurrentRowChanged(id); });
}

GridRow ConcentrationDialog::gridRow(const herd::HerdRow& row) const
{
    GridRow g = herdgrid::toGridRow(row);
    // The "Wsp" cells are filled only where the cell rules run.
    if (editable_)
        for (auto p : herd::kProducts)
            g.values.insert(valueColumn(p), qs(herd::concentrationValueCell(row, p).text));
    return g;
}

CellStyle ConcentrationDialog::style(const GridRow& row, const QString& field) const
{
    // A grid row with no herd row keeps the default style.
    const herd::HerdRow* r = rows_.find(row.id);
    if (!r)
        return {};
    for (auto p : herd::kProducts) {
        if (field == valueColumn(p)) {
            CellStyle s;
            if (herd::concentrationValueCell(*r, p).warning)
                s.textColor = CellStyle::warningColor();
            return s;
        }
    }
    return herdgrid::cellStyle(*r, field);
}

void ConcentrationDialog::refreshRow(qint64 id)
{
    if (const herd::HerdRow* r = rows_.find(id))
        grid_->updateRow(gridRow(*r));
    // The save button is enabled exactly while a row is in edit state.
    save_->setEnabled(rows_.editing().has_value());
}

void ConcentrationDialog::onCellEdited(qint64 id, const QString& field, const QVariant& value)
{
    const auto f = herdgrid::fieldOf(field);
    // Looked-up columns have no herd field, so they and any edit in a read-only dialog are
    // ignored.
    if (!editable_ || !f)
        return;
    // A different row in edit state is posted first; if that fails, the new edit is dropped, so
    // only one row is ever in edit state.
    if (rows_.editing() && *rows_.editing() != id && !saveChanges())
        return;
    // A refusal shows the core's message. The row is redrawn in either case, so a refused value
    // returns to the buffer's.
    attempt(this, [&] { rows_.set(id, *f, cellNumber(value)); });
    refreshRow(id);
}

void ConcentrationDialog::onCurrentRowChanged(qint64 id)
{
    // Leaving a row in edit state stores it.
    if (rows_.editing() && *rows_.editing() != id)
        saveChanges();
}

bool ConcentrationDialog::saveChanges()
{
    const auto id = rows_.editing();
    // With no row in edit state it returns true and does nothing. A throw from post skips the
    // refresh and the signal.
    return !id || attempt(this, [&] {
        const auto result = rows_.post();
        refreshRow(*id);
        // stored is emitted only when the post says the storage sizing is out of date.
        if (result && result->storageSizingOutOfDate)
            emit stored();
    });
}

void ConcentrationDialog::reject()
{
    // Changes that were not stored are forgotten.
    rows_.cancel();
    QDialog::reject();
}

} // namespace zentrix::gui

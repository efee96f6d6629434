#include "herd/StorageCoefficientPages.h"

#include "common/Questions.h"
#include "common/Text.h"
#include "widgets/DataGrid.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zentrix::gui {

namespace {

const QString kName = QStringLiteral("name");
const QString kKind = QStringLiteral("kind");
const QString kGroups = QStringLiteral("groups");

} // namespace

StorageCoefficientPage::StorageCoefficientPage(store::Database& db, herd::CoefficientTable table, QWidget* parent)
    : QWidget(parent), db_(db), table_(table)
{
    const auto& info = herd::coefficientTable(table_);
    setObjectName(qs(info.name));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* caption = new QLabel(qs(info.title), this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    top->addWidget(caption);
    top->addStretch();
    edit_ = new QPushButton(QStringLiteral("Edytuj współczynniki"), this);
    edit_->setCheckable(true);
    top->addWidget(edit_);
    layout->addLayout(top);

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("DBGrid_") + qs(info.name));
    QList<GridColumn> cols;
    cols.append(makeColumn("id", "Nr", ColumnKind::Integer, 40, true));
    if (table_ == herd::CoefficientTable::NitrogenEquivalents) {
        cols.append(makeColumn("name", "Źródło azotu", ColumnKind::Text, 260, true));
        cols.append(makeColumn("kind", "Rodzaj nawozu", ColumnKind::Text, 200, true));
    } else {
        cols.append(makeColumn("groups", "Grupy zwierząt", ColumnKind::Text, 260, true));
    }
    for (const auto& c : info.numbers) {
        // The number goes to core as typed: a text column, aligned as a number.
        GridColumn col = makeColumn(c.column, c.caption, ColumnKind::Text, 110);
        col.alignment = Qt::AlignRight | Qt::AlignVCenter;
        cols.append(col);
    }
    grid_->setColumns(cols);
    grid_->setFrozenColumnCount(2);
    grid_->setAlternatingRowColors(true);
    grid_->setCellStyleFunction([this](const GridRow& row, const QString& field) {
        CellStyle s;
        const auto& info = herd::coefficientTable(table_);
        const auto it = std::find_if(info.numbers.begin(), info.numbers.end(),
                                     [&](const auto& c) { return field == QLatin1String(c.column); });
        if (it == info.numbers.end()) {
            s.readOnly = true;
            return s;
        }
        s.readOnly = !(opened_ && it->editable);
        if (row.value(field).toString().isEmpty()) {
            s.text = qs(std::string(herd::kNoDataText));
            s.background = QColor(255, 204, 204);
        }
        origins_.apply(s, row.id, field);
        return s;
    });
    connect(grid_, &DataGrid::cellEdited, this,
            [this](qint64 id, const QString& f, const QVariant& v) { onEdited(id, f, v); });
    layout->addWidget(grid_);

    connect(edit_, &QPushButton::toggled, this, [this](bool on) {
        opened_ = on;
        grid_->restyle();
    });
    reload();
}

QString StorageCoefficientPage::title() const
{
    return qs(herd::coefficientTable(table_).title);
}

GridRow StorageCoefficientPage::rowOf(const herd::CoefficientRow& row) const
{
    const auto& info = herd::coefficientTable(table_);
    GridRow r;
    r.id = row.id;
    r.values.insert(QStringLiteral("id"), static_cast<qint64>(row.id));
    r.values.insert(kName, qs(row.name));
    r.values.insert(kKind, qs(row.kind));
    QStringList groups;
    for (const auto& g : row.groups)
        groups.append(qs(g));
    QCollator polish{QLocale(QLocale::Polish, QLocale::Poland)};
    std::sort(groups.begin(), groups.end(), polish);
    r.values.insert(kGroups, groups.join(QStringLiteral(", ")));
    for (std::size_t i = 0; i < info.numbers.size(); ++i) {
        const auto& v = row.values[i];
        r.values.insert(qs(info.numbers[i].column), v ? qs(herd::numberText(*v)) : QString());
    }
    return r;
}

void StorageCoefficientPage::reload()
{
    const auto current = grid_->currentRowId();
    rows_ = herd::loadCoefficients(db_, table_);
    origins_.load(db_, herd::coefficientTable(table_).name);
    QList<GridRow> rows;
    for (const auto& r : rows_)
        rows.append(rowOf(r));
    grid_->setRows(rows);
    if (current)
        grid_->setCurrentRowId(*current);
}

void StorageCoefficientPage::onEdited(qint64 id, const QString& field, const QVariant& value)
{
    bool stored = false;
    try {
        herd::setCoefficient(db_, table_, id, ss(field), ss(value.toString()));
        stored = true;
    } catch (const std::exception& e) {
        Questions::warning(this, qs(e.what()));
    }
    // Only the edited row is shown anew (stored, or back to what is stored when refused): the grid
    // keeps its position and a Tab that ended the edit moves on.
    rows_ = herd::loadCoefficients(db_, table_);
    origins_.load(db_, herd::coefficientTable(table_).name); // the edited value's changed mark
    const auto row = std::find_if(rows_.begin(), rows_.end(), [id](const herd::CoefficientRow& r) { return r.id == id; });
    if (row != rows_.end())
        grid_->updateRow(rowOf(*row));
    else
        reload();
    if (stored)
        emit coefficientChanged();
}

} // namespace zentrix::gui

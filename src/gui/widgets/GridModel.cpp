#include "widgets/GridModel.h"

#include "widgets/PolishNumbers.h"

#include <QBrush>
#include <QFont>

#include <cmath>

namespace zentrix::gui {

namespace {

bool isEmpty(const QVariant& v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

bool sameValue(const GridColumn& column, const QVariant& a, const QVariant& b)
{
    if (isEmpty(a) || isEmpty(b))
        return isEmpty(a) && isEmpty(b);
    if (column.isNumeric())
        return polish::toDouble(a) == polish::toDouble(b);
    return a.toString() == b.toString();
}

} // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::setColumns(QList<GridColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    m_columnOf.clear();
    for (int i = 0; i < m_columns.size(); ++i)
        m_columnOf.insert(m_columns[i].field, i);
    m_cache = {};
    endResetModel();
}

int GridModel::columnOf(const QString& field) const
{
    return m_columnOf.value(field, -1);
}

void GridModel::setColumnHidden(int column, bool hidden)
{
    if (column >= 0 && column < m_columns.size())
        m_columns[column].hidden = hidden;
}

void GridModel::setRows(QList<GridRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    reindex();
    m_cache = {};
    endResetModel();
}

void GridModel::reindex()
{
    m_rowOf.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        m_rowOf.insert(m_rows[i].id, i);
}

bool GridModel::updateRow(const GridRow& row)
{
    const int r = rowOf(row.id);
    m_cache = {};
    if (r < 0) {
        beginInsertRows({}, m_rows.size(), m_rows.size());
        m_rows.append(row);
        m_rowOf.insert(row.id, m_rows.size() - 1);
        endInsertRows();
        return false;
    }
    m_rows[r] = row;
    emit dataChanged(index(r, 0), index(r, qMax(0, m_columns.size() - 1)));
    return true;
}

bool GridModel::removeRowById(qint64 id)
{
    const int r = rowOf(id);
    if (r < 0)
        return false;
    beginRemoveRows({}, r, r);
    m_rows.removeAt(r);
    reindex();
    m_cache = {};
    endRemoveRows();
    return true;
}

int GridModel::rowOf(qint64 id) const
{
    return m_rowOf.value(id, -1);
}

void GridModel::setCellStyleFunction(CellStyleFunction function)
{
    m_style = std::move(function);
    restyle();
}

void GridModel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    restyle();
}

void GridModel::restyle()
{
    m_cache = {};
    if (!m_rows.isEmpty() && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, m_columns.size() - 1));
}

CellStyle GridModel::cellStyle(int row, int column) const
{
    if (m_cache.row == row && m_cache.column == column)
        return m_cache.style;
    const GridColumn& col = m_columns[column];
    CellStyle style = m_style ? m_style(m_rows[row], col.field) : CellStyle{};
    style.bold = style.bold || col.bold;
    style.readOnly = style.readOnly || col.readOnly || m_readOnly;
    m_cache = {row, column, style};
    return style;
}

QString GridModel::formatValue(const GridColumn& column, const QVariant& value) const
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (column.kind) {
    case ColumnKind::Integer:
        if (const auto d = polish::toDouble(value))
            return polish::formatInteger(static_cast<qlonglong>(std::llround(*d))) + column.suffix;
        return value.toString();
    case ColumnKind::Real:
        if (const auto d = polish::toDouble(value))
            return polish::formatReal(*d, column.decimals) + column.suffix;
        return value.toString();
    case ColumnKind::CheckBox:
        return {};
    case ColumnKind::Text:
    case ColumnKind::Hidden:
        break;
    }
    if (value.typeId() == QMetaType::Double)
        return polish::formatReal(value.toDouble(), column.decimals);
    return value.toString();
}

QString GridModel::cellText(int row, int column) const
{
    const CellStyle style = cellStyle(row, column);
    if (style.blank)
        return {};
    if (style.text)
        return *style.text;
    const GridColumn& col = m_columns[column];
    return formatValue(col, m_rows[row].value(col.field));
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const GridColumn& col = m_columns[index.column()];
    const GridRow& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::EditRole:
    case RawValueRole:
        return row.value(col.field);
    case RowIdRole:
        return row.id;
    case FieldRole:
        return col.field;
    case ColumnKindRole:
        return int(col.kind);
    case Qt::CheckStateRole: {
        if (col.kind != ColumnKind::CheckBox || cellStyle(index.row(), index.column()).blank)
            return {};
        const auto d = polish::toDouble(row.value(col.field));
        return (d && *d != 0.0) ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole:
        return int(col.effectiveAlignment() | Qt::AlignVCenter);
    case Qt::FontRole:
        if (cellStyle(index.row(), index.column()).bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::ForegroundRole: {
        const CellStyle style = cellStyle(index.row(), index.column());
        return style.textColor.isValid() ? QVariant(QBrush(style.textColor)) : QVariant();
    }
    case Qt::ToolTipRole: {
        const QString tip = cellStyle(index.row(), index.column()).toolTip;
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::BackgroundRole: {
        const CellStyle style = cellStyle(index.row(), index.column());
        if (style.background.isValid())
            return QBrush(style.background);
        if (style.shaded)
            return QBrush(CellStyle::shadedColor());
        return {};
    }
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[section].caption;
    if (role == SortableRole)
        return m_columns[section].sortable;
    if (role == FieldRole)
        return m_columns[section].field;
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (cellStyle(index.row(), index.column()).readOnly)
        return f;
    return f | (m_columns[index.column()].kind == ColumnKind::CheckBox ? Qt::ItemIsUserCheckable
                                                                       : Qt::ItemIsEditable);
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const GridColumn& col = m_columns[index.column()];
    const GridRow& row = m_rows[index.row()];
    QVariant newValue;
    if (col.kind == ColumnKind::CheckBox) {
        if (role != Qt::CheckStateRole)
            return false;
        newValue = (value.toInt() == Qt::Checked) ? 1 : 0;
    } else {
        if (role != Qt::EditRole)
            return false;
        newValue = value;
        if (sameValue(col, row.value(col.field), newValue))
            return false; // unchanged: nothing to report
    }
    // The row may be replaced by a slot connected to cellEdited: copy what is needed first.
    const qint64 id = row.id;
    const QString field = col.field;
    emit cellEdited(id, field, newValue);
    return true;
}

} // namespace zentrix::gui

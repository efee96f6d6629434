#include "widgets/GridProxyModel.h"

#include "widgets/PolishNumbers.h"

#include <QLocale>

namespace zentrix::gui {

GridProxyModel::GridProxyModel(GridModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), m_source(source), m_collator(QLocale(QLocale::Polish, QLocale::Poland))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    setSourceModel(source);
    setDynamicSortFilter(true);
    setSortRole(RawValueRole);
}

void GridProxyModel::setSearchText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed == m_search)
        return;
    m_search = trimmed;
    invalidateFilter();
}

bool GridProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& /*sourceParent*/) const
{
    if (m_search.isEmpty())
        return true;
    const auto& columns = m_source->columns();
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].isHidden())
            continue;
        if (m_source->cellText(sourceRow, c).contains(m_search, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool GridProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant a = left.data(RawValueRole);
    const QVariant b = right.data(RawValueRole);
    const bool aEmpty = a.isNull() || !a.isValid() || a.toString().isEmpty();
    const bool bEmpty = b.isNull() || !b.isValid() || b.toString().isEmpty();
    if (aEmpty || bEmpty)
        return aEmpty && !bEmpty; // empty values first
    const GridColumn& column = m_source->columns()[left.column()];
    if (column.isNumeric() || column.kind == ColumnKind::CheckBox) {
        const auto x = polish::toDouble(a);
        const auto y = polish::toDouble(b);
        if (x && y)
            return *x < *y;
    }
    const bool aNumber = a.typeId() != QMetaType::QString && polish::toDouble(a).has_value();
    const bool bNumber = b.typeId() != QMetaType::QString && polish::toDouble(b).has_value();
    if (aNumber && bNumber)
        return a.toDouble() < b.toDouble();
    return m_collator.compare(a.toString(), b.toString()) < 0;
}

bool GridProxyModel::isRepeatedGroupValue(int proxyRow, int column) const
{
    if (proxyRow <= 0 || column < 0 || column >= m_source->columns().size()
        || !m_source->columns()[column].grouped)
        return false;
    const QVariant here = index(proxyRow, column).data(RawValueRole);
    const QVariant above = index(proxyRow - 1, column).data(RawValueRole);
    return here == above;
}

QVariant GridProxyModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::DisplayRole && isRepeatedGroupValue(index.row(), index.column()))
        return QString();
    return QSortFilterProxyModel::data(index, role);
}

} // namespace zentrix::gui

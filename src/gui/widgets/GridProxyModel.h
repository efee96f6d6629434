#pragma once

// Order and filter of the rows a DataGrid shows: sorting by the stored values (numbers as
// numbers, texts in Polish alphabetical order), the search text, and the grouped columns whose
// value is shown only on the first row of a run of equal values, in the order shown.

#include "widgets/GridModel.h"

#include <QCollator>
#include <QSortFilterProxyModel>

namespace zentrix::gui {

class GridProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit GridProxyModel(GridModel* source, QObject* parent = nullptr);

    GridModel* gridModel() const { return m_source; }

    // Rows whose shown text contains `text` (letter case ignored) in a visible column.
    void setSearchText(const QString& text);
    const QString& searchText() const { return m_search; }
    // Filter again (the shown columns changed).
    void refilter() { invalidateFilter(); }

    // A grouped cell whose stored value equals the one of the row above shows nothing.
    bool isRepeatedGroupValue(int proxyRow, int column) const;

    QVariant data(const QModelIndex& index, int role) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    GridModel* m_source;
    QString m_search;
    QCollator m_collator;
};

} // namespace zentrix::gui

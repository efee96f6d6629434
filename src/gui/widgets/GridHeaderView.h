#pragma once

// The horizontal header of a DataGrid: multi-level titles (captions split at "|", adjacent
// columns with the same upper parts under one spanning cell), word-wrapped titles, and the sort
// marker of the sorted column. The frozen part of a grid has its own header that takes the
// level heights of the main one, so both parts line up.

#include "widgets/HeaderLayout.h"

#include <QHeaderView>

namespace zentrix::gui {

class GridHeaderView : public QHeaderView {
    Q_OBJECT

public:
    explicit GridHeaderView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    // This header shows a part of `source`'s columns and takes its level heights.
    void setLevelSource(GridHeaderView* source);

    // Logical indexes of the sections shown, in visual order: the positions of the layout.
    QList<int> shownSections() const;
    HeaderLayout currentLayout() const;
    QList<int> levelHeights() const;
    // Where a cell of currentLayout() is drawn, in viewport coordinates.
    QRect cellRect(const HeaderCell& cell) const;

    // Ascending order shows a marker pointing down, descending one pointing up.
    void setSortMarker(int logicalIndex, Qt::SortOrder order);
    void clearSortMarker();
    int sortMarkerSection() const { return m_sortSection; }
    Qt::SortOrder sortMarkerOrder() const { return m_sortOrder; }

    QSize sizeHint() const override;

signals:
    // A click on the column's own title (not on an upper, shared cell).
    void titleClicked(int logicalIndex);
    void levelHeightsChanged();

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private slots:
    void invalidate();
    void announceHeights();
    void onSectionClicked(int logicalIndex);

private:
    void ensureLayout() const;
    QList<int> computeHeights() const;
    int availableTextWidth(const HeaderCell& cell, int spanWidth) const;
    void paintCell(QPainter* painter, const QRect& rect, const HeaderCell& cell, int logicalIndex) const;

    GridHeaderView* m_source = nullptr;
    int m_sortSection = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QPoint m_releasePos;
    bool m_announcePending = false;
    QList<int> m_announced;

    mutable bool m_dirty = true;
    mutable QList<int> m_shown;
    mutable HeaderLayout m_layout;
    mutable QList<int> m_heights;
};

} // namespace zentrix::gui

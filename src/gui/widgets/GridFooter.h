#pragma once

// The footer row of a DataGrid: one cell under each shown column, at the column's place as
// the columns are resized, moved or scrolled; the frozen columns' cells stay at the left.

#include <QWidget>

#include <functional>

namespace zentrix::gui {

class GridTableView;

class GridFooter : public QWidget {
    Q_OBJECT

public:
    struct Cell {
        QString text;
        Qt::Alignment alignment = Qt::AlignLeft;
    };
    using CellFunction = std::function<Cell(int column)>;
    using FrozenFunction = std::function<bool(int column)>;

    GridFooter(GridTableView* view, GridTableView* overlay, QWidget* parent);

    void setCellFunction(CellFunction cell) { m_cell = std::move(cell); }
    void setFrozenFunction(FrozenFunction frozen) { m_isFrozen = std::move(frozen); }
    int preferredHeight() const;

    // Where the footer cell of a column is drawn (empty when it is scrolled out of sight).
    QRect cellRect(int column) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int frozenWidth() const;

    GridTableView* m_view;
    GridTableView* m_overlay;
    CellFunction m_cell;
    FrozenFunction m_isFrozen;
};

} // namespace zentrix::gui

#pragma once

// The table view of a DataGrid. One instance shows the rows; when columns are frozen a second
// one, laid over the left edge of the first, shows the frozen columns (the two share model,
// selection and row positions). The main view also hosts the footer row between the cells and
// the horizontal scroll bar.

#include <QPersistentModelIndex>
#include <QTableView>

#include <functional>
#include <optional>

class QMimeData;

namespace zentrix::gui {

// What a drag of a cell value carries: which grid, which row, which column.
struct CellDragData {
    quintptr grid = 0;
    qint64 rowId = 0;
    QString field;
};
QMimeData* makeCellDragData(const CellDragData& data);
std::optional<CellDragData> readCellDragData(const QMimeData* mime);

class GridTableView : public QTableView {
    Q_OBJECT

public:
    explicit GridTableView(QWidget* parent = nullptr);
    using QTableView::edit;

    // Sets the horizontal header; pressing a title never selects the column or moves the
    // current cell (a title click is for sorting).
    void installHeader(QHeaderView* header);

    // On the main view: the overlay of the frozen columns and how to tell them.
    void setFrozenOverlay(GridTableView* overlay, std::function<bool(int column)> isFrozen,
                          std::function<int()> frozenWidth);
    // On the overlay: the main view, which keyboard navigation and focus belong to.
    void setMainView(GridTableView* main);

    // A widget drawn under the cells, `height` pixels high (0: none).
    void setFooter(QWidget* footer, int height);
    void setEnterMovesToNextColumn(bool on) { m_enterMovesNext = on; }
    void setCellDragEnabled(bool on, quintptr gridToken);

    // Opens an editor on a cell of this view, as a key press or a click would.
    bool startEdit(const QModelIndex& index, EditTrigger trigger, QEvent* event);
    // The next shown column of the current row; after the last, the first of the next row.
    void moveToNextCell();
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void refreshGeometries() { updateGeometries(); }

signals:
    // Enter on a cell, or the Enter that ended an edit in it.
    void enterPressed(const QModelIndex& index);
    // Ctrl+F (the platform's Find keys) in the cells; a shortcut of the window takes precedence.
    void findRequested();
    void cellDropped(qint64 rowId, const QString& sourceField, const QString& targetField);
    void geometriesChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool editsInOverlay(const QModelIndex& index) const;
    // The drag in `event` may be dropped where it is: gives the drag's data.
    std::optional<CellDragData> dropTarget(const QDropEvent* event, QString* targetField) const;
    void startCellDrag(const QModelIndex& source);

    GridTableView* m_overlay = nullptr;
    GridTableView* m_main = nullptr;
    std::function<bool(int)> m_isFrozen;
    std::function<int()> m_frozenWidth;
    QWidget* m_footer = nullptr;
    int m_footerHeight = 0;
    bool m_enterMovesNext = false;
    bool m_dragEnabled = false;
    quintptr m_gridToken = 0;
    QPersistentModelIndex m_dragIndex;
    QPoint m_pressPos;
};

} // namespace zentrix::gui

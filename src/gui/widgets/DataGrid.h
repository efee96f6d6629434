#pragma once

// The one data grid of the program. A grid declares its columns (GridColumn) and, where it has
// cell rules, a CellStyleFunction; it is given rows as plain values (GridRow) and reports what
// the user does with signals. It never writes a value itself: an edit, a toggled check box or
// a dropped cell value is reported, the caller runs the rules (the edit buffer of core) and
// hands back the refreshed row with updateRow().
//
// What it draws: multi-level titles (captions with "|"), frozen leading columns, a footer row
// (sums, fixed texts, values set by the caller), check-box and hidden columns, grouped columns
// whose repeated values show only on the first row of a run, sort markers, and a search panel.
// Numbers follow the Polish locale whatever the machine's (see PolishNumbers.h).

#include "widgets/GridTypes.h"

#include <QSet>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>

class QAction;
class QLineEdit;
class QSettings;

namespace zentrix::gui {

class GridFooter;
class GridHeaderView;
class GridModel;
class GridProxyModel;
class GridTableView;

class DataGrid : public QWidget {
    Q_OBJECT

public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // --- Columns -------------------------------------------------------------------------
    // Replaces the columns (and clears the rows, the sort and the search).
    void setColumns(QList<GridColumn> columns);
    const QList<GridColumn>& columns() const;
    int columnIndex(const QString& field) const; // -1 when unknown
    void setColumnHidden(const QString& field, bool hidden);
    bool isColumnHidden(const QString& field) const;
    void setColumnWidth(const QString& field, int width);
    int columnWidth(const QString& field) const; // also of a hidden column: its width when shown
    // Every field, hidden ones included, in the order the columns stand.
    QStringList columnOrder() const;
    // Puts the named fields first, in that order; the others follow in their present order.
    void setColumnOrder(const QStringList& fields);
    // The first `count` shown columns stay in place when the grid scrolls sideways.
    void setFrozenColumnCount(int count);
    int frozenColumnCount() const { return m_frozenCount; }
    bool isColumnFrozen(const QString& field) const;

    // --- Rows ----------------------------------------------------------------------------
    // The current row stays current when it is among the new rows, else the first row is.
    void setRows(QList<GridRow> rows);
    // Replaces the row with the same id and returns true; appends an unknown one (false).
    bool updateRow(const GridRow& row);
    bool removeRow(qint64 id);
    const QList<GridRow>& rows() const;
    const GridRow* findRow(qint64 id) const;
    // Ids of the rows shown, in the order shown (after sorting and searching).
    QList<qint64> shownRowIds() const;
    std::optional<qint64> currentRowId() const;
    bool setCurrentRowId(qint64 id); // false when the row is not shown
    QString currentField() const;
    bool setCurrentCell(qint64 id, const QString& field);
    // The record navigator: makes the first, previous, next or last shown row current, in the
    // current column. Returns false when there is no such row.
    enum class Move { First, Prior, Next, Last };
    bool moveCurrent(Move move);
    // Whether moveCurrent(move) would reach another row (for enabling the navigator's buttons).
    bool canMove(Move move) const;
    QList<qint64> selectedRowIds() const;

    // --- Cells ---------------------------------------------------------------------------
    void setCellStyleFunction(CellStyleFunction function);
    // Redraw every cell: call when something the cell rule reads (outside the rows) changed.
    void restyle();
    // The text a cell shows (empty for a repeated group value, a blank cell or a row not shown).
    QString cellText(qint64 id, const QString& field) const;
    CellStyle cellStyle(qint64 id, const QString& field) const;
    bool isCellEditable(qint64 id, const QString& field) const;

    // --- Footer --------------------------------------------------------------------------
    // The value of a FooterKind::Custom column, formatted like the column.
    void setFooterValue(const QString& field, const QVariant& value);
    // The footer text of a column; a sum covers the rows shown.
    QString footerText(const QString& field) const;
    bool hasFooter() const;

    // --- Behaviour -----------------------------------------------------------------------
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    void setRowSelection(bool wholeRows);
    void setMultiSelection(bool multi);
    void setAlternatingRowColors(bool on);
    // Enter moves to the next column, and from the last one to the first of the next row.
    void setEnterMovesToNextColumn(bool on);
    // A cell value may be dragged onto another cell of its row (cellDropped).
    void setCellDragEnabled(bool on);

    // --- Sorting -------------------------------------------------------------------------
    // Clicking the title of a sortable column sorts by it, a second click reverses the order.
    void sortByField(const QString& field, Qt::SortOrder order);
    void clearSort();
    QString sortField() const; // empty when the rows stand in the order given
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // --- Search --------------------------------------------------------------------------
    // Ctrl+F in the cells opens the search panel (when allowed; a shortcut of the window takes
    // precedence); its text keeps the rows containing it in a shown column.
    void setSearchAllowed(bool allowed);
    void showSearchPanel();
    void hideSearchPanel();
    bool isSearchPanelVisible() const;
    void setSearchText(const QString& text);
    QString searchText() const;
    void clearSearch();

    // --- Layout --------------------------------------------------------------------------
    // Column order and widths in the section named after objectName(); the section is removed
    // and written afresh. Restoring a missing section or key changes nothing.
    void saveLayout(QSettings& settings) const;
    void restoreLayout(QSettings& settings);

    // --- Parts, for focus, context menus and tests -----------------------------------------
    GridTableView* view() const { return m_view; }
    GridTableView* frozenView() const { return m_frozen; }
    GridHeaderView* header() const { return m_header; }
    GridHeaderView* frozenHeader() const { return m_frozenHeader; }
    GridFooter* footer() const { return m_footer; }
    QLineEdit* searchEdit() const { return m_searchEdit; }
    QWidget* searchPanel() const { return m_searchPanel; }

signals:
    void currentRowChanged(qint64 rowId);
    void currentRowCleared(); // no row is current any more (the grid is empty)
    void rowDoubleClicked(qint64 rowId);
    void cellEdited(qint64 rowId, const QString& field, const QVariant& value);
    void enterPressed(qint64 rowId, const QString& field);
    void cellDropped(qint64 rowId, const QString& sourceField, const QString& targetField);
    void sortChanged(const QString& field, Qt::SortOrder order);
    void contextMenuRequested(qint64 rowId, const QString& field, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSearchPanel();
    void connectViews();
    void applyColumnSetup();
    void syncFrozen();
    void placeOverlay();
    int frozenWidth() const;
    bool isFrozenColumn(int column) const { return m_frozenColumns.contains(column); }
    void onCurrentChanged();
    void onTitleClicked(int column);
    void onSectionResized(int column, int newSize);
    void onRowsChanged();
    void restoreCurrent(std::optional<qint64> id, const QString& field);
    QModelIndex shownIndex(qint64 id, int column) const;
    int firstShownColumn() const;

    GridModel* m_model = nullptr;
    GridProxyModel* m_proxy = nullptr;
    GridTableView* m_view = nullptr;
    GridTableView* m_frozen = nullptr;
    GridHeaderView* m_header = nullptr;
    GridHeaderView* m_frozenHeader = nullptr;
    GridFooter* m_footer = nullptr;
    QWidget* m_searchPanel = nullptr;
    QLineEdit* m_searchEdit = nullptr;

    QList<int> m_widths; // per column, kept while a column is hidden
    QHash<QString, QVariant> m_footerValues;
    int m_frozenCount = 0;
    QSet<int> m_frozenColumns;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_searchAllowed = true;
    bool m_syncing = false;
    bool m_closing = false;
    std::optional<qint64> m_currentId;
};

// The four move buttons of a record navigator, each with the grid move it makes.
struct GridMoveActions {
    QAction* first = nullptr;
    QAction* prior = nullptr;
    QAction* next = nullptr;
    QAction* last = nullptr;
    std::array<std::pair<QAction*, DataGrid::Move>, 4> moves() const
    {
        return {{{first, DataGrid::Move::First},
                 {prior, DataGrid::Move::Prior},
                 {next, DataGrid::Move::Next},
                 {last, DataGrid::Move::Last}}};
    }
};

} // namespace zentrix::gui

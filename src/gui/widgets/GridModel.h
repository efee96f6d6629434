#pragma once

// The table model under a DataGrid: the rows core handed over, shown through the column list
// and the cell rule. It never writes a value: an edit is reported with cellEdited() and the
// caller gives back the refreshed row (updateRow()).

#include "widgets/GridTypes.h"

#include <QAbstractTableModel>

namespace zentrix::gui {

enum GridRole {
    RawValueRole = Qt::UserRole + 1, // the stored value, unformatted
    RowIdRole,                       // GridRow::id
    FieldRole,                       // GridColumn::field
    ColumnKindRole,                  // int(ColumnKind)
    SortableRole,                    // header data: bool
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit GridModel(QObject* parent = nullptr);

    void setColumns(QList<GridColumn> columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    int columnOf(const QString& field) const; // -1 when unknown
    void setColumnHidden(int column, bool hidden);

    void setRows(QList<GridRow> rows);
    const QList<GridRow>& rows() const { return m_rows; }
    // Replaces the row with the same id (true), or appends it (false).
    bool updateRow(const GridRow& row);
    bool removeRowById(qint64 id);
    int rowOf(qint64 id) const; // -1 when absent

    void setCellStyleFunction(CellStyleFunction function);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // The cell rule's result for a cell, with the column's own bold and read-only flag merged in.
    CellStyle cellStyle(int row, int column) const;
    // What the cell shows before grouping: the style's text, or the formatted value.
    QString cellText(int row, int column) const;
    QString formatValue(const GridColumn& column, const QVariant& value) const;
    // Forget cached styles (the cell rule depends on something outside the rows).
    void restyle();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void cellEdited(qint64 rowId, const QString& field, const QVariant& value);

private:
    void reindex();

    QList<GridColumn> m_columns;
    QHash<QString, int> m_columnOf;
    QList<GridRow> m_rows;
    QHash<qint64, int> m_rowOf;
    CellStyleFunction m_style;
    bool m_readOnly = false;

    // The view asks several roles of one cell in a row: remember the last style computed.
    struct StyleCache {
        int row = -1;
        int column = -1;
        CellStyle style;
    };
    mutable StyleCache m_cache;
};

} // namespace zentrix::gui

#pragma once

// What the herd windows share: the herd rows of a farm-year as edit buffers with one row in
// edit state at a time, a herd row as a grid row, and the herd cell rules as grid cell styles.

#include "app/context.h"
#include "herd/herd_row.h"
#include "store/database.h"
#include "widgets/GridTypes.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace zentrix::gui {

// The herd rows of one farm-year, each its own edit buffer. At most one row is in edit state
// (being edited, possibly not modified yet); assigning a field of a row puts it there. The
// windows decide when the row is posted (leaving it, "Zapisz zmiany") or cancelled.
class HerdRowSet {
public:
    explicit HerdRowSet(store::Database& db) : db_(db) {}

    // Reads the rows of the farm-year afresh; any edit state is forgotten.
    void load(const app::FarmYear& farmYear);
    void clear();

    const std::vector<herd::HerdRow>& rows() const { return rows_; }
    herd::HerdRow* find(qint64 id);
    const herd::HerdRow* find(qint64 id) const;

    // The row in edit state, if any.
    std::optional<qint64> editing() const { return editing_; }
    // Puts a row into edit state (another row in edit state must have been settled first).
    void edit(qint64 id);
    // Assigns a field of a row, running its rules, and leaves the row in edit state. Throws the
    // core's errors (the row and the edit state are unchanged then).
    void set(qint64 id, herd::HerdField field, std::optional<double> value);
    // The same from text as typed, parsed and checked by the row.
    void set(qint64 id, herd::HerdField field, const QString& text);
    // Writes the row in edit state and ends the edit state; nothing when no row is in it.
    // Throws the core's errors, leaving the row in edit state.
    std::optional<herd::PostResult> post();
    // Forgets the changes of the row in edit state and ends the edit state.
    void cancel();
    // Ends the edit state without touching the row (it was posted or dropped elsewhere).
    void leave() { editing_.reset(); }

private:
    store::Database& db_;
    std::vector<herd::HerdRow> rows_;
    std::optional<qint64> editing_;
};

namespace herdgrid {

// Names of the values a herd grid row carries besides the stored columns.
inline const QString kGroupName = QStringLiteral("group_animal_name");
inline const QString kTypeName = QStringLiteral("type_animal_name");

// The columns of the herd grid DBGrid_obrot_stada, shown and hidden, with the captions of the
// herd field table. Typed numbers reach cellEdited as text (GridColumn::typedText).
QList<GridColumn> turnoverColumns();

// A herd row as the grids show it: every stored column by its name, and the looked-up values of
// its animal type (group and type names, its coefficients, G_c … So_c, chk_visible_w_og …).
GridRow toGridRow(const herd::HerdRow& row);
QList<GridRow> toGridRows(const std::vector<herd::HerdRow>& rows);

// The field of a herd column, or nothing for a looked-up value.
std::optional<herd::HerdField> fieldOf(const QString& column);

// The herd cell rule of a cell (balance, system and flag rules) as the grid draws it.
CellStyle cellStyle(const herd::HerdRow& row, const QString& column);
CellStyle toCellStyle(const herd::HerdCellStyle& style);

} // namespace herdgrid

} // namespace zentrix::gui

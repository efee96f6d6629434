#pragma once

// The parcels of the farm-year as the grids of the plan tab (DBGrid_pn) and of the register tab
// (DBGrid_rn) show them: their column lists come from the plan core, a parcel record becomes a
// grid row, and one cell rule draws the register's warning font and "brak danych" for a result
// that could not be computed.

#include "plan/parcels.h"
#include "widgets/GridTypes.h"

#include <vector>

namespace zentrix::gui::parcelgrid {

// The grid columns of a core column list.
QList<GridColumn> columns(const std::vector<plan::GridColumn>& list);
// A parcel as a grid row over those columns (numbers as numbers, names as text).
GridRow toRow(const plan::ParcelRecord& record, const std::vector<plan::GridColumn>& list);
// The cell rule: "brak danych" on a light red ground for a result without a value; the register
// grid's warning font when `registerRules`.
CellStyle cellStyle(const plan::ParcelRecord& record, const QString& field,
                    const std::vector<plan::GridColumn>& list, bool registerRules);

// The ground of a value that could not be computed.
inline QColor noDataColor()
{
    return QColor(255, 214, 214);
}

} // namespace zentrix::gui::parcelgrid

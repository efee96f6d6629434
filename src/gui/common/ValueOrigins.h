#pragma once

// Where each value of a coefficient catalogue comes from: the tooltip of the cell names the source
// the loaded coefficient set gave, and a value the adviser changed since is drawn in its own
// colour, bold, with the set's value in the tooltip.

#include "catalogues/coefficient_set.h"
#include "widgets/GridTypes.h"

#include <QColor>
#include <QString>

#include <map>
#include <string>
#include <utility>

namespace zentrix::gui {

class ValueOrigins {
public:
    static QColor changedColor() { return QColor(0, 70, 200); }

    // Reads the origins of one table again (after a load and after every edit).
    void load(store::Database& db, std::string_view table);
    // Adds the tooltip and, for a changed value, the mark to the style of a cell.
    void apply(CellStyle& style, qint64 rowId, const QString& column) const;

private:
    std::map<std::pair<std::int64_t, std::string>, catalogues::ValueOrigin> origins_;
};

} // namespace zentrix::gui

#include "common/ValueOrigins.h"

#include "common/Text.h"

namespace zentrix::gui {

void ValueOrigins::load(store::Database& db, std::string_view table)
{
    origins_ = catalogues::valueOrigins(db, table);
}

void ValueOrigins::apply(CellStyle& style, qint64 rowId, const QString& column) const
{
    const auto it = origins_.find({static_cast<std::int64_t>(rowId), ss(column)});
    if (it == origins_.end())
        return;
    style.toolTip = qs(catalogues::originText(it->second));
    if (it->second.changed) {
        style.bold = true;
        style.textColor = changedColor();
    }
}

} // namespace zentrix::gui

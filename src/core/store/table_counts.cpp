#include "store/table_counts.h"

#include "util/polish_order.h"

#include <algorithm>

namespace zentrix::store {

std::vector<TableCount> tableRowCounts(Database& db)
{
    std::vector<TableCount> out;
    {
        auto st = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
        while (st.step())
            out.push_back({st.getText(0), 0});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const TableCount& a, const TableCount& b) { return util::polishLess(a.name, b.name); });
    for (auto& t : out) {
        // A table name cannot be bound: it is quoted as an identifier (inner quotes doubled).
        std::string quoted = "\"";
        for (char c : t.name)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += '"';
        t.rows = db.scalar<std::int64_t>("SELECT count(*) FROM " + quoted).value_or(0);
    }
    return out;
}

} // namespace zentrix::store

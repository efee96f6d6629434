#include "plan/window_support.h"

namespace zentrix::plan {

std::vector<Choice> dialogChoices(store::Database& db, DialogList list)
{
    const char* sql = nullptr;
    switch (list) {
    case DialogList::Term: sql = "SELECT id, name_term FROM t_term ORDER BY id"; break;
    case DialogList::NaturalGroup: sql = "SELECT id, name FROM t_group_ob_przed ORDER BY id"; break;
    case DialogList::NaturalKind: sql = "SELECT id, name FROM t_natural_fert ORDER BY id"; break;
    case DialogList::NitrogenSource: sql = "SELECT id, name_ist_nitr FROM t_nitr_fert_by_time ORDER BY id"; break;
    case DialogList::SolidOrLiquid: return {{1, "Stały"}, {2, "Płynny"}};
    }
    auto st = db.prepare(sql);
    std::vector<Choice> out;
    while (st.step())
        out.push_back({st.getInt64(0), st.getOptText(1).value_or("")});
    return out;
}

} // namespace zentrix::plan

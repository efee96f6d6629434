#include "herd/herd_view_rules.h"

#include "herd/herd_messages.h"

#include <algorithm>

namespace zentrix::herd {

std::vector<AnimalType> animalTypesByName(store::Database& db)
{
    auto types = loadAnimalTypes(db);
    // Byte order of UTF-8 text is the database's own order of names.
    std::stable_sort(types.begin(), types.end(), [](const AnimalType& a, const AnimalType& b) {
        if (a.name != b.name)
            return a.name < b.name;
        return a.id < b.id;
    });
    return types;
}

bool concentrationSettingsEditable(std::size_t herdRowCount, std::optional<double> currentTypeId)
{
    return herdRowCount > 0 && currentTypeId.value_or(0.0) > 0;
}

ConcentrationValueCell concentrationValueCell(const HerdRow& row, Product product)
{
    const auto content = row.type().perHeadContent(product);
    if (!content)
        return {};
    const bool flag = row.number(productFields(product).flag) != 0;
    if (!flag)
        return {polishNumberText(*content), false};
    const auto effective = row.effectiveContent(product);
    return {effective ? polishNumberText(*effective) : std::string(kMissingValueText), true};
}

} // namespace zentrix::herd

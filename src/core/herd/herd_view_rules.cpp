#include "herd/herd_view_rules.h"

#include "herd/herd_messages.h"

#include <algorithm>

namespace zentrix::herd {

namespace {

std::optional<double> perHeadContentOf(const HerdType& type, Product product)
{
    switch (product) {
    case Product::DeepLitterManure: return type.glObZaw;
    case Product::ShallowLitterManure: return type.plObZaw;
    case Product::ShallowLitterLiquidManure: return type.plObGZaw;
    case Product::Litterless: return type.bzGpoZaw;
    case Product::OpenSystem: return type.soOdZaw;
    }
    return std::nullopt;
}

} // namespace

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
    const auto content = perHeadContentOf(row.type(), product);
    if (!content)
        return {};
    const bool flag = row.number(productFields(product).flag) != 0;
    if (!flag)
        return {polishNumberText(*content), false};
    return {polishNumberText(row.effectiveContent(product)), true};
}

} // namespace zentrix::herd

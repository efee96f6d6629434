/*
 * Computes the herd figures and the herd grid's cell styles as free functions over plain numbers
 * and optionals, with no state kept between calls. The turnover figures chain: throughputStock
 * feeds averageStock, whose result feeds livestockUnits, and the first two pick their formula
 * through isFullYear on the same months. effectiveContent yields the content that production
 * multiplies into nitrogen. The cell and drag functions only read their arguments and return a
 * style, a value or a target field for the caller to apply.
 */
#include "herd/herd_rules.h"

#include "herd/herd_messages.h"

#include "util/rounding.h"

#include <charconv>
#include <cmath>

namespace zentrix::herd {

using util::round2;
using util::round2Nudged;

bool isFullYear(double months)
{
    // Rounds before comparing, so months near 12 still take the full-year formulas: 12.5 rounds
    // half-even to 12 and counts, while 12.6 rounds to 13 and does not.
    return util::roundHalfEven(months) == 12.0;
}

double throughputStock(double months, double start, double end, double outSale, double outReclass, double outDeath)
{
    // Full year, start 10 and end 14: 12.00. Otherwise, with sales 3, reclassification 1, deaths
    // 0, start 10 and end 14: 3 + 1 + 0 + 2 = 6.00.
    if (isFullYear(months))
        return round2((start + end) / 2);
    return round2(outSale + outReclass + outDeath + (end - start) / 2);
}

double averageStock(double months, double start, double end, double throughput)
{
    if (isFullYear(months))
        return round2(start / 2 + end / 2);
    // The months enter unrounded: 6 months with throughput 6 gives 3.00, and 11.4 months (not a
    // full year) gives 11.4 × 6 / 12 = 5.70.
    return round2(months * throughput / 12);
}

double livestockUnits(double averageStock, double coefDJP)
{
    // Unlike the stock figures, this uses the nudged rounding; an average stock of 12 with a
    // factor of 0.8 gives 9.6.
    return round2Nudged(averageStock * coefDJP);
}

double effectiveContent(bool concentrationFlag, double perHeadContent, double warKon)
{
    // Only the flagged case is rounded: content 5.2 with "w" 1.15 gives 5.98, while without the
    // flag 5.2 passes as it is.
    return concentrationFlag ? round2(perHeadContent * warKon) : perHeadContent;
}

Production production(double head, double perHeadProduction, double effectiveContent)
{
    Production p;
    // Each step rounds the value it starts from, so nitrogen uses the rounded quantity and the
    // mean content comes from the two rounded figures. Head 10 with 1.234 per head gives 12.34;
    // with content 2 that is 24.68 kg N, and the mean is 2.00.
    p.quantity = round2Nudged(head * perHeadProduction);
    p.nitrogen = round2Nudged(p.quantity * effectiveContent);
    // The zero check keeps the division from running on a quantity of 0.
    p.meanContent = p.quantity == 0 ? 0.0 : round2Nudged(p.nitrogen / p.quantity);
    return p;
}


bool averageStockUnbalanced(std::optional<double> openSystem, std::optional<double> deepLitter,
                            std::optional<double> shallowLitter, std::optional<double> litterless,
                            std::optional<double> averageStock)
{
    const double split =
        openSystem.value_or(0) + deepLitter.value_or(0) + shallowLitter.value_or(0) + litterless.value_or(0);
    // Empty heads and an empty average stock count as 0, and the two sides are compared through
    // their shortest decimal texts rather than as doubles; with no heads and no stock both are 0
    // and the cell is balanced.
    return shortestDecimalText(split) != shortestDecimalText(averageStock.value_or(0));
}

HerdCellStyle averageStockCellStyle(bool unbalanced)
{
    HerdCellStyle s;
    if (unbalanced) {
        s.bold = true;
        s.textColour = kCellWarningColour;
    }
    return s;
}


HerdCellStyle missingCoefficientCellStyle()
{
    HerdCellStyle s;
    s.readOnly = true;
    s.background = kMissingValueBackground;
    s.text = std::string(kMissingValueText);
    return s;
}

HerdCellStyle systemCellStyle(std::int64_t systemFlag, std::optional<double> head)
{
    HerdCellStyle s;
    if (systemFlag == 0) {
        s.shaded = s.readOnly = s.blank = true;
    } else if (systemFlag == 1 && !head) {
        // The "0,00" is display text only; the head stays empty in the row. Any flag other than 0
        // or 1 keeps the default style.
        s.text = "0,00";
    }
    return s;
}

bool concentrationFlagReadOnly(double warKon, std::int64_t typeAllows)
{
    // "w" 1.2 with the type allowing the product (1) leaves the box editable; with the type's
    // value 0 it is read-only.
    return warKon == 0 || (warKon > 0 && typeAllows == 0);
}

HerdCellStyle flagCellStyle(double warKon, std::int64_t typeAllows)
{
    HerdCellStyle s;
    if (concentrationFlagReadOnly(warKon, typeAllows))
        s.shaded = s.readOnly = true;
    return s;
}

std::optional<double> stockDragValue(std::string_view sourceColumn, int columnIndex, int rowIndex,
                                     std::optional<double> averageStock)
{
    // Index 0 on either axis is not a data cell; an empty average stock starts no drag.
    if (sourceColumn != columnName(HerdField::StanSr) || columnIndex <= 0 || rowIndex <= 0 || !averageStock)
        return std::nullopt;
    return round2(*averageStock);
}

std::optional<HerdField> stockDropTarget(std::string_view targetColumn, int columnIndex, int rowIndex,
                                         const SystemFlags& flags)
{
    if (columnIndex <= 0 || rowIndex <= 0)
        return std::nullopt;
    // The first head column whose name matches decides; its flag must be exactly 1, and a column
    // that is no head column gives nothing.
    for (auto system : kHousingSystems) {
        const HerdField head = headField(system);
        if (targetColumn == columnName(head))
            return flags.of(system) == 1 ? std::optional(head) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace zentrix::herd

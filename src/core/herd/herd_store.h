#pragma once

// Operations on the stored herd rows of a farm-year besides editing one row (herd_row.h): the
// client's current farm-year, deleting a row, the copy of the previous year's herd, and the drop
// of a dragged average stock onto a housing system.

#include "app/context.h"
#include "herd/herd_row.h"
#include "store/database.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zentrix::herd {

// The farm-year a client is worked on: (t_info.id, t_info.id_year). Throws HerdError when there
// is no such client or it has no farming year chosen.
app::FarmYear currentFarmYear(store::Database& db, std::int64_t clientId);

struct HerdChange {
    int rows = 0; // rows deleted or inserted
    // The stored herd changed, so the storage sizing is out of date.
    bool storageSizingOutOfDate = false;
};

// Deletes a herd row of the farm-year; ask kDeleteHerdRowQuestion first. A row of another farm-year is
// not touched. Throws HerdError when the farm-year has no such row.
HerdChange deleteHerdRow(store::Database& db, const app::FarmYear& farmYear, std::int64_t rowId);

enum class CopyOutcome {
    Copied,         // the previous year's rows were inserted (possibly none)
    Refused,        // the farm-year already has herd rows: show kCopyPreviousYearRefusedText
    NoPreviousYear, // the previous farming year is not in the year table: stop without a message
};

struct CopyResult {
    CopyOutcome outcome = CopyOutcome::Copied;
    HerdChange change;
};

// The copy of the herd of the previous farming year, after kCopyPreviousYearQuestion was
// answered Yes. Every herd row of the farm in the previous year becomes a row of this farm-year
// with the same animal type and months, and the old end stock as its start stock; nothing else is
// set (the derived values stay empty until the row is edited). Refused when the farm-year
// already has a herd row.
CopyResult copyFromPreviousYear(store::Database& db, const app::FarmYear& farmYear);

// The herd rows whose figures wait for a coefficient of their animal type.
struct MissingCoefficientsSummary {
    int rows = 0;
    // The animal type of the first such row (in the rows' order): where the catalogue opens.
    std::optional<std::int64_t> firstTypeId;
};
MissingCoefficientsSummary missingCoefficientsSummary(const std::vector<HerdRow>& rows);

struct RecalcResult {
    int rows = 0;         // herd rows of the farm-year recalculated
    int changed = 0;      // rows whose figures changed (and were stored)
    MissingCoefficientsSummary missing; // rows that still wait for a coefficient
    // The stored herd changed, so the storage sizing is out of date.
    bool storageSizingOutOfDate = false;
};

// Runs the rules of every herd row of the farm-year again with the coefficients of the animal
// types as they are stored now (HerdRow::recalculate) and stores the rows that changed, all in
// one savepoint: every row or none. Ask kRecalculateHerdQuestion first in the window.
RecalcResult recalculateHerd(store::Database& db, const app::FarmYear& farmYear);

// A drop of the dragged average stock (stockDragValue) on the cell of column `targetColumn` of
// `row`: when the column is a housing-system head that the row's type allows (stockDropTarget),
// sets it to `value` (running its production rule) and posts the row; otherwise changes nothing
// and returns nothing.
std::optional<PostResult> dropAverageStock(HerdRow& row, std::string_view targetColumn, int columnIndex,
                                           int rowIndex, double value);

} // namespace zentrix::herd

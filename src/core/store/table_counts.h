#pragma once

#include "store/database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentrix::store {

struct TableCount {
    std::string name;
    std::int64_t rows = 0;
};

// Every table of the database with its number of rows, by name in Polish order.
std::vector<TableCount> tableRowCounts(Database& db);

} // namespace zentrix::store

#pragma once

#include "store/database.h"

#include <string>
#include <string_view>

namespace zentrix::store {

// Makes a new database what it is before the first upgrade step: the base schema and the base
// reference rows, in one transaction. The upgrade ladder then brings it to the current version.
void createBaseDatabase(Database& db);

// Inserts the rows of a comma-separated reference file into `table`. The header names the
// columns; each must be a column of the table (checked against the schema). Empty cells are
// NULL; REAL and INTEGER columns get numbers, other columns text. Returns the number of rows.
int loadReferenceRows(Database& db, std::string_view table, std::string_view csv);

} // namespace zentrix::store

#pragma once

#include "store/database.h"

#include <string>
#include <vector>

namespace zentrix::store {

// An index the program keeps on every database it opens.
struct KeptIndex {
    const char* name;
    const char* table;
    std::vector<const char*> columns;
};

// The indexes of the per-farm queries: each farm table by its farm-year key, the application rows
// by their parcel, the contract lines by their contract.
const std::vector<KeptIndex>& keptIndexes();

// Creates the kept indexes that a database lacks (a file of any age: the indexes are not steps of
// the upgrade ladder). A table or column the file does not have is passed over; an index that is
// already there is left alone, so opening an up-to-date file writes nothing. Returns the names of
// the indexes created.
std::vector<std::string> keepSchema(Database& db);

// Mends on a file of any age the misspelt names that earlier versions stored: the pig class
// "Tuczniki, loszki i knurki Hodowlane" and "Obornik z sytemu otwartego" in the natural-fertilizer
// catalogue and the farms' own lists (the farms' other text is left as typed). A table or column the
// file does not have is passed over; a file without such names is not written. Returns the number
// of rows mended.
int correctStoredNames(Database& db);

} // namespace zentrix::store

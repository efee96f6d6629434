#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zentrix::util {

using CsvRow = std::vector<std::string>;

// Reads delimited text with RFC 4180 quoting ("" inside a quoted field is one quote); lines end
// in CRLF or LF; a UTF-8 byte-order mark at the start is skipped; blank lines are skipped.
std::vector<CsvRow> parseCsv(std::string_view text, char separator = ',');

} // namespace zentrix::util

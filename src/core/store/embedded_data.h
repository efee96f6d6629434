#pragma once

#include <string_view>
#include <vector>

namespace zentrix::store {

// A data file compiled into the program: the base schema and the reference rows.
struct EmbeddedFile {
    std::string_view name; // e.g. "reference/base/t_year.csv"
    std::string_view content;
};

const std::vector<EmbeddedFile>& embeddedFiles();

// The content of one embedded file; throws std::out_of_range when there is none by that name.
std::string_view embeddedFile(std::string_view name);

} // namespace zentrix::store

/*
 * Finds a compiled-in data file by exact name, scanning embeddedFiles() in order.
 */
#include "store/embedded_data.h"

#include <stdexcept>
#include <string>

namespace zentrix::store {

std::string_view embeddedFile(std::string_view name)
{
    for (const auto& f : embeddedFiles())
        if (f.name == name)
            return f.content;
    throw std::out_of_range("no embedded file " + std::string(name));
}

} // namespace zentrix::store

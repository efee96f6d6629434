#pragma once

#include <cstdint>

namespace zentrix::app {

// The farm-year every farm operation works on: the client (t_info.id) and the farming year
// (t_year.id). Passed explicitly; nothing reads a hidden current client.
struct FarmYear {
    std::int64_t clientId = 0;
    std::int64_t yearId = 0;
    friend bool operator==(const FarmYear&, const FarmYear&) = default;
};

} // namespace zentrix::app

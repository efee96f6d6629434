#pragma once

#include "util/dates.h"

#include <optional>
#include <string>

namespace zentrix::app {

struct Period {
    util::Date from;
    util::Date to;
};

// The herd-turnover reporting period of farming year `year` for the client's period start
// `pOs` (0 July, 1 March); nothing for any other value.
std::optional<Period> reportingPeriod(int year, int pOs);

// "Okres raportowania dla obrotu stada od … do …"; both dates empty when there is no period.
std::string reportingPeriodLabel(int year, int pOs);

} // namespace zentrix::app

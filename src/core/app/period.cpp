#include "app/period.h"

namespace zentrix::app {

std::optional<Period> reportingPeriod(int year, int pOs)
{
    if (pOs == 0)
        return Period{{year - 2, 7, 1}, {year - 1, 6, 30}};
    if (pOs == 1)
        return Period{{year - 2, 3, 1}, {year - 1, 2, util::isLeapYear(year - 1) ? 29 : 28}};
    return std::nullopt;
}

std::string reportingPeriodLabel(int year, int pOs)
{
    const auto p = reportingPeriod(year, pOs);
    std::string from = p ? util::formatIsoDate(p->from) : std::string();
    std::string to = p ? util::formatIsoDate(p->to) : std::string();
    return "Okres raportowania dla obrotu stada od " + from + " do " + to;
}

} // namespace zentrix::app

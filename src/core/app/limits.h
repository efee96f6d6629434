#pragma once

// The limits the figures are judged by, each in one place: the regulation's 170 kg N per hectare
// from natural fertilizers, the 100 % coverage of the nitrogen requirement, and the band of a
// fertilizer's balance shown as used up as planned (95 to 105 % inclusive).

namespace zentrix::app {

inline constexpr double kNaturalNitrogenLimitKgPerHa = 170.0;
inline constexpr double kCoverageLimitPercent = 100.0;
inline constexpr double kBalanceGoodFromPercent = 95.0;
inline constexpr double kBalanceGoodToPercent = 105.0;

inline bool aboveNaturalNitrogenLimit(double kgPerHa)
{
    return kgPerHa > kNaturalNitrogenLimitKgPerHa;
}

inline bool aboveCoverageLimit(double percent)
{
    return percent > kCoverageLimitPercent;
}

inline bool balanceInGoodBand(double percent)
{
    return percent >= kBalanceGoodFromPercent && percent <= kBalanceGoodToPercent;
}

} // namespace zentrix::app

namespace zentrix::app {

// What no farm can have: a typed or imported value beyond these is refused with its range, in
// the window and on the command line alike. They are bounds of sense, not of agronomy: a parcel
// of more than 10 000 ha, a yield above 250 t/ha (green mass of the heaviest crops stays under
// 100), a dose of a natural fertilizer above 1 000 t/ha or of a mineral one above 10 000 kg/ha.
inline constexpr double kMaxParcelAreaHa = 10000.0;
inline constexpr double kMaxYieldTPerHa = 250.0;
inline constexpr double kMaxNaturalDoseTPerHa = 1000.0;
inline constexpr double kMaxMineralDoseKgPerHa = 10000.0;
// A content in per cent (kg per 100 kg).
inline constexpr double kMaxPercent = 100.0;
// Contract dates: from 1990 to five years after today.
inline constexpr int kEarliestContractYear = 1990;
inline constexpr int kContractYearsAhead = 5;

} // namespace zentrix::app

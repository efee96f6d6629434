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

// The plausible yield of a crop, asked about ("Czy na pewno?") before a parcel is saved with more.
// The crop list's own largest yield (t_culture.max_plon) comes first; the shipped list has none,
// no readable source gives them, so until it does these bounds of sense stand in, by the crop's
// group. They are this program's own judgement, set well above the best yields of each kind of
// crop reported in Poland so that only a slip of the keyboard (70 for 7,0) is asked about:
// grain, seed, oil and fibre crops 20 t/ha (a record wheat harvest stays under 18, grain maize
// in Poland under 15); root crops, fodder crops, green mass and grassland 150 t/ha (sugar beet
// stays under 120). A crop of no known group is judged by the larger bound. Nothing is refused
// below kMaxYieldTPerHa: the adviser may confirm.
inline constexpr double kPlausibleSeedYieldTPerHa = 20.0;
inline constexpr double kPlausibleBulkYieldTPerHa = 150.0;

// The bound of sense of a crop group (t_group_culture.id): 1 Zboża, 2 Bobowate, 3 Oleiste,
// 6 Przemysłowe are grain and seed crops; 4 Okopowe, 5 Pastewne, 7 Użytki zielone and any other
// are bulk crops.
inline double plausibleYieldOfCropGroup(long long groupId)
{
    switch (groupId) {
    case 1:
    case 2:
    case 3:
    case 6:
        return kPlausibleSeedYieldTPerHa;
    default:
        return kPlausibleBulkYieldTPerHa;
    }
}

} // namespace zentrix::app

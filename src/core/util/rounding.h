#pragma once

namespace zentrix::util {

// Two decimals, halves away from zero, decided on the value exactly as the double holds it:
// 2.675 is stored as 2.67499999… and gives 2.67; 0.125 is exact and gives 0.13.
double round2(double value);

// The nudged rounding: add 0.001, then round2 (3 × 1.115 → 3.35, 13.735 → 13.74).
double round2Nudged(double value);

// `digits` decimals (0 to 6), halves away from zero, decided on the value exactly as the double
// holds it (the same rule as round2).
double roundDigits(double value, int digits);

// Whole numbers, halves to even (11.5 → 12, 12.5 → 12).
double roundHalfEven(double value);

} // namespace zentrix::util

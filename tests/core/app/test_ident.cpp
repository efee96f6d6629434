#include "app/ident.h"
#include "app/period.h"

#include <gtest/gtest.h>

using namespace zentrix::app;

TEST(FarmNumber, CheckDigitLengthAndPrefix)
{
    struct Case { const char* text; int result; };
    const Case cases[] = {
        {"123456781", 0},   // E 20, O 16, n 4: 736 mod 7 = 1
        {"123456789", 1},
        {"000000001", 0},   // n 8: 8 mod 7 = 1
        {"000000000", 1},
        {"1234 5678", 2},   // spaces removed: eight digits
        {"12345678", 2},
        {"1234567810", 2},
        {"PL123456781", 0},
        {"pl123456781", 0}, // the prefix is compared in capitals
        {"PL1234567", 2},
        {"DE1234567", 0},   // another country's prefix is not checked
        {"de", 2},          // too short for the prefix rule
        {" 1 2 3 4 5 6 7 8 1 ", 0},
        {"1234567X1", 1},   // not a digit where a digit must be
        {"12345678X", 1},
        {"", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(correctNumIdent(c.text), c.result) << '"' << c.text << '"';
}

TEST(ReportingPeriod, JulyAndMarchStartsWithLeapYears)
{
    struct Case { int year; int pOs; const char* label; };
    const Case cases[] = {
        {2025, 1, "Okres raportowania dla obrotu stada od 2023-03-01 do 2024-02-29"},
        {2025, 0, "Okres raportowania dla obrotu stada od 2023-07-01 do 2024-06-30"},
        {2026, 1, "Okres raportowania dla obrotu stada od 2024-03-01 do 2025-02-28"},
        {2101, 1, "Okres raportowania dla obrotu stada od 2099-03-01 do 2100-02-28"},
        {2025, 2, "Okres raportowania dla obrotu stada od  do "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reportingPeriodLabel(c.year, c.pOs), c.label) << c.year << ' ' << c.pOs;
}

#include "util/csv.h"
#include "util/dates.h"

#include <gtest/gtest.h>

using namespace zentrix::util;

TEST(Dates, SeasonOfTheHalfYear)
{
    struct Case { Date d; int season; };
    const Case cases[] = {
        {{2024, 7, 1}, 1}, {{2024, 12, 31}, 1}, {{2025, 1, 1}, 2}, {{2025, 6, 30}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(seasonCalc(c.d), c.season) << formatDate(c.d);
}

TEST(Dates, ParseAndFormatTheProgramsDateText)
{
    EXPECT_EQ(parseDate("01.03.2024"), (Date{2024, 3, 1}));
    EXPECT_EQ(parseDate("1.3.2024"), (Date{2024, 3, 1}));
    EXPECT_EQ(parseDate("29.02.2024"), (Date{2024, 2, 29}));
    for (const char* bad : {"29.02.2023", "32.01.2024", "01.13.2024", "2024-03-01", "01.03.24",
                            "", "a.b.cccc", "01.03.2024x", "00.01.2024"})
        EXPECT_FALSE(parseDate(bad).has_value()) << bad;
    EXPECT_EQ(formatDate({2024, 3, 1}), "01.03.2024");
    EXPECT_EQ(formatIsoDate({2024, 2, 29}), "2024-02-29");
}

TEST(Dates, LeapYears)
{
    EXPECT_TRUE(isLeapYear(2024));
    EXPECT_FALSE(isLeapYear(2023));
    EXPECT_FALSE(isLeapYear(2100));
    EXPECT_TRUE(isLeapYear(2000));
}

TEST(Csv, QuotingLineEndsAndByteOrderMark)
{
    const auto rows = parseCsv("\xEF\xBB\xBFid,name,v\r\n1,\"pH 4,1-4,5\",2.5\r\n2,\"say \"\"hi\"\"\",\n\n3,\"two\nlines\",x");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (CsvRow{"id", "name", "v"}));
    EXPECT_EQ(rows[1], (CsvRow{"1", "pH 4,1-4,5", "2.5"}));
    EXPECT_EQ(rows[2], (CsvRow{"2", "say \"hi\"", ""}));
    EXPECT_EQ(rows[3], (CsvRow{"3", "two\nlines", "x"}));
    EXPECT_EQ(parseCsv("a;b;;c", ';').front(), (CsvRow{"a", "b", "", "c"}));
}

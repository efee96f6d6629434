#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zentrix::util {

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const Date&, const Date&) = default;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);
bool isValid(const Date& d);

// The program's date text "dd.mm.yyyy" (one-digit day and month accepted when reading).
std::optional<Date> parseDate(std::string_view text);
// A date in a file the imports read: "yyyy-mm-dd" (the registers' form), "dd-mm-yyyy" or the
// program's "dd.mm.yyyy"; blanks around ignored.
std::optional<Date> parseFileDate(std::string_view text);
std::string formatDate(const Date& d);
// "YYYY-MM-DD", the form of the herd reporting period label.
std::string formatIsoDate(const Date& d);
// "hh:mm:ss".
std::string formatTime(int hour, int minute, int second);

// 1 for July to December (the autumn half-year), 2 for January to June.
int seasonCalc(const Date& d);

// Today and now in local time.
Date today();
std::string nowText(); // "dd.mm.yyyy hh:mm:ss"

} // namespace zentrix::util

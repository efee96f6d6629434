/*
 * Date arithmetic and the text forms of dates: the readers return nullopt for any text that is not
 * an existing calendar date in years 1 to 9999, the writers format with snprintf, and today() and
 * nowText() read the local clock.
 */
#include "util/dates.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace zentrix::util {

bool isLeapYear(int year)
{
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 0 for a month outside 1..12, so isValid rejects every day of it.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

bool isValid(const Date& d)
{
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= daysInMonth(d.year, d.month);
}

namespace {
bool parseNumber(std::string_view text, int& out)
{
    if (text.empty())
        return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be one number: "3x" and "" fail; from_chars takes a leading minus,
    // leaving the rejection of "-1" to isValid.
    return ec == std::errc() && p == text.data() + text.size();
}
} // namespace

std::optional<Date> parseDate(std::string_view text)
{
    const auto a = text.find('.');
    if (a == std::string_view::npos)
        return std::nullopt;
    const auto b = text.find('.', a + 1);
    if (b == std::string_view::npos)
        return std::nullopt;
    Date d;
    const auto dayText = text.substr(0, a);
    const auto monthText = text.substr(a + 1, b - a - 1);
    const auto yearText = text.substr(b + 1);
    // Width limits: "5.3.2022" passes, "05.03.22" and "005.03.2022" fail.
    if (dayText.size() > 2 || monthText.size() > 2 || yearText.size() != 4)
        return std::nullopt;
    if (!parseNumber(dayText, d.day) || !parseNumber(monthText, d.month) ||
        !parseNumber(yearText, d.year))
        return std::nullopt;
    if (!isValid(d))
        return std::nullopt;
    return d;
}

std::optional<Date> parseFileDate(std::string_view text)
{
    const auto b = text.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return std::nullopt;
    text = text.substr(b, text.find_last_not_of(" \t") - b + 1);
    // The ISO form is chosen by dash positions: "2022-03-15" is read here, while "15-03-2022" has
    // a digit at index 4 and goes on below.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        Date d;
        if (parseNumber(text.substr(0, 4), d.year) && parseNumber(text.substr(5, 2), d.month) &&
            parseNumber(text.substr(8, 2), d.day) && isValid(d))
            return d;
        return std::nullopt;
    }
    // Day, month and year with dashes (15-03-2022) as with points.
    if (text.find('-') != std::string_view::npos && text.find('.') == std::string_view::npos) {
        std::string dotted(text);
        std::replace(dotted.begin(), dotted.end(), '-', '.');
        return parseDate(dotted);
    }
    return parseDate(text);
}

std::string formatDate(const Date& d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day, d.month, d.year);
    return buf;
}

std::string formatIsoDate(const Date& d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::string formatTime(int hour, int minute, int second)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
    return buf;
}

int seasonCalc(const Date& d)
{
    return d.month >= 7 ? 1 : 2;
}

namespace {
std::tm localNow()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's tm, so calls do not share std::localtime's static result.
    localtime_r(&t, &tm);
    return tm;
}
} // namespace

Date today()
{
    const std::tm tm = localNow();
    // tm_year counts from 1900 and tm_mon from 0.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string nowText()
{
    const std::tm tm = localNow();
    return formatDate({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}) + " " +
           formatTime(tm.tm_hour, tm.tm_min, tm.tm_sec);
}

} // namespace zentrix::util

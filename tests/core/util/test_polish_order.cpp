#include "util/polish_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using zentrix::util::polishLess;

TEST(PolishOrder, PairsInPolishOrder)
{
    // Each pair: the first text comes strictly before the second.
    struct Case { const char* before; const char* after; };
    const Case cases[] = {
        {"a", "ą"},                     // every letter with a diacritic follows its base letter...
        {"ą", "b"},                     // ...and precedes the next one
        {"c", "ć"}, {"ć", "d"},
        {"e", "ę"}, {"ę", "f"},
        {"l", "ł"}, {"ł", "m"},
        {"n", "ń"}, {"ń", "o"},
        {"o", "ó"}, {"ó", "p"},
        {"s", "ś"}, {"ś", "t"},
        {"z", "ź"}, {"ź", "ż"},
        {"MAŁOPOLSKIE", "MAZOWIECKIE"}, // Ł comes after L, long before Z
        {"LUBUSKIE", "ŁÓDZKIE"},        // not at the end as by character code
        {"ŁÓDZKIE", "MAZOWIECKIE"},
        {"POMORSKIE", "ŚLĄSKIE"},
        {"ŚLĄSKIE", "ŚWIĘTOKRZYSKIE"},
        {"ŚWIĘTOKRZYSKIE", "WARMIŃSKO-MAZURSKIE"},
        {"Żabno", "Żywiec"},
        {"zakopane", "Zamość"},         // case does not decide before the letters do
        {"Zamość", "zawoja"},
        {"ab", "abc"},                  // a prefix first
        {"", "a"},
        {"Nowy Sącz", "Nowy Targ"},
        {"Nowy Targ", "Nowydwór"},      // a space before any letter
        {"Gmina 10", "Gmina 2"},        // digits one by one, as the window's collator does
        {"1 Maja", "Aleja"},            // digits before letters
        {"abc", "Abc"},                 // equal but for case: lower case first
        {"Abc", "ABC"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(polishLess(c.before, c.after)) << c.before << " < " << c.after;
        EXPECT_FALSE(polishLess(c.after, c.before)) << c.after << " !< " << c.before;
    }
}

TEST(PolishOrder, IsAStrictOrder)
{
    for (const char* text : {"", "a", "Łódź", "ŁÓDŹ", "x y"})
        EXPECT_FALSE(polishLess(text, text)) << text;
    // A malformed byte neither crashes nor makes two different texts equivalent.
    const std::string broken = "a\xC5";
    EXPECT_TRUE(polishLess(broken, "a\xC5\x82") != polishLess("a\xC5\x82", broken));
}

TEST(PolishOrder, SortsTheVoivodeships)
{
    std::vector<std::string> names = {
        "ŚLĄSKIE", "ŁÓDZKIE", "MAZOWIECKIE", "MAŁOPOLSKIE", "DOLNOŚLĄSKIE", "ŚWIĘTOKRZYSKIE",
        "KUJAWSKO-POMORSKIE", "LUBELSKIE", "LUBUSKIE", "OPOLSKIE", "PODKARPACKIE", "PODLASKIE",
        "POMORSKIE", "WARMIŃSKO-MAZURSKIE", "WIELKOPOLSKIE", "ZACHODNIOPOMORSKIE"};
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return polishLess(a, b);
    });
    const std::vector<std::string> expected = {
        "DOLNOŚLĄSKIE", "KUJAWSKO-POMORSKIE", "LUBELSKIE", "LUBUSKIE", "ŁÓDZKIE", "MAŁOPOLSKIE",
        "MAZOWIECKIE", "OPOLSKIE", "PODKARPACKIE", "PODLASKIE", "POMORSKIE", "ŚLĄSKIE",
        "ŚWIĘTOKRZYSKIE", "WARMIŃSKO-MAZURSKIE", "WIELKOPOLSKIE", "ZACHODNIOPOMORSKIE"};
    EXPECT_EQ(names, expected);
}

/*
 * Checks rtl::strToInt against a table of texts, where an empty optional means that the text is
 * refused as a whole and not read up to the first bad character.
 */
#include "rtl/strtoint.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

TEST(StrToInt, ReadsTheSpinEditValueRules) {
    struct Case {
        std::string_view text;
        std::optional<int> value;
    };
    // Blanks may lead but not trail, and a sign comes before the hex prefix. The range applies to
    // the signed result: $80000000 is 2147483648, one too many for int, while -$80000000 just
    // fits. That lowest value is spelled -2147483647 - 1 because 2147483648 does not fit an int
    // literal.
    const Case cases[] = {
        {"0", 0},
        {"8", 8},
        {"100", 100},
        {"007", 7},
        {"   12", 12},
        {"+12", 12},
        {"-7", -7},
        {"  -7", -7},
        {"$1F", 31},
        {"$ff", 255},
        {"x10", 16},
        {"X10", 16},
        {"0x1a", 26},
        {"0X1A", 26},
        {"-$10", -16},
        {"+0x10", 16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"$7FFFFFFF", 2147483647},
        {"-$80000000", -2147483647 - 1},
        {"0000000000012", 12},
        // Anything else does not read as a number.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"$", std::nullopt},
        {"x", std::nullopt},
        {"0x", std::nullopt},
        {"-0x", std::nullopt},
        {"12 ", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"ff", std::nullopt},
        {"$1G", std::nullopt},
        {"0x-1", std::nullopt},
        {"$-1", std::nullopt},
        {"- 5", std::nullopt},
        {"--5", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$80000000", std::nullopt},
        {"$FFFFFFFF", std::nullopt},
        {"12345678901", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtl::strToInt(c.text), c.value) << '"' << c.text << '"';
}

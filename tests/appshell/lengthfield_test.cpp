/*
 * Checks the length field's rules as functions of its text alone: the number it stands for, the
 * correction on leaving it, the steps up and down, and the characters it accepts.
 */
#include "app/common/lengthfield.h"

#include "app/common/layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

using layout::lengthRange;

TEST(LengthField, ValueFocusLossAndSteps) {
    struct Case {
        std::u16string_view text;
        int value;                    // what the Generate command reads
        std::optional<int> onLeaving; // what the field then shows, if it changes
        int up, down;
    };
    // Reading does not limit the number, but stepping does, after the step: "500" reads as 500,
    // and one down is 499, brought to 100. Text that is no number counts as 2, so up gives 3 and
    // down stays at 2, and leaving the field does not rewrite it.
    const Case cases[] = {
        {u"8", 8, std::nullopt, 9, 7},
        {u"500", 500, 100, 100, 100},
        {u"1", 1, 2, 2, 2},
        {u"-7", -7, 2, 2, 2},
        {u"100", 100, std::nullopt, 100, 99},
        {u"2", 2, std::nullopt, 3, 2},
        {u"  +12", 12, std::nullopt, 13, 11},
        {u"0x10", 16, std::nullopt, 17, 15},
        {u"$1F", 31, std::nullopt, 32, 30},
        {u"", 2, std::nullopt, 3, 2},
        {u"word", 2, std::nullopt, 3, 2},
        {u"12 ", 2, std::nullopt, 3, 2},
        {u"12345678901", 2, std::nullopt, 3, 2}, // outside 32 bits: no number
        {u"2147483647", 2147483647, 100, 100, 100},
        {u"\uFF11\uFF12", 2, std::nullopt, 3, 2}, // full-width digits are no number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(appshell::fieldValue(c.text, lengthRange), c.value);
        EXPECT_EQ(appshell::fieldValueOnFocusLoss(c.text, lengthRange), c.onLeaving);
        EXPECT_EQ(appshell::fieldStep(c.text, +1, lengthRange), c.up);
        EXPECT_EQ(appshell::fieldStep(c.text, -1, lengthRange), c.down);
    }
}

TEST(LengthField, EqualBoundsSetNoLimit) {
    EXPECT_EQ(appshell::fieldValueOnFocusLoss(u"500", {0, 0}), std::nullopt);
    // No upper bound catches this step, so it has to stop at the largest int instead of
    // overflowing.
    EXPECT_EQ(appshell::fieldStep(u"2147483647", +1, {0, 0}), 2147483647);
    EXPECT_EQ(appshell::fieldValue(u"x", {0, 0}), 0);
}

TEST(LengthField, TypedCharacters) {
    for (const char16_t c : std::u16string_view(u"0123456789+-\b\x01\x03\x16\x18\x1A\x7F"))
        EXPECT_TRUE(appshell::fieldAcceptsTyped(c, u".")) << int(c);
    // "$" and "x" cannot be typed, though "$1F" and "0x10" count as numbers once they are in the
    // field.
    for (const char16_t c : std::u16string_view(u"\r\n aZ$x,;\u00B2\u0661\uFF11"))
        EXPECT_FALSE(appshell::fieldAcceptsTyped(c, u".")) << int(c);
    EXPECT_TRUE(appshell::fieldAcceptsTyped(u',', u","));
    EXPECT_FALSE(appshell::fieldAcceptsTyped(u'.', u","));
}

/*
 * Runs the Generate command against a window made of callbacks instead of controls. FakeWindow
 * hands out its flag and length text, takes back the corrected length, the password and the
 * message, and logs the callbacks by name, so that the tests can check the order as well as the
 * results. The fixture fills the character table before a test starts. The passwords are random,
 * so the tests compare sizes, alphabets and the message's copy of the field, not fixed texts.
 */
#include "app/common/generate.h"

#include "generator/chartable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A window that records what the command asks of it, in order.
struct FakeWindow {
    bool special = false;
    std::u16string lengthText = u"8";
    std::string field;
    std::vector<std::string> calls;
    std::vector<std::string> messages;

    // The callbacks capture this, so the window must stay alive and in place while the returned
    // steps are in use.
    appshell::GenerateSteps steps() {
        return {
            .includeSpecial =
                [this] {
                    calls.push_back("flag");
                    return special;
                },
            .lengthText =
                [this] {
                    calls.push_back("length");
                    return lengthText;
                },
            .showLength =
                [this](int length) {
                    calls.push_back("show length");
                    const std::string digits = std::to_string(length);
                    // Digits and a minus sign are ASCII, so widening them one by one to UTF-16
                    // keeps the number.
                    lengthText.assign(digits.begin(), digits.end());
                },
            .showPassword =
                [this](const std::string& password) {
                    calls.push_back("field");
                    field = password;
                },
            .showMessage =
                [this](const std::string& text) {
                    calls.push_back("message");
                    EXPECT_FALSE(field.empty()) << "the field is set before the box";
                    messages.push_back(text);
                },
        };
    }
};

class Generate : public ::testing::Test {
protected:
    void SetUp() override { tarnwick::fillCharTable(); }
};

} // namespace

TEST_F(Generate, ReadsFlagThenLengthSetsFieldThenShowsTheBox) {
    FakeWindow window;
    window.lengthText = u"12";
    appshell::generate(window.steps());
    EXPECT_EQ(window.calls, (std::vector<std::string>{"flag", "length", "field", "message"}));
    ASSERT_EQ(window.field.size(), 12u);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0], "PW generated: " + window.field);
}

TEST_F(Generate, TheFlagChoosesTheAlphabet) {
    FakeWindow window;
    // The longest length allowed: 20 rounds of 100 give 2,000 characters for each alphabet.
    window.lengthText = u"100";
    std::string plain, special;
    for (int i = 0; i < 20; ++i) {
        window.special = false;
        appshell::generate(window.steps());
        plain += window.field;
        window.special = true;
        appshell::generate(window.steps());
        special += window.field;
    }
    // The table holds the letters and digits first and the specials after them, so cutting it at
    // alphanumericCount gives the two sets.
    const std::string table(tarnwick::regst_char.begin(), tarnwick::regst_char.end());
    EXPECT_EQ(plain.find_first_not_of(table.substr(0, tarnwick::alphanumericCount)),
              std::string::npos);
    // 2,000 draws from 80 characters without any of the 18 specials: p < 1e-200.
    EXPECT_NE(special.find_first_of(table.substr(tarnwick::alphanumericCount)), std::string::npos);
}

// However the button was pressed (a screen reader's press moves no focus), the command draws
// a length from 2 to 100, and the field shows the corrected number.
TEST_F(Generate, UsesTheLengthBroughtIntoRange) {
    struct Case {
        std::u16string typed;
        std::size_t drawn;
        // The field's text after the command: it changes when the typed text is a number outside 2
        // to 100.
        std::u16string shown;
    };
    const Case cases[] = {
        {u"500", 100, u"100"},
        {u"2147483647", 100, u"100"},
        {u"1", 2, u"2"},
        {u"-7", 2, u"2"},
        {u"word", 2, u"word"},               // not a number: counts as 2, left as typed
        {u"99999999999", 2, u"99999999999"}, // outside 32 bits: not a number either
        {u"0x10", 16, u"0x10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        FakeWindow window;
        window.lengthText = c.typed;
        appshell::generate(window.steps());
        EXPECT_EQ(window.field.size(), c.drawn);
        EXPECT_EQ(window.lengthText, c.shown);
        // The other rows need no such check: a "show length" call for "0x10" would turn the text
        // into "16" and fail the comparison above.
        if (c.shown != c.typed) { // corrected before the draw, as a focus change would
            EXPECT_EQ(window.calls, (std::vector<std::string>{"flag", "length", "show length",
                                                              "field", "message"}));
        }
    }
}

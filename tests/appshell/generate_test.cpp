#include "app/common/generate.h"

#include "generator/chartable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A window that records what the command asks of it, in order.
struct FakeWindow {
    bool special = false;
    int length = 8;
    std::string field;
    std::vector<std::string> calls;
    std::vector<std::string> messages;

    appshell::GenerateSteps steps() {
        return {
            .includeSpecial =
                [this] {
                    calls.push_back("flag");
                    return special;
                },
            .length =
                [this] {
                    calls.push_back("length");
                    return length;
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
    window.length = 12;
    appshell::generate(window.steps());
    EXPECT_EQ(window.calls, (std::vector<std::string>{"flag", "length", "field", "message"}));
    ASSERT_EQ(window.field.size(), 12u);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0], "PW generated: " + window.field);
}

TEST_F(Generate, TheFlagChoosesTheAlphabet) {
    FakeWindow window;
    window.length = 100;
    std::string plain, special;
    for (int i = 0; i < 20; ++i) {
        window.special = false;
        appshell::generate(window.steps());
        plain += window.field;
        window.special = true;
        appshell::generate(window.steps());
        special += window.field;
    }
    const std::string table(tarnwick::regst_char.begin(), tarnwick::regst_char.end());
    EXPECT_EQ(plain.find_first_not_of(table.substr(0, tarnwick::alphanumericCount)),
              std::string::npos);
    // 2,000 draws from 80 characters without any of the 18 specials: p < 1e-200.
    EXPECT_NE(special.find_first_of(table.substr(tarnwick::alphanumericCount)), std::string::npos);
}

#include "rtl/ioerror.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

TEST(IoError, MessageDependsOnTheCodeAlone) {
    // These codes have messages of their own, different from each other and from the
    // general message, which names the code.
    const int ownMessage[] = {2, 3, 4, 5, 100, 101, 106};
    std::set<std::string> seen;
    for (const int code : ownMessage) {
        const std::string message = rtl::ioErrorMessage(code);
        EXPECT_FALSE(message.empty()) << code;
        EXPECT_TRUE(seen.insert(message).second) << code << ": " << message;
    }
    for (const int code : {0, 1, 6, 32, 99, 103, 105, 112, 1117, 65535}) {
        const std::string message = rtl::ioErrorMessage(code);
        EXPECT_NE(message.find(std::to_string(code)), std::string::npos) << message;
        EXPECT_EQ(seen.count(message), 0u) << code;
    }

    const rtl::EInOutError error(112);
    EXPECT_EQ(error.ErrorCode, 112);
    EXPECT_EQ(std::string(error.what()), rtl::ioErrorMessage(112));
}

namespace {

// The first column of the README's table of error boxes: the texts users are told about.
std::vector<std::string> documentedMessages() {
    std::ifstream readme(TARNWICK_README);
    std::vector<std::string> rows;
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("#"))
            inTable = line == "### What the error boxes mean";
        else if (inTable && line.starts_with("| ") && !line.starts_with("| Message"))
            rows.push_back(line.substr(2, line.find(" |", 2) - 2));
    }
    return rows;
}

} // namespace

TEST(IoError, UserVisibleTextsAreTheDocumentedOnes) {
    // The README's rows in order, by the codes whose texts they are. A row's texts are
    // separated by " / "; "*N*" stands for any code without a text of its own.
    const std::vector<std::vector<int>> rowCodes = {
        {2}, {3}, {4}, {5}, {21}, {32}, {101, 112}, {1117}, {7, 1392, 65535}};
    const std::vector<std::string> rows = documentedMessages();
    ASSERT_EQ(rows.size(), rowCodes.size()) << "README: " << TARNWICK_README;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::vector<std::string> texts;
        for (std::size_t from = 0, to = 0; to != std::string::npos; from = to + 3) {
            to = rows[i].find(" / ", from);
            texts.push_back(rows[i].substr(from, to - from));
        }
        for (std::size_t j = 0; j < rowCodes[i].size(); ++j) {
            const int code = rowCodes[i][j];
            std::string wanted = texts[std::min(j, texts.size() - 1)];
            if (const auto n = wanted.find("*N*"); n != std::string::npos)
                wanted.replace(n, 3, std::to_string(code));
            EXPECT_EQ(rtl::ioErrorMessage(code), wanted) << "code " << code;
        }
    }
}

TEST(IoError, FailsWithSeesAFileLeftOpen) {
    // The check every failing step of the file layer goes through must see a leak, also on
    // Windows, where it counts the process's handles.
    const testsupport::TempDir dir;
    testsupport::writeBytes(dir.path() / "kept", "x");
    std::ifstream leaked;
    const ::testing::AssertionResult result = testsupport::failsWith(rtl::ioAccessDenied, [&] {
        leaked.open(dir.path() / "kept");
        throw rtl::EInOutError(rtl::ioAccessDenied);
    });
    ASSERT_TRUE(leaked.is_open());
    leaked.close();
    EXPECT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find("open files"), std::string::npos)
        << result.message();
    EXPECT_TRUE(testsupport::failsWith(rtl::ioAccessDenied, [&] {
        leaked.open(dir.path() / "kept");
        leaked.close();
        throw rtl::EInOutError(rtl::ioAccessDenied);
    }));
}

#include "rtl/ioerror.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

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

/*
 * Checks how runProgram turns the outcome of the function it runs into an exit code: the
 * function's own return value, or 1 after one call of the report callback when something was
 * thrown.
 */
#include "app/common/command.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What the error box would have shown.
struct Reports {
    std::vector<std::string> shown;
    // The returned lambda keeps a pointer to this object, so the object must outlive the
    // runProgram call.
    auto report() {
        return [this](const std::exception& e) { shown.emplace_back(e.what()); };
    }
};

} // namespace

TEST(RunProgram, EndsWithTheLoopsCodeOrReportsAFailedStartUpAndEndsWithOne) {
    Reports ok;
    EXPECT_EQ(appshell::runProgram([] { return 0; }, ok.report()), 0);
    EXPECT_TRUE(ok.shown.empty());

    // The thrown 42 carries no text and is no std::exception, so the report must receive a
    // substitute with the fixed message.
    const struct {
        const char* what;
        void (*fail)();
        std::string message;
    } cases[] = {
        {"an error", [] { throw std::runtime_error("A control cannot be created."); },
         "A control cannot be created."},
        {"out of memory", [] { throw std::bad_alloc(); }, std::bad_alloc().what()},
        {"not an exception class", [] { throw 42; }, "Unexpected error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reports failed;
        bool loopRan = false;
        const int code = appshell::runProgram(
            [&] {
                c.fail(); // a start-up step
                loopRan = true;
                return 0;
            },
            failed.report());
        EXPECT_EQ(code, 1);
        EXPECT_FALSE(loopRan);
        EXPECT_EQ(failed.shown, std::vector<std::string>{c.message});
    }
}

#pragma once

// The save command's view of the window and its save dialog, for tests of the core
// (storage/savepassword.h) without any toolkit.

#include "rtl/paths.h"
#include "storage/savepassword.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The window and its save dialog: the password it shows, the answer the user gives, and
// the folder in which each dialog opened.
struct FakeDialog {
    FakeDialog(std::string shown, std::optional<rtl::NativeString> chosen)
        : password(std::move(shown)), answer(std::move(chosen)) {}

    std::string password;
    std::optional<rtl::NativeString> answer;
    std::vector<rtl::NativeString> openedIn;

    tarnwick::SavePasswordSteps steps() {
        return {[this] { return password; },
                [this](const rtl::NativeString& initialDir) {
                    openedIn.push_back(initialDir);
                    return answer;
                }};
    }

    void save() { tarnwick::savePassword(steps()); }
};

} // namespace testsupport

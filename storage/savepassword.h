#pragma once

#include <functional>
#include <optional>
#include <string>

#include "rtl/paths.h"

namespace tarnwick {

// The full path of the file chosen in the last successful save dialog of this run.
extern rtl::NativeString FileDum;

struct SavePasswordSteps {
    // The password as the window shows it now.
    std::function<std::string()> password;
    // Shows the save dialog opening in the given folder (none when empty); nothing when
    // cancelled.
    std::function<std::optional<rtl::NativeString>(const rtl::NativeString& initialDir)> chooseFile;
};

// Writes the shown password as one line into a file the user chooses, remembering its
// folder first. Throws rtl::EInOutError; what was written before the failure stays.
void savePassword(const SavePasswordSteps& steps);

// Creates or empties `fileName` and writes the password as its only line.
void writePasswordFile(const rtl::NativeString& fileName, const std::string& password);

} // namespace tarnwick

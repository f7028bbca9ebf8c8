#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tarnwick {

// The full path of the file chosen in the last successful save dialog of this run.
extern std::string FileDum;

struct SavePasswordSteps {
    // The password as the window shows it now.
    std::function<std::string()> password;
    // Shows the save dialog opening in the given folder; nothing when cancelled.
    std::function<std::optional<std::string>(const std::string& initialDir)> chooseFile;
};

// Writes the shown password as one line into a file the user chooses, remembering its
// folder first. Throws rtl::EInOutError; what was written before the failure stays.
void savePassword(const SavePasswordSteps& steps);

// Creates or empties `fileName` and writes the password as its only line.
void writePasswordFile(const std::string& fileName, const std::string& password);

} // namespace tarnwick

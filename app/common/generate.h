#pragma once

#include <functional>
#include <string>

namespace appshell {

// What the Generate command needs from the window it runs in.
struct GenerateSteps {
    std::function<bool()> includeSpecial;                 // the check box
    std::function<int()> length;                          // the length field's value
    std::function<void(const std::string&)> showPassword; // sets the password field
    std::function<void(const std::string&)> showMessage;  // the modal message box
};

inline constexpr const char* generatedPrefix = "PW generated: ";

// Reads the flag, then the length; draws the password, puts it into the field and then
// shows it in the message box.
void generate(const GenerateSteps& steps);

} // namespace appshell

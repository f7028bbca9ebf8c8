#pragma once

#include <functional>
#include <string>

namespace appshell {

// What the Generate command needs from the window it runs in.
struct GenerateSteps {
    std::function<bool()> includeSpecial;                 // the check box
    std::function<std::u16string()> lengthText;           // the length field's text
    std::function<void(int)> showLength;                  // sets the length field to a number
    std::function<void(const std::string&)> showPassword; // sets the password field
    std::function<void(const std::string&)> showMessage;  // the modal message box
};

inline constexpr const char* generatedPrefix = "PW generated: ";

// Reads the flag, then the length, which is first brought into range as when the field
// loses the focus (the field shows the corrected number): a button pressed by a screen
// reader moves no focus. Draws the password, puts it into the field and then shows it in
// the message box.
void generate(const GenerateSteps& steps);

} // namespace appshell

#pragma once

#include <optional>
#include <string>
#include <vector>

// Whether Qt will find a platform to open a window on, decided before QApplication exists:
// Qt ends a start without one by abort(), which the program replaces by a reason and code 1.
namespace displaycheck {

// What the decision rests on, gathered from the environment and the file system.
struct Facts {
    std::vector<std::string> platforms; // in the order Qt tries them
    std::string waylandName;            // the Wayland display Qt's plugin would connect to
    bool waylandAnswers = false;        // its socket accepts a connection (asked only
                                        // where a Wayland platform is wanted)
    bool waylandPlugin = false;         // Qt's Wayland platform plugin is where Qt looks
                                        // (looked for only where the display answers)
    bool x11Set = false;                // DISPLAY names an X display
};

Facts gather();

// The one-line reason why no window can be opened, or nothing when one of the platforms
// may work (a platform that is not ruled out here is left to Qt to try).
std::optional<std::string> whyNoWindow(const Facts& facts);

} // namespace displaycheck

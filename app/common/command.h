#pragma once

#include <exception>
#include <stdexcept>

namespace appshell {

// Runs a command's handler and passes an exception that escapes it to `report`. Commands
// run through this: the toolkit's or the system's code between a click and the handler is
// not made to be unwound by an exception.
template <typename Handler, typename Report> void runCommand(Handler&& handler, Report&& report) {
    try {
        handler();
    } catch (const std::exception& e) {
        report(e);
    } catch (...) {
        report(std::runtime_error("Unexpected error."));
    }
}

} // namespace appshell

#pragma once

#include <exception>
#include <stdexcept>
#include <utility>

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

// Runs the program's start-up and message loop; `run` returns the exit code. A failure that
// escapes it (start-up, before each command is guarded on its own) is reported and ends the
// program with exit code 1 rather than leave it running half built.
template <typename Run, typename Report> int runProgram(Run&& run, Report&& report) {
    int code = 1;
    runCommand([&] { code = run(); }, std::forward<Report>(report));
    return code;
}

} // namespace appshell

#include "TApplication.h"
#include "Unit1.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A core file would hold the passwords of the run, wherever the kernel writes it: the
// limit goes to 0, soft and hard, before any window exists. PR_SET_DUMPABLE is not used:
// it would also make /proc/PID/root unreadable to xdg-desktop-portal, which then refuses
// the save dialog.
void noCoreFiles() {
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_CORE, &none) != 0) {
        const int err = errno;
        (void)std::fprintf(stderr, "tarnwick: core files stay possible: %s\n", std::strerror(err));
    }
}

} // namespace

int main(int argc, char* argv[]) {
    noCoreFiles();

    // The program takes no arguments: Qt is handed the program name alone.
    char fallbackName[] = "tarnwick";
    char* programOnly[] = {argc > 0 ? argv[0] : fallbackName, nullptr};
    int programArgc = 1;
    TApplication app(programArgc, programOnly);

    const int code = appshell::runProgram(
        [&] {
            Unit1Initialization();
            Form1 = new TForm1;
            const int loopCode = app.run(Form1);
            delete Form1;
            Form1 = nullptr;
            return loopCode;
        },
        [&](const std::exception& e) { app.showException(e); });
    Unit1Finalization();
    return code;
}

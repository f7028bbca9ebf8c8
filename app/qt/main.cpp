#include "TApplication.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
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

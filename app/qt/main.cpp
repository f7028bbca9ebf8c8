#include "TApplication.h"
#include "Unit1.h"
#include "displaycheck.h"

#include <QtGlobal>

#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void reportNoWindow(const char* reason) {
    (void)std::fprintf(stderr, "tarnwick: %s\n", reason);
    (void)std::fflush(stderr);
}

QtMessageHandler qtHandler = nullptr;
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> heldMessages;

// While QApplication starts, Qt's messages are held back: should it fail to set up any
// platform (for a reason the check before did not foresee), the program ends with one line,
// the first of the platform plugins' messages, and code 1 instead of abort().
void holdStartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        heldMessages.push_back({type, QByteArray(context.category), text});
        return;
    }
    QString first = text;
    for (const HeldMessage& held : heldMessages) {
        if (held.category.startsWith("qt.qpa")) {
            first = held.text;
            break;
        }
    }
    const QByteArray line = QStringLiteral("cannot open a window: ")
                                .append(first.section(QLatin1Char('\n'), 0, 0))
                                .toLocal8Bit();
    reportNoWindow(line.constData());
    std::_Exit(1);
}

void releaseStartupMessages() {
    qInstallMessageHandler(qtHandler);
    for (const HeldMessage& held : heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, held.category.constData());
        qtHandler(held.type, context, held.text);
    }
    heldMessages.clear();
}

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

    if (const auto reason = displaycheck::whyNoWindow(displaycheck::gather())) {
        reportNoWindow(reason->c_str());
        return 1;
    }
    // The program takes no arguments: Qt is handed the program name alone.
    char fallbackName[] = "tarnwick";
    char* programOnly[] = {argc > 0 ? argv[0] : fallbackName, nullptr};
    int programArgc = 1;
    qtHandler = qInstallMessageHandler(holdStartupMessages);
    TApplication app(programArgc, programOnly);
    releaseStartupMessages();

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

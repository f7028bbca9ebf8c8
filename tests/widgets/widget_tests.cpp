#include "widget_tests.h"

#include "Unit1.h"

#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

int main(int argc, char* argv[]) {
    // Start-up reads "dirinfo" from the working directory: give the run a fresh one.
    QTemporaryDir startDir;
    if (!startDir.isValid() || ::chdir(QFile::encodeName(startDir.path()).constData()) != 0)
        return 2;
    TApplication app(argc, argv);
    Unit1Initialization();

    int failures = 0;
    TestForm form;
    failures += QTest::qExec(&form, argc, argv);
    TestSpinEdit spin;
    failures += QTest::qExec(&spin, argc, argv);
    Unit1Finalization();
    return failures;
}

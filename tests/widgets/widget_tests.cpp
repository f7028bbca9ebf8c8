#include "widget_tests.h"

#include "Unit1.h"

#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Runs one test object with the command line's options. Arguments "Class::function" pick
// test functions across objects: an object none of them names is skipped.
int run(QObject& test, const QStringList& args) {
    const QString prefix = QString::fromLatin1(test.metaObject()->className()) + "::";
    QStringList own;
    bool anyPicked = false;
    bool ownPicked = false;
    for (const QString& arg : args) {
        if (!arg.contains("::")) {
            own << arg;
        } else {
            anyPicked = true;
            if (arg.startsWith(prefix)) {
                own << arg.mid(prefix.size());
                ownPicked = true;
            }
        }
    }
    return anyPicked && !ownPicked ? 0 : QTest::qExec(&test, own);
}

} // namespace

int main(int argc, char* argv[]) {
    // Start-up reads "dirinfo" from the working directory: give the run a fresh one.
    QTemporaryDir startDir;
    if (!startDir.isValid() || ::chdir(QFile::encodeName(startDir.path()).constData()) != 0)
        return 2;
    TApplication app(argc, argv);
    Unit1Initialization();
    const QStringList args = QCoreApplication::arguments();

    int failures = 0;
    TestForm form;
    failures += run(form, args);
    TestSpinEdit spin;
    failures += run(spin, args);
    Unit1Finalization();
    return failures;
}

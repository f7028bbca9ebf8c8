#include "widget_tests.h"

#include "Unit1.h"

#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

void FakeDialogs::message(QWidget*, const QString& caption, const QString& text) {
    messages.push_back({caption, text, Form1 ? Form1->Edit1->text() : QString()});
}

void FakeDialogs::error(QWidget*, const QString& caption, const QString& text) {
    errors.push_back({caption, text, Form1 ? Form1->Edit1->text() : QString()});
}

std::optional<QString> FakeDialogs::saveFile(QWidget*, const SaveDialogRequest& request) {
    saveRequests.push_back(request);
    if (saveAnswers.empty())
        return std::nullopt;
    const QString answer = saveAnswers.front();
    saveAnswers.pop_front();
    if (answer.isEmpty())
        return std::nullopt;
    return answer;
}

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

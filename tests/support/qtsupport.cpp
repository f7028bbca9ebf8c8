/*
 * Records each box and save request instead of showing it, and answers save requests from the
 * front of a queue. Boxes also keep the text Edit1 had at that moment, or an empty one without a
 * Form1.
 */
#include "tests/support/qtsupport.h"

#include "Unit1.h"

namespace qtsupport {

void FakeDialogs::message(QWidget*, const QString& caption, const QString& text) {
    ++messagesShown;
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

} // namespace qtsupport

#pragma once

// Helpers for tests of the Qt program: dialogs that record instead of showing, and a
// way to look at a real modal window while it is up.

#include "TApplication.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace qtsupport {

// A file name from Qt as the portable helpers take it.
inline std::filesystem::path toPath(const QString& name) {
    return std::filesystem::path(name.toStdU16String());
}

// Records every box and answers the save dialog from a queue of prepared answers.
class FakeDialogs : public DialogProvider {
public:
    struct Box {
        QString caption;
        QString text;
        QString edit1AtShow; // what the password field showed when the box came up
    };

    void message(QWidget* owner, const QString& caption, const QString& text) override;
    void error(QWidget* owner, const QString& caption, const QString& text) override;
    std::optional<QString> saveFile(QWidget* owner, const SaveDialogRequest& request) override;

    std::vector<Box> messages;
    std::vector<Box> errors;
    int messagesShown = 0; // all of them, also those a test has cleared from `messages`
    std::vector<SaveDialogRequest> saveRequests;
    std::deque<QString> saveAnswers; // an empty one cancels; none left also cancels
};

// Runs `open`, which brings up a modal window and waits for it to close. Meanwhile looks
// for the window every few milliseconds until `timeoutMs`, runs `inspect` on it and
// closes it. Returns an empty string, or what went wrong.
template <typename Widget>
QString inspectModal(const std::function<void()>& open, const std::function<void(Widget*)>& inspect,
                     int timeoutMs = 5000) {
    QString problem =
        QStringLiteral("the modal window did not come up within %1 ms").arg(timeoutMs);
    const QDeadlineTimer deadline(timeoutMs);
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* active = QApplication::activeModalWidget();
        if (auto* modal = qobject_cast<Widget*>(active)) {
            poll.stop();
            problem.clear();
            inspect(modal);
            modal->close();
        } else if (deadline.hasExpired()) {
            poll.stop();
            if (active) {
                problem = QStringLiteral("a modal %1 came up instead")
                              .arg(QString::fromLatin1(active->metaObject()->className()));
                active->close(); // let `open` return
            }
        }
    });
    poll.start();
    open();
    poll.stop();
    return problem;
}

} // namespace qtsupport

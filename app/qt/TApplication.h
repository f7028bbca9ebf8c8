#pragma once

#include "app/common/command.h"

#include <QApplication>
#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

class QMainWindow;
class QWidget;

// What the save dialog is asked to do.
struct SaveDialogRequest {
    QString initialDir;
    QString fileName;
};

// The modal boxes and the save dialog, behind a seam that tests replace.
class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    // A box with no icon and a single OK button.
    virtual void message(QWidget* owner, const QString& caption, const QString& text) = 0;
    // A box with an error icon and a single OK button.
    virtual void error(QWidget* owner, const QString& caption, const QString& text) = 0;
    // The chosen file's full path, or nothing when the user cancels.
    virtual std::optional<QString> saveFile(QWidget* owner, const SaveDialogRequest& request) = 0;
};

DialogProvider& systemDialogs();

// The application object: shows the main window (which main.cpp makes and deletes), runs
// the message loop, and reports exceptions that escape an event handler in an error box
// without ending the program.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Derived from the executable's file name; the caption of every box.
    const QString& title() const { return title_; }

    DialogProvider& dialogs() const { return *dialogs_; }
    void setDialogs(DialogProvider* dialogs) { dialogs_ = dialogs ? dialogs : &systemDialogs(); }

    void messageBox(const QString& text);
    void showException(const std::exception& e);

    // Runs a command's handler and shows an exception that escapes it in the error box.
    // Commands are connected through this: Qt's code between a click and the handler is
    // not made to be unwound by an exception (it would leak and skip its own clean-up).
    template <typename Handler> void runCommand(Handler&& handler);

    // Shows the main window and runs the message loop.
    int run(QMainWindow* mainWindow);
    // Ends the process at once with exit code 0, after the program's clean-up, without
    // returning to the caller (a menu, say).
    [[noreturn]] void halt();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QWidget* boxOwner() const;

    QString title_;
    DialogProvider* dialogs_;
    QMainWindow* mainWindow_ = nullptr;
};

template <typename Handler> void TApplication::runCommand(Handler&& handler) {
    appshell::runCommand(std::forward<Handler>(handler),
                         [this](const std::exception& e) { showException(e); });
}

extern TApplication* Application;

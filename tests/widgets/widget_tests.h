#pragma once

#include "TApplication.h"

#include <QObject>
#include <QStringList>

#include <deque>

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
    std::vector<SaveDialogRequest> saveRequests;
    std::deque<QString> saveAnswers; // an empty one cancels
};

class TestForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowTable_data();
    void windowTable();
    void windowSettings();
    void scaledWithDisplay();
    void menuAccessKeys_data();
    void menuAccessKeys();
    void menuItemsHaveAccessKeysAndNoShortcuts();
    void checkBoxAccessKey();

    void generateShowsPasswordInFieldThenBox();
    void generateUsesLengthAndAlphabet();
    void generateSeesClampedLength();
    void generateSeesClampedLengthAfterMenu();
    void messageBoxHasNoIconAndOneButton();

    void saveWithEmptyFieldDoesNothing();
    void saveCancelledWritesNothing();
    void saveDialogStartsFromRememberedFolderAndLastFile();
    void saveErrorShowsErrorBoxAndProgramRunsOn();
    void realSaveDialogSettings();
    void realErrorBoxHasErrorIcon();

private:
    FakeDialogs* dialogs_ = nullptr;
};

class TestSpinEdit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void valueOfText_data();
    void valueOfText();
    void typingFilter_data();
    void typingFilter();
    void focusLossClamps_data();
    void focusLossClamps();
    void arrowsAndButtonsStayInRange_data();
    void arrowsAndButtonsStayInRange();
    void heldButtonRepeats();
    void keyboardEntrySelectsAll();
    void clampsOnlyWhenFocusMovesToAnotherControl();
};

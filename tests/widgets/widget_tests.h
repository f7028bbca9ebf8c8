/*
 * Declares the Qt Test classes for the main form with its dialogs and for the spin edit. Qt Test
 * runs the private slots as tests through the meta-object, except that init and cleanup run before
 * and after each test, once per data row, and a slot ending in _data supplies the rows for the
 * slot named before that ending.
 */
#pragma once

#include "TApplication.h"
#include "tests/support/qtsupport.h"

#include <QObject>
#include <QStringList>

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
    void standardIconsAreShared();

    void saveWithEmptyFieldDoesNothing();
    void saveCancelledWritesNothing();
    void saveDialogStartsFromRememberedFolderAndLastFile();
    void saveErrorShowsErrorBoxAndProgramRunsOn();
    void realSaveDialogSettings();
    void realErrorBoxHasErrorIcon();

private:
    /* Null until assigned. Qt Test runs all the tests on one object, so a pointer left here
       carries over into the next. */
    qtsupport::FakeDialogs* dialogs_ = nullptr;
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

/*
 * Checks the spin edit on a live form: how its text turns into a number, which typed characters
 * reach the field, and when an out-of-range number is corrected. Each data row runs on a new form
 * that init() stores in the global Form1 and cleanup() deletes, so no text or focus carries over.
 * The _data functions fill the tables that the function of the matching name reads back with
 * QFETCH. The expected numbers rest on the form's range of 2 to 100, so a change to that range
 * means changing the tables too.
 */
#include "widget_tests.h"

#include "TSpinEdit.h"
#include "Unit1.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

namespace {

TSpinEdit* spin() {
    return Form1->SpinEdit1;
}
QLineEdit* field() {
    return Form1->SpinEdit1->editor();
}

// The window has to be active before the field can be the application's focus widget, and
// activation may take some event processing, hence the retrying compare. The mouse reason keeps
// QLineEdit from selecting its text, as it would on entry by Tab.
void focusField() {
    QApplication::setActiveWindow(Form1);
    field()->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), field());
}

} // namespace

void TestSpinEdit::init() {
    Form1 = new TForm1;
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void TestSpinEdit::cleanup() {
    delete Form1;
    // Clears the global so that it does not point at a deleted form between tests.
    Form1 = nullptr;
}

// Text that is not a whole number within 32 bits reads as 2, the range's minimum. The range itself
// is not applied to text that does parse: "-42" gives -42 and "2147483647" comes back unchanged.
void TestSpinEdit::valueOfText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << "42" << 42;
    QTest::newRow("leading blanks") << "   42" << 42;
    QTest::newRow("plus sign") << "+42" << 42;
    QTest::newRow("minus sign") << "-42" << -42;
    QTest::newRow("blanks then sign") << "  -7" << -7;
    QTest::newRow("dollar hex") << "$1F" << 31;
    QTest::newRow("x hex") << "x1f" << 31;
    QTest::newRow("X hex") << "X10" << 16;
    QTest::newRow("0x hex") << "0x10" << 16;
    QTest::newRow("0X hex") << "0X7fffffff" << 2147483647;
    QTest::newRow("sign before hex") << "-$10" << -16;
    QTest::newRow("empty") << "" << 2;
    QTest::newRow("word") << "abc" << 2;
    QTest::newRow("trailing blank") << "42 " << 2;
    QTest::newRow("trailing letter") << "42a" << 2;
    QTest::newRow("decimal point") << "4.5" << 2;
    QTest::newRow("sign alone") << "-" << 2;
    QTest::newRow("prefix alone") << "$" << 2;
    QTest::newRow("hex digits without prefix") << "1F" << 2;
    QTest::newRow("int max") << "2147483647" << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would have
    // a wider type than the column.
    QTest::newRow("int min") << "-2147483648" << -2147483647 - 1;
    QTest::newRow("past int max") << "2147483648" << 2;
    QTest::newRow("past int min") << "-2147483649" << 2;
    QTest::newRow("eleven digits") << "12345678901" << 2;
    QTest::newRow("blank inside") << "4 2" << 2;
}

void TestSpinEdit::valueOfText() {
    QFETCH(QString, text);
    QFETCH(int, value);
    // Setting the text directly gets round the keyboard filter, so letters and blanks reach
    // value() as written.
    spin()->setText(text);
    QCOMPARE(spin()->value(), value);
}

void TestSpinEdit::typingFilter_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("digits and signs") << "+-12"
                                      << "+-12";
    QTest::newRow("letters refused") << "1a2b"
                                     << "12";
    QTest::newRow("hex prefix refused") << "$1F"
                                        << "1";
    QTest::newRow("blank refused") << " 5"
                                   << "5";
    // The separator comes from the locale, so the row also holds where it is a comma. The filter
    // lets it through even though "4.5" does not count as a number in valueOfText.
    QTest::newRow("decimal separator") << QStringLiteral("1") + QLocale().decimalPoint() + "5"
                                       << QStringLiteral("1") + QLocale().decimalPoint() + "5";
}

void TestSpinEdit::typingFilter() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    focusField();
    field()->clear();
    QTest::keyClicks(field(), typed);
    QCOMPARE(field()->text(), shown);

    // Control keys work; Enter is refused and does not press anything.
    QTest::keyClick(field(), Qt::Key_Backspace);
    QCOMPARE(field()->text(), shown.chopped(1));
    QTest::keyClick(field(), Qt::Key_Return);
    QCOMPARE(field()->text(), shown.chopped(1));
    QVERIFY(Form1->Edit1->text().isEmpty());
}

// A number outside the range is replaced by the nearest bound in decimal, so "$FFFF" becomes
// "100". A number inside it keeps its spelling, as "0x20" does. Text that does not parse stays
// too, while the value reads 2; this covers 99999999999, which is too big to parse and so is not
// cut to 100.
void TestSpinEdit::focusLossClamps_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<int>("valueAfter");
    QTest::newRow("above range") << "500"
                                 << "100" << 100;
    QTest::newRow("below range") << "1"
                                 << "2" << 2;
    QTest::newRow("negative") << "-7"
                              << "2" << 2;
    QTest::newRow("hex in range") << "0x20"
                                  << "0x20" << 32;
    QTest::newRow("hex above range") << "$FFFF"
                                     << "100" << 100;
    QTest::newRow("word kept") << "many"
                               << "many" << 2;
    QTest::newRow("out of 32 bits kept") << "99999999999"
                                         << "99999999999" << 2;
    QTest::newRow("in range kept") << "50"
                                   << "50" << 50;
    // Longer than a line edit takes by default: the number after the blanks stays.
    const QString longPaste = QString(32767, u' ') + QStringLiteral("50");
    // The text is 32,767 blanks plus two digits, 32,769 characters. Cut at QLineEdit's default
    // limit it would be blanks only, and the value would read 2 instead of 50.
    QTest::newRow("past 32,767 characters") << longPaste << longPaste << 50;
}

void TestSpinEdit::focusLossClamps() {
    QFETCH(QString, pasted);
    QFETCH(QString, shownAfter);
    QFETCH(int, valueAfter);
    focusField();
    field()->selectAll();
    // Pasted text is not filtered.
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field()->text().size(), pasted.size()); // a cut paste's text shows no difference
    QCOMPARE(field()->text(), pasted);

    // Tab moves the focus to another control, which is what sets off the correction.
    QTest::keyClick(field(), Qt::Key_Tab);
    QVERIFY(!field()->hasFocus());
    QCOMPARE(field()->text(), shownAfter);
    QCOMPARE(spin()->value(), valueAfter);
}

// The step starts from the value read from the text, and the result is then brought into range.
// From 500, both 501 and 499 end at 100; "abc" reads as 2, so up gives 3 and down stays at 2.
void TestSpinEdit::arrowsAndButtonsStayInRange_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");
    QTest::newRow("middle") << "8" << 9 << 7;
    QTest::newRow("at maximum") << "100" << 100 << 99;
    QTest::newRow("at minimum") << "2" << 3 << 2;
    QTest::newRow("above range") << "500" << 100 << 100;
    QTest::newRow("below range") << "-5" << 2 << 2;
    QTest::newRow("not a number") << "abc" << 3 << 2;
}

void TestSpinEdit::arrowsAndButtonsStayInRange() {
    QFETCH(QString, start);
    QFETCH(int, up);
    QFETCH(int, down);
    focusField();
    // Puts the start text back before each press, so that all four ways of stepping are measured
    // from the same state.
    const auto stepWith = [&](auto&& press, int expected) {
        spin()->setText(start);
        press();
        QCOMPARE(field()->text(), QString::number(expected));
    };
    stepWith([] { QTest::keyClick(field(), Qt::Key_Up); }, up);
    stepWith([] { QTest::keyClick(field(), Qt::Key_Down); }, down);
    stepWith([] { QTest::mouseClick(spin()->upButton(), Qt::LeftButton); }, up);
    stepWith([] { QTest::mouseClick(spin()->downButton(), Qt::LeftButton); }, down);
    // The buttons leave the focus where it was.
    QCOMPARE(QApplication::focusWidget(), field());
}

void TestSpinEdit::heldButtonRepeats() {
    spin()->setValue(10);
    QToolButton* up = spin()->upButton();
    QTest::mousePress(up, Qt::LeftButton);
    // Going from 10 to 14 takes four steps, more than a single press gives, so only auto-repeat
    // can get there.
    QTRY_VERIFY_WITH_TIMEOUT(spin()->value() >= 14, 5000);
    QTest::mouseRelease(up, Qt::LeftButton);
    const int held = spin()->value();
    // Waits three repeat intervals, long enough for a repeat that outlived the release to show up.
    QTest::qWait(up->autoRepeatInterval() * 3);
    QCOMPARE(spin()->value(), held);

    spin()->setValue(99);
    QTest::mousePress(up, Qt::LeftButton);
    // The first step already reaches 100; the wait covers the initial delay and several repeats,
    // which must not go past it.
    QTest::qWait(up->autoRepeatDelay() + up->autoRepeatInterval() * 4);
    QTest::mouseRelease(up, Qt::LeftButton);
    QCOMPARE(spin()->value(), 100);
}

void TestSpinEdit::keyboardEntrySelectsAll() {
    QApplication::setActiveWindow(Form1);
    spin()->setValue(42);
    Form1->Edit1->setText(QStringLiteral("abcdef"));
    Form1->Button1->setFocus();
    QTest::keyClick(Form1->Button1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field());
    QCOMPARE(field()->selectedText(), QStringLiteral("42"));
    QTest::keyClick(field(), Qt::Key_Tab);
    // The Tab order runs from Button1 through the spin field and CheckBox1 to Edit1, so one more
    // Tab is needed here.
    QTest::keyClick(Form1->CheckBox1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form1->Edit1);
    QCOMPARE(Form1->Edit1->selectedText(), QStringLiteral("abcdef"));
}

void TestSpinEdit::clampsOnlyWhenFocusMovesToAnotherControl() {
    focusField();
    field()->selectAll();
    // Typed digits pass the filter, and 500 lies above the maximum, so any early correction would
    // show as "100".
    QTest::keyClicks(field(), QStringLiteral("500"));

    // Opening the menu and closing it again leaves the number as typed...
    QTest::keyClick(Form1, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(Form1->File1->isVisible());
    QCOMPARE(field()->text(), QStringLiteral("500"));
    QTest::keyClick(Form1->File1, Qt::Key_Escape);
    QTRY_VERIFY(!Form1->File1->isVisible());
    QCOMPARE(field()->text(), QStringLiteral("500"));
    // ...and so does the menu bar giving the focus back to the field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(QApplication::focusWidget(), field());
    QCOMPARE(field()->text(), QStringLiteral("500"));

    // Another window taking over, and the window coming back.
    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QApplication::setActiveWindow(&other);
    QTRY_VERIFY(!Form1->isActiveWindow());
    QCOMPARE(field()->text(), QStringLiteral("500"));
    QApplication::setActiveWindow(Form1);
    // Qt hands the focus back to the widget that had it when the window is activated again.
    QTRY_COMPARE(QApplication::focusWidget(), field());
    QCOMPARE(field()->text(), QStringLiteral("500"));

    // The focus going to another control corrects it.
    QTest::keyClick(field(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form1->CheckBox1);
    QCOMPARE(field()->text(), QStringLiteral("100"));
}

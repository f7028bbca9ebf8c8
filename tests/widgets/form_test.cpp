/*
 * Drives the real main window with Qt's test events and compares it with the shared layout table,
 * the access-key rules, and the boxes and files that Generate and Save produce. init gives each
 * test a fresh Form1 and FakeDialogs, and cleanup deletes both, so recorded boxes do not carry
 * over. Tests of the real boxes and save dialog go round the fakes with setDialogs(nullptr) or
 * systemDialogs() and look at the window through inspectModal. The folder state in tarnwick is
 * global: init clears dirinfo and FileDum, and the tests that reach the save dialog through the
 * menu point dirinfo0 at a temporary folder first.
 */
#include "widget_tests.h"

#include "TSpinEdit.h"
#include "Unit1.h"
#include "accesskeys.h"
#include "app/common/layout.h"
#include "storage/savefolder.h"
#include "storage/savepassword.h"
#include "tests/support/testsupport.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace {

// The bytes of a file the program wrote, to compare with QCOMPARE ("" when unreadable).
std::string readFile(const QString& name) {
    return testsupport::readBytes(qtsupport::toPath(name)).value_or(std::string());
}

// What a box shows as its text: its label's text as such only when the label takes it as
// plain text; otherwise what remains once the markup is read.
QString shownText(QMessageBox* box) {
    QString shown;
    // Labels without text and labels that hold a picture, such as a box's icon, are passed over.
    // If several labels remain, the last one found gives the result.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        const QString text = label->text();
        if (text.isEmpty() || !label->pixmap().isNull())
            continue;
        // For AutoText this asks the same question as the label itself. If "Ab<b>xyz" were taken
        // as rich text, the result would be "Abxyz", and a comparison with the typed text would
        // fail.
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (!rich) {
            shown = text;
        } else {
            QTextDocument document;
            document.setHtml(text);
            shown = document.toPlainText();
        }
    }
    return shown;
}

// A string_view need not end in a zero byte, so the length is passed along.
QString fromTable(std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QRect rectOf(const layout::Box& b) {
    return {b.left, b.top, b.width, b.height};
}

double scale() {
    return Form1->devicePixelRatio();
}

} // namespace

void TestForm::init() {
    // The fakes are in place before the window exists, so that no real modal box can come up and
    // block a test.
    dialogs_ = new qtsupport::FakeDialogs;
    Application->setDialogs(dialogs_);
    tarnwick::dirinfo.clear();
    tarnwick::FileDum.clear();
    Form1 = new TForm1;
    Form1->show();
    // show() only asks for the window; the tests that click, type and move the focus need it on
    // the screen.
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void TestForm::cleanup() {
    // The window goes first, while the fakes are still installed. Application must then let go of
    // dialogs_ before it is deleted, or it would keep a dangling pointer. Form1 becomes null
    // because FakeDialogs checks it before reading Edit1.
    delete Form1;
    Form1 = nullptr;
    Application->setDialogs(nullptr);
    delete dialogs_;
    dialogs_ = nullptr;
}

// Unit1.ui against the window's table (app/common/layout.h), which the Windows program is
// built from.
void TestForm::windowTable_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("accessibleName");

    // Each row is named after its control, and windowTable uses that name to find the widget.
    for (const layout::Control& c : layout::controls) {
        const char* className = "";
        switch (c.kind) {
        case layout::Kind::label:
            className = "QLabel";
            break;
        case layout::Kind::edit:
            className = "QLineEdit";
            break;
        case layout::Kind::button:
            className = "QPushButton";
            break;
        case layout::Kind::spinEdit:
            className = "TSpinEdit";
            break;
        case layout::Kind::checkBox:
            className = "QCheckBox";
            break;
        }
        // newRow needs a zero-terminated name, which a string_view does not promise; it copies the
        // name, so this local may go.
        const QByteArray name(c.name.data(), static_cast<qsizetype>(c.name.size()));
        // A spin edit is compared by its value, so its row expects the initial length instead of
        // the caption.
        QTest::newRow(name.constData())
            << QString::fromLatin1(className) << rectOf(c.box)
            << (c.kind == layout::Kind::spinEdit ? QString::number(layout::lengthInitial)
                                                 : fromTable(c.caption))
            << fromTable(c.accessibleName);
    }
}

void TestForm::windowTable() {
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, accessibleName);
    auto* widget = Form1->findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(widget);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    // A widget's geometry is relative to its parent, so it can be compared with the table only
    // when the parent is the central widget.
    QCOMPARE(widget->parentWidget(), Form1->centralWidget());
    QCOMPARE(widget->geometry(), geometry);
    // The spin edit's number is read through its Value property and turned into text, so that one
    // column serves all the kinds of control.
    QCOMPARE(widget->property(className == "TSpinEdit" ? "Value" : "text").toString(), text);
    if (className == "QLineEdit")
        QCOMPARE(widget->accessibleName(), accessibleName);
    if (className == "TSpinEdit") {
        // Named by its label, as screen readers read it.
        auto* label = Form1->findChild<QLabel*>(QStringLiteral("Label2"));
        QCOMPARE(label->buddy(), widget);
        QCOMPARE(label->text(), accessibleName);
    }
}

void TestForm::windowSettings() {
    QCOMPARE(Form1->windowTitle(), fromTable(layout::title));
    const QSize client(layout::clientWidth, layout::clientHeight);
    QCOMPARE(Form1->centralWidget()->size(), client);
    // The client area starts right below the menu bar, so the table's positions and height leave
    // the menu out.
    QCOMPARE(Form1->centralWidget()->y(), Form1->MainMenu1->height());
    QVERIFY(Form1->windowFlags() & Qt::WindowMinMaxButtonsHint);
    QVERIFY(Form1->maximumSize().width() > client.width());

    QCOMPARE(Form1->font().family(), fromTable(layout::fontName));
    QCOMPARE(Form1->font().pixelSize(), layout::fontHeight);
    QCOMPARE(Form1->Button1->font().pixelSize(), layout::fontHeight);
    QCOMPARE(Form1->CheckBox1->font().family(), fromTable(layout::fontName));
    QCOMPARE(Form1->CheckBox1->font().pixelSize(), layout::checkBoxFontHeight);
    // Without the automatic fill, the palette's red would be set but not painted behind the box.
    QVERIFY(Form1->CheckBox1->autoFillBackground());
    QCOMPARE(Form1->CheckBox1->palette().color(Form1->CheckBox1->backgroundRole()),
             QColor(Qt::red));
    QCOMPARE(Form1->CheckBox1->palette().color(QPalette::WindowText), QColor(Qt::black));
    QVERIFY(!Form1->CheckBox1->isChecked());

    QVERIFY(Form1->Edit1->isReadOnly());
    QVERIFY(Form1->Edit1->text().isEmpty());
    QVERIFY(!Form1->Button1->isDefault());
    QCOMPARE(Form1->SpinEdit1->minValue(), layout::lengthRange.min);
    QCOMPARE(Form1->SpinEdit1->maxValue(), layout::lengthRange.max);
    QCOMPARE(Form1->SpinEdit1->increment(), layout::lengthStep);

    // Qt keeps the access key as an & in the title, which the table's caption lacks. title()
    // returns a copy, so the menu itself is not changed.
    QCOMPARE(Form1->File1->title().remove(QLatin1Char('&')), fromTable(layout::fileMenu));
    QCOMPARE(Form1->File1->actions().size(), static_cast<qsizetype>(layout::menuItems.size()));
    for (std::size_t i = 0; i < layout::menuItems.size(); ++i) {
        QAction* item = Form1->File1->actions()[static_cast<qsizetype>(i)];
        QCOMPARE(item->objectName(), fromTable(layout::menuItems[i].name));
        QCOMPARE(item->text().remove(QLatin1Char('&')), fromTable(layout::menuItems[i].caption));
    }

    // Tab order, starting from the initial focus, as the table gives it.
    const std::vector<const layout::Control*> order = layout::tabStops();
    // The spin edit passes the keyboard focus to its inner editor, so that is the widget to expect
    // at its tab stop.
    const auto widgetOf = [](const layout::Control& c) -> QWidget* {
        QWidget* w = Form1->findChild<QWidget*>(fromTable(c.name));
        return c.kind == layout::Kind::spinEdit ? Form1->SpinEdit1->editor() : w;
    };
    QApplication::setActiveWindow(Form1);
    // The focus arrives only once the window is active, which may take some turns of the event
    // loop, hence the retrying comparison.
    QTRY_COMPARE(QApplication::focusWidget(), widgetOf(*order.front()));
    // The loop includes i == order.size(), to check that Tab wraps round: with 4 stops, the fourth
    // Tab expects order[4 % 4], which is the first again.
    for (std::size_t i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), widgetOf(*order[i % order.size()]));
    }
}

void TestForm::scaledWithDisplay() {
    // The expected factor comes from the environment, so the same test serves a run at any scale;
    // without the variable it is 1.
    const double factor = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                              ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                              : 1.0;
    QCOMPARE(scale(), factor);
    const auto deviceSize = [factor](QSize logical) {
        // Half pixels are rounded up: a width of 75 at factor 1.5 is 112.5 and becomes 113.
        return QSize(qRound(logical.width() * factor), qRound(logical.height() * factor));
    };
    // The size of a grabbed pixmap is in device pixels, while the widget's own size is in logical
    // ones.
    QCOMPARE(Form1->centralWidget()->grab().size(),
             deviceSize({layout::clientWidth, layout::clientHeight}));
    // Only direct children are taken, which are the controls themselves and not their inner parts,
    // such as the spin edit's editor.
    for (QWidget* control :
         Form1->centralWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        QCOMPARE(control->grab().size(), deviceSize(control->size()));

    // The text is drawn with the scaled font: its inked width grows with the factor.
    const QImage label = Form1->Label2->grab().toImage();
    // The range starts out empty and grows with each dark pixel. For a blank label of width 40 it
    // would stay at 40 and -1, which gives an inked width of -40 and fails the check below.
    int left = label.width(), right = -1;
    // Only pixels darker than middle gray count as ink, so that faint smoothed edges do not widen
    // the measure.
    for (int y = 0; y < label.height(); ++y)
        for (int x = 0; x < label.width(); ++x)
            if (qGray(label.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    const double advance =
        QFontMetricsF(Form1->Label2->font()).horizontalAdvance(Form1->Label2->text());
    // The advance includes the small gaps beside the first and last letter, which hold no ink. The
    // allowance is 3 logical pixels, so 6 device pixels at factor 2.
    QVERIFY2(std::abs((right - left + 1) - advance * factor) <= 3 * factor,
             qPrintable(QStringLiteral("inked %1, expected about %2")
                            .arg(right - left + 1)
                            .arg(advance * factor)));
}

// Each row is a whole menu, because a key depends on the items before it: an item gets its first
// letter or digit that is not yet taken.
void TestForm::menuAccessKeys_data() {
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("menu items") << QStringList{"Save Password", "Exit"}
                                << QStringList{"&Save Password", "&Exit"};
    // "Save" takes S, so "Select" moves on to e. In "Sesame" the letters S, e and s are all taken,
    // which leaves a.
    QTest::newRow("first letter taken")
        << QStringList{"Save", "Select", "Sesame"} << QStringList{"&Save", "S&elect", "Ses&ame"};
    QTest::newRow("case-insensitive")
        << QStringList{"exit", "Edit"} << QStringList{"&exit", "E&dit"};
    // The minus sign is skipped, so "-1 up" takes 1. "1 down" finds 1 taken, skips the space and
    // gets d.
    QTest::newRow("digits count, signs do not")
        << QStringList{"-1 up", "1 down"} << QStringList{"-&1 up", "1 &down"};
    // The first two items take a and b, so the last one has no free letter and stays without a
    // key.
    QTest::newRow("nothing left") << QStringList{"ab", "ba", "a"} << QStringList{"&ab", "&ba", "a"};
    // A caption that already has an & is left as it is, but its letter counts as used: "Open"
    // cannot have O and gets p.
    QTest::newRow("stored key kept and taken")
        << QStringList{"&Options", "Open"} << QStringList{"&Options", "O&pen"};
}

void TestForm::menuAccessKeys() {
    QFETCH(QStringList, captions);
    QFETCH(QStringList, expected);
    QCOMPARE(withAccessKeys(captions), expected);
}

void TestForm::menuItemsHaveAccessKeysAndNoShortcuts() {
    QCOMPARE(Form1->MainMenu1->actions().size(), 1);
    QCOMPARE(Form1->File1->menuAction()->text(), QStringLiteral("&File"));
    const QList<QAction*> items = Form1->File1->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0], Form1->SavePassword1);
    QCOMPARE(items[1], Form1->Exit1);
    QCOMPARE(Form1->SavePassword1->text(), QStringLiteral("&Save Password"));
    QCOMPARE(Form1->Exit1->text(), QStringLiteral("&Exit"));
    // A shortcut would work without opening the menu; the & in the text is separate from it and
    // does not count here.
    for (QAction* item : items)
        QVERIFY(item->shortcut().isEmpty());
}

void TestForm::checkBoxAccessKey() {
    QApplication::setActiveWindow(Form1);
    QCOMPARE(Form1->CheckBox1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Comma));

    // The comma alone toggles the box while the focus is on the button or the box...
    Form1->Button1->setFocus();
    QTest::keyClick(Form1->Button1, Qt::Key_Comma);
    QVERIFY(Form1->CheckBox1->isChecked());
    // The key also moves the focus to the box, which is why the next comma is sent there.
    QCOMPARE(QApplication::focusWidget(), Form1->CheckBox1);
    QTest::keyClick(Form1->CheckBox1, Qt::Key_Comma);
    QVERIFY(!Form1->CheckBox1->isChecked());

    // ...but in the length field it is typed.
    Form1->SpinEdit1->setFocus();
    // Puts the cursor behind the number with nothing selected, so that the comma does not replace
    // it. The key goes to the inner editor, which is what holds the focus.
    Form1->SpinEdit1->editor()->end(false);
    QTest::keyClick(Form1->SpinEdit1->editor(), Qt::Key_Comma);
    QVERIFY(!Form1->CheckBox1->isChecked());
}

void TestForm::generateShowsPasswordInFieldThenBox() {
    for (int press = 0; press < 3; ++press)
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);

    QCOMPARE(dialogs_->messages.size(), std::size_t{3});
    QSet<QString> seen;
    for (const auto& box : dialogs_->messages) {
        QCOMPARE(box.caption, Application->title());
        // edit1AtShow was taken when the box came up, so this shows that the field was filled
        // before the box and not after it.
        QCOMPARE(box.text, "PW generated: " + box.edit1AtShow);
        QCOMPARE(box.edit1AtShow.size(), 8);
        seen.insert(box.edit1AtShow);
    }
    QCOMPARE(Form1->Edit1->text(), dialogs_->messages.back().edit1AtShow);
    // With 8 characters out of 62 there are about 2.18e14 passwords, so two equal ones among three
    // point to an error, not to chance.
    QCOMPARE(seen.size(), 3);
}

void TestForm::generateUsesLengthAndAlphabet() {
    const QRegularExpression alphanumeric(QStringLiteral("^[A-Za-z0-9]{100}$"));
    // The 62 letters and digits plus 18 signs. The pattern also accepts a password without signs,
    // so it cannot show by itself that they are used.
    const QRegularExpression full(QStringLiteral("^[A-Za-z0-9!#$%&()=~@*+\\-_/?<>]{100}$"));
    Form1->SpinEdit1->setValue(100);
    bool sawSpecial = false;
    for (int i = 0; i < 20; ++i) {
        // The box is checked on odd rounds, so ten passwords are made with it and ten without, and
        // the setting changes before each one.
        Form1->CheckBox1->setChecked(i % 2 == 1);
        Form1->Button1->click();
        const QString pw = Form1->Edit1->text();
        QVERIFY2((i % 2 == 1 ? full : alphanumeric).match(pw).hasMatch(), qPrintable(pw));
        sawSpecial = sawSpecial || !alphanumeric.match(pw).hasMatch();
    }
    // At least one of the ten passwords made with the box checked must hold a sign; otherwise the
    // check box would have no effect and the patterns would still match.
    QVERIFY(sawSpecial);
}

void TestForm::generateSeesClampedLength() {
    struct Case {
        const char* typed;
        int length;
        const char* shownAfter;
    };
    // Lengths outside 2 to 100 are moved to the nearer end. The last entry does not fit into a
    // 32-bit int (at most 2147483647): the password then gets the minimum length of 2, and the
    // typed text stays in the field.
    const Case cases[] = {
        {"500", 100, "100"}, {"1", 2, "2"}, {"-7", 2, "2"}, {"12345678901", 2, "12345678901"}};
    QApplication::setActiveWindow(Form1);
    for (const Case& c : cases) {
        QLineEdit* field = Form1->SpinEdit1->editor();
        field->setFocus();
        // With everything selected, the typed text replaces the old number instead of being added
        // to it.
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        // A real mouse click, unlike click(), also takes the keyboard focus out of the length
        // field, as a user's click does.
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        QCOMPARE(Form1->Edit1->text().size(), c.length);
        QCOMPARE(field->text(), QString::fromLatin1(c.shownAfter));
    }
}

void TestForm::generateSeesClampedLengthAfterMenu() {
    // After Alt+F and Escape the keyboard focus is on the menu bar, so a click on the button
    // takes it from there; the length is still corrected first.
    QApplication::setActiveWindow(Form1);
    QLineEdit* field = Form1->SpinEdit1->editor();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("500"));
    QTest::keyClick(Form1, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(Form1->File1->isVisible());
    QTest::keyClick(Form1->File1, Qt::Key_Escape);
    QTRY_VERIFY(!Form1->File1->isVisible());
    // Confirms the starting point of this test: the focus is on the menu bar, no longer in the
    // field.
    QVERIFY(qobject_cast<QMenuBar*>(QApplication::focusWidget()));
    // Going to the menu has not corrected the number, so the 100 seen at the end is due to the
    // click.
    QCOMPARE(field->text(), QStringLiteral("500"));

    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(dialogs_->messages.size(), std::size_t{1});
    QCOMPARE(Form1->Edit1->text().size(), 100);
    QCOMPARE(field->text(), QStringLiteral("100"));
}

void TestForm::messageBoxHasNoIconAndOneButton() {
    // Without a provider of its own, Application shows real boxes. The fakes still exist through
    // dialogs_, and cleanup deletes them.
    Application->setDialogs(nullptr);
    // Passwords the full alphabet can make; some look like markup and must show as typed.
    for (const char* password : {"abc", "Ab<b>xyz", "<i>a<br>c", "x<p>y", "<>", "a<b"}) {
        const QString text = QStringLiteral("PW generated: ") + QString::fromLatin1(password);
        // messageBox does not return until its box is closed, so the checks run from a timer
        // inside inspectModal. A failed check leaves only the inner function: the box is still
        // closed, and the test stays marked as failed.
        const QString problem = qtsupport::inspectModal<QMessageBox>(
            [&] { Application->messageBox(text); },
            [&](QMessageBox* box) {
                QCOMPARE(box->windowTitle(), Application->title());
                QCOMPARE(box->text(), text);
                QCOMPARE(box->textFormat(), Qt::PlainText);
                // Checks the effect as well as the setting: "x<p>y" must come out with its <p>,
                // not as two paragraphs.
                QCOMPARE(shownText(box), text);
                QCOMPARE(box->icon(), QMessageBox::NoIcon);
                QCOMPARE(box->buttons().size(), 1);
                QCOMPARE(box->standardButtons(), QMessageBox::Ok);
                QCOMPARE(box->windowModality(), Qt::ApplicationModal);
            });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

// Qt's pixmap cache keeps a copy of every icon it draws, keyed by the icon: an icon made
// anew for each box, dialog, file and repaint made the memory grow with every Generate and
// Save.
void TestForm::standardIconsAreShared() {
    QStyle* style = QApplication::style();
    // Equal cache keys mean that both calls returned the same shared icon; one made anew for each
    // call would have a key of its own.
    QCOMPARE(style->standardIcon(QStyle::SP_DialogOkButton).cacheKey(),
             style->standardIcon(QStyle::SP_DialogOkButton).cacheKey());
    std::vector<std::vector<qint64>> dialogs;
    // Opens the dialog twice and keeps the icon keys of each opening, in the same order, for the
    // comparison at the end.
    for (int i = 0; i < 2; ++i) {
        const QString problem = qtsupport::inspectModal<QFileDialog>(
            [&] { (void)systemDialogs().saveFile(Form1, {}); },
            [&](QFileDialog* dialog) {
                std::vector<qint64> icons;
                for (const auto* button : dialog->findChildren<QAbstractButton*>()) {
                    if (!button->icon().isNull())
                        icons.push_back(button->icon().cacheKey());
                }
                // Two empty lists would be equal too, so there must be button icons to compare.
                QVERIFY(!icons.empty());
                // The header of the detail view asks for its first column's icon at every
                // paint, and takes an icon or a picture.
                auto* details = dialog->findChild<QTreeView*>();
                QVERIFY(details);
                const auto headerIcon = [&] {
                    const QVariant decoration = details->header()->model()->headerData(
                        0, Qt::Horizontal, Qt::DecorationRole);
                    QIcon icon = qvariant_cast<QIcon>(decoration);
                    if (icon.isNull())
                        icon = qvariant_cast<QPixmap>(decoration);
                    return icon.cacheKey();
                };
                // Asking twice stands for two repaints of the same dialog; the key is then also
                // kept for comparison with the other opening.
                QCOMPARE(headerIcon(), headerIcon());
                icons.push_back(headerIcon());
                dialogs.push_back(icons);
            });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    // A check that fails inside the dialog returns before its list is stored, so the count is
    // checked before dialogs[1] is read.
    QCOMPARE(dialogs.size(), std::size_t{2});
    QVERIFY(dialogs[1] == dialogs[0]);
}

void TestForm::saveWithEmptyFieldDoesNothing() {
    // Edit1 is still empty after init, and Save must return before it asks for a file name.
    Form1->SavePassword1->trigger();
    QVERIFY(dialogs_->saveRequests.empty());
    QVERIFY(dialogs_->errors.empty());
}

void TestForm::saveCancelledWritesNothing() {
    QTemporaryDir start;
    tarnwick::dirinfo0 = start.path().toStdString();
    Form1->Button1->click();
    // No answer is queued, so FakeDialogs returns nothing, which is what a cancelled dialog
    // returns.
    Form1->SavePassword1->trigger();
    QCOMPARE(dialogs_->saveRequests.size(), std::size_t{1});
    // With no remembered folder in dirinfo, the dialog opens in the start-up folder dirinfo0.
    QCOMPARE(dialogs_->saveRequests[0].initialDir, start.path());
    QVERIFY(tarnwick::FileDum.empty());
    QVERIFY(tarnwick::dirinfo.empty());
    // Neither a password file nor the dirinfo file may appear after a cancelled save.
    QVERIFY(QDir(start.path()).isEmpty());
}

void TestForm::saveDialogStartsFromRememberedFolderAndLastFile() {
    QTemporaryDir start;
    QTemporaryDir keys;
    tarnwick::dirinfo0 = start.path().toStdString();
    const QString file = keys.filePath(QStringLiteral("mail"));
    // The first save gets a file name; the empty string cancels the second, whose request is all
    // that matters.
    dialogs_->saveAnswers = {file, QString()};

    Form1->Button1->click();
    Form1->SavePassword1->trigger();
    // The name "mail" is used as chosen, with no suffix added, and the password is written as one
    // line ending in CR LF.
    QCOMPARE(readFile(file), Form1->Edit1->text().toStdString() + "\r\n");
    // The folder of the saved file is remembered in a file named dirinfo in the start-up folder,
    // not beside the password.
    QCOMPARE(readFile(start.filePath(QStringLiteral("dirinfo"))),
             keys.path().toStdString() + "\r\n");

    Form1->SavePassword1->trigger();
    QCOMPARE(dialogs_->saveRequests.size(), std::size_t{2});
    // init cleared FileDum, so the first dialog has no file name to propose; the second proposes
    // the full path saved before.
    QCOMPARE(dialogs_->saveRequests[0].fileName, QString());
    QCOMPARE(dialogs_->saveRequests[1].initialDir, keys.path());
    QCOMPARE(dialogs_->saveRequests[1].fileName, file);
    QVERIFY(dialogs_->errors.empty());
}

void TestForm::saveErrorShowsErrorBoxAndProgramRunsOn() {
    QTemporaryDir start;
    tarnwick::dirinfo0 = start.path().toStdString();
    // A folder named dirinfo stands where the save writes its file of that name, so that write
    // fails while the start-up folder itself stays writable.
    QVERIFY(QDir(start.path()).mkdir(QStringLiteral("dirinfo")));
    const QString file = start.filePath(QStringLiteral("pw.txt"));
    // One answer for the save that fails and one for the repeated save.
    dialogs_->saveAnswers = {file, file};

    QApplication::setActiveWindow(Form1);
    Form1->Button1->click();
    // Through the menu by keyboard, so the error leaves a real menu activation.
    QTest::keyClick(Form1, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(Form1->File1->isVisible());
    QTest::keyClick(Form1->File1, Qt::Key_S);
    // The save runs from the menu's own event handling, so the test waits for the error box to be
    // recorded.
    QTRY_COMPARE(dialogs_->errors.size(), std::size_t{1});
    QCOMPARE(dialogs_->errors[0].caption, Application->title());
    QCOMPARE(dialogs_->errors[0].text, QStringLiteral("File access denied."));
    QVERIFY(!QFile::exists(file));

    // The program runs on: both commands work again, and the menu still answers.
    QVERIFY(QDir(start.path()).rmdir(QStringLiteral("dirinfo")));
    Form1->Button1->click();
    // One box from before the failed save and one from the press just made.
    QCOMPARE(dialogs_->messages.size(), std::size_t{2});
    QTest::keyClick(Form1, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(Form1->File1->isVisible());
    QTest::keyClick(Form1->File1, Qt::Key_S);
    QTRY_VERIFY(QFile::exists(file));
    QCOMPARE(readFile(file), Form1->Edit1->text().toStdString() + "\r\n");
    // Still the one error from the first attempt: the repeated save added none.
    QCOMPARE(dialogs_->errors.size(), std::size_t{1});
}

void TestForm::realSaveDialogSettings() {
    QTemporaryDir keys;
    const QString previous = keys.filePath(QStringLiteral("old.txt"));
    const QString problem = qtsupport::inspectModal<QFileDialog>(
        [&] {
            // inspectModal closes the dialog without accepting it, which must count as cancelling,
            // so no name comes back.
            const auto chosen = systemDialogs().saveFile(Form1, {keys.path(), previous});
            QVERIFY(!chosen);
        },
        [&](QFileDialog* dialog) {
            QCOMPARE(dialog->parentWidget(), Form1);
            QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            // The dialog itself must not ask before an existing file is replaced.
            QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
            // With a default suffix, a name typed as "mail" would be changed.
            QVERIFY(dialog->defaultSuffix().isEmpty());
            QVERIFY(dialog->nameFilters().size() <= 1);
            QVERIFY(dialog->isSizeGripEnabled());
            QCOMPARE(dialog->directory().absolutePath(), keys.path());
            // value(0) gives an empty string when nothing is selected, so the comparison fails
            // cleanly instead of reading past the list.
            QCOMPARE(dialog->selectedFiles().value(0), previous);
        });
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestForm::realErrorBoxHasErrorIcon() {
    Application->setDialogs(nullptr);
    // The second message holds markup, which must be shown letter for letter in error boxes too.
    for (const char* message : {"File access denied.", "I/O error 5: <b>x</b>"}) {
        const QString problem = qtsupport::inspectModal<QMessageBox>(
            [&] { Application->showException(std::runtime_error(message)); },
            [&](QMessageBox* box) {
                QCOMPARE(box->windowTitle(), Application->title());
                QCOMPARE(box->text(), QString::fromLatin1(message));
                QCOMPARE(box->textFormat(), Qt::PlainText);
                QCOMPARE(shownText(box), QString::fromLatin1(message));
                QCOMPARE(box->icon(), QMessageBox::Critical);
                QCOMPARE(box->standardButtons(), QMessageBox::Ok);
            });
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

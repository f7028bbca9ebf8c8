#include "TSpinEdit.h"

#include "app/common/lengthfield.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QToolButton>

#include <algorithm>
#include <limits>

TSpinEdit::TSpinEdit(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(edit_);
    // A paste is taken whole, however long: a line edit keeps 32,767 characters by default,
    // which would cut off a number after that many blanks.
    edit_->setMaxLength(std::numeric_limits<int>::max());
    edit_->installEventFilter(this);
    for (QToolButton* button : {up_, down_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setCursor(Qt::ArrowCursor);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    up_->setAccessibleName(tr("Up"));
    down_->setAccessibleName(tr("Down"));
    connect(up_, &QToolButton::clicked, this, [this] { step(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(qApp, &QApplication::focusChanged, this, &TSpinEdit::focusMoved);
    setValue(0);
}

int TSpinEdit::value() const {
    return appshell::fieldValue(edit_->text().toStdU16String(), {min_, max_});
}

void TSpinEdit::setValue(int v) {
    edit_->setText(QString::number(appshell::clampToRange(v, {min_, max_})));
}

QString TSpinEdit::text() const {
    return edit_->text();
}

void TSpinEdit::setText(const QString& text) {
    edit_->setText(text);
}

void TSpinEdit::step(int direction) {
    setValue(
        appshell::fieldStep(edit_->text().toStdU16String(), direction * increment_, {min_, max_}));
    edit_->selectAll();
}

bool TSpinEdit::acceptsTypedText(const QString& text) const {
    return text.size() == 1 &&
           appshell::fieldAcceptsTyped(text.front().unicode(),
                                       QLocale().decimalPoint().toStdU16String());
}

// The number is brought into range when the focus leaves the field for another control of
// the window, and only then. Opening the menu, a box or another window takes the focus away
// for a while without that; and after the menu the focus can rest on the menu bar, so the
// control that takes it next takes it from there, not from the field.
void TSpinEdit::focusMoved(QWidget* old, QWidget* now) {
    if (now == edit_) {
        leaving_ = false;
        return;
    }
    if (old == edit_)
        leaving_ = true;
    if (!leaving_ || !now || now->window() != window() || qobject_cast<QMenuBar*>(now))
        return;
    leaving_ = false;
    if (const auto corrected =
            appshell::fieldValueOnFocusLoss(edit_->text().toStdU16String(), {min_, max_}))
        setValue(*corrected);
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            step(key->key() == Qt::Key_Up ? +1 : -1);
            return true;
        }
        // Ctrl combinations are control keys (copy, paste, undo...), whatever text they carry.
        const bool control = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        if (!control && !key->text().isEmpty() && !acceptsTypedText(key->text())) {
            QApplication::beep();
            return true;
        }
        break;
    }
    case QEvent::Show:
        // Screen readers land on the editor, which takes the focus: it bears the field's
        // name, given to the spin edit itself or by the label whose buddy it is.
        if (QAccessibleInterface* field = QAccessible::queryAccessibleInterface(this))
            edit_->setAccessibleName(field->text(QAccessible::Name));
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TSpinEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int buttonWidth = 15;
    const int h = height();
    edit_->setGeometry(0, 0, width(), h);
    edit_->setTextMargins(0, 0, buttonWidth, 0);
    const int x = width() - buttonWidth - 2;
    const int half = (h - 4) / 2;
    up_->setGeometry(x, 2, buttonWidth, half);
    down_->setGeometry(x, 2 + half, buttonWidth, h - 4 - half);
}

#include "secretcopy.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

namespace {

void copySelection(const QLineEdit* edit) {
    // What QLineEdit::copy() takes.
    if (edit->hasSelectedText() && edit->echoMode() == QLineEdit::Normal)
        copySecret(edit->selectedText());
}

// The Copy item of a line edit's standard menu: named so from Qt 6.5 on, found by its
// caption (in the same translation as Qt's) before.
bool isCopyAction(const QAction* action) {
    return action->objectName() == QLatin1String("edit-copy") ||
           action->text().section(QLatin1Char('\t'), 0, 0) ==
               QCoreApplication::translate("QLineEdit", "&Copy");
}

bool isCopy(const QEvent* event) {
    return event->type() == QEvent::KeyPress &&
           static_cast<const QKeyEvent*>(event)->matches(QKeySequence::Copy);
}

} // namespace

QMimeData* secretMimeData(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    return data;
}

void copySecret(const QString& text) {
    QGuiApplication::clipboard()->setMimeData(secretMimeData(text), QClipboard::Clipboard);
}

void SecretCopy::watch(QLineEdit* edit) {
    edit->installEventFilter(this);
}

void SecretCopy::watchBox(QWidget* box) {
    // Qt's message box copies nothing itself on X11 and Wayland; its text label, which the
    // mouse can select, copies the selection on Ctrl+C.
    for (QLabel* label : box->findChildren<QLabel*>())
        label->installEventFilter(this);
}

bool SecretCopy::eventFilter(QObject* watched, QEvent* event) {
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
        if (isCopy(event)) {
            copySelection(edit);
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            // The field's own menu, with its Copy making the marked copy.
            QMenu* menu = edit->createStandardContextMenu();
            for (QAction* action : menu->actions()) {
                if (isCopyAction(action)) {
                    action->disconnect(edit);
                    connect(action, &QAction::triggered, edit, [edit] { copySelection(edit); });
                }
            }
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    } else if (auto* label = qobject_cast<QLabel*>(watched)) {
        if (isCopy(event) && label->hasSelectedText()) {
            copySecret(label->selectedText());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

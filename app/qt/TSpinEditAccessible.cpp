/*
 * Presents the line edit inside a TSpinEdit to assistive technology as an editable spin box. Qt
 * asks the installed factory for an interface when an object first needs one; the factory answers
 * for a spin edit's own editor and declines other objects. The interface takes text requests from
 * the line edit and number requests from the enclosing TSpinEdit, and keeps no copy of either. A
 * connection made along with it reports later text changes.
 */
#include "TSpinEditAccessible.h"

#include "TSpinEdit.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>

namespace {

class SpinFieldAccessible final : public QAccessibleWidget,
                                  public QAccessibleTextInterface,
                                  public QAccessibleEditableTextInterface,
                                  public QAccessibleValueInterface {
public:
    SpinFieldAccessible(QLineEdit* edit, TSpinEdit* spin)
        : QAccessibleWidget(edit, QAccessible::SpinBox), spin_(spin) {}

    // The cast needs no check, as the constructor accepts nothing but a QLineEdit.
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }

    // The caller casts the void pointer straight back to the interface it asked for. The base
    // classes lie at different addresses within the object, so each case must convert to exactly
    // that base first. Other types go to QAccessibleWidget, which keeps what it offers itself.
    void* interface_cast(QAccessible::InterfaceType type) override {
        switch (type) {
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface:
            return static_cast<QAccessibleEditableTextInterface*>(this);
        case QAccessible::ValueInterface:
            return static_cast<QAccessibleValueInterface*>(this);
        default:
            return QAccessibleWidget::interface_cast(type);
        }
    }

    // The value given here is the raw text in the field, even halfway through typing, whereas
    // currentValue() asks the spin edit for a number.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return edit()->text();
        return QAccessibleWidget::text(t);
    }

    // Computed afresh on each request, so a later change of the read-only setting shows without
    // any notice to this object.
    QAccessible::State state() const override {
        QAccessible::State st = QAccessibleWidget::state();
        st.editable = !edit()->isReadOnly();
        st.readOnly = edit()->isReadOnly();
        st.selectableText = true;
        return st;
    }

    // Value: the number the field stands for, and its bounds.
    QVariant currentValue() const override { return spin_->value(); }
    // A variant that cannot be converted to an integer arrives as 0.
    void setCurrentValue(const QVariant& value) override { spin_->setValue(value.toInt()); }
    QVariant maximumValue() const override { return spin_->maxValue(); }
    QVariant minimumValue() const override { return spin_->minValue(); }
    QVariant minimumStepSize() const override { return spin_->increment(); }

    // Text.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // A line edit has at most one selection, number 0; other indexes get the empty range 0 to
        // 0.
        if (index == 0 && edit()->hasSelectedText()) {
            *start = edit()->selectionStart();
            *end = edit()->selectionEnd();
        }
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    // The interface passes an end, while QLineEdit wants a length: 2 and 5 select three
    // characters.
    void addSelection(int start, int end) override { edit()->setSelection(start, end - start); }
    void removeSelection(int) override { edit()->deselect(); }
    void setSelection(int, int start, int end) override { addSelection(start, end); }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    // A negative end means up to the end of the text. With "128", the range 1 to 3 gives "28".
    QString text(int start, int end) const override {
        return edit()->text().mid(start, end < 0 ? -1 : end - start);
    }
    int characterCount() const override { return static_cast<int>(edit()->text().size()); }
    QRect characterRect(int offset) const override {
        const QString shown = edit()->text();
        // The offset just past the last character is a valid caret position but has no character,
        // so it gives an empty rectangle too.
        if (offset < 0 || offset >= shown.size())
            return {};
        const QFontMetrics metrics(edit()->font());
        const QMargins margins = edit()->textMargins();
        const int x = margins.left() + 2 + metrics.horizontalAdvance(shown.left(offset));
        const QRect local(x, (edit()->height() - metrics.height()) / 2,
                          metrics.horizontalAdvance(shown.at(offset)), metrics.height());
        // Only the corner is mapped to the screen; the size is the same in both coordinate
        // systems.
        return QRect(edit()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    // A line edit keeps its caret in view, so the range is shown by moving the caret. The second
    // call decides where it stays: at the start.
    void scrollToSubstring(int start, int end) override {
        edit()->setCursorPosition(end);
        edit()->setCursorPosition(start);
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    // Editable text.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    // Deleting and inserting both come through here, so this one read-only check covers all three
    // edits. Replacing 1 to 3 of "128" with "0" gives "10". Setting the whole text moves the caret
    // to the end, and a changed text emits textChanged, which triggers the announcement connected
    // in the factory.
    void replaceText(int start, int end, const QString& text) override {
        if (!edit()->isReadOnly())
            edit()->setText(edit()->text().replace(start, end - start, text));
    }

private:
    // Not owned: the factory passes the line edit's parent.
    TSpinEdit* spin_;
};

// Returning null lets Qt go on to its other factories. A line edit without a parent fails the
// cast, and the comparison with editor() excludes any other line edit placed in a spin edit.
QAccessibleInterface* spinFieldFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QLineEdit"))
        return nullptr;
    auto* spin = qobject_cast<TSpinEdit*>(object->parent());
    if (!spin || spin->editor() != object)
        return nullptr;
    QLineEdit* edit = spin->editor();
    // Created once for each field: from then on, a screen reader hears every new value.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [spin] {
        QAccessibleValueChangeEvent event(spin->editor(), spin->value());
        QAccessible::updateAccessibility(&event);
    });
    return new SpinFieldAccessible(edit, spin);
}

} // namespace

// Qt asks the factory installed last first, so this belongs after QApplication has installed the
// one for its widgets. It must also precede the first request for the field's interface, because
// Qt caches interfaces by object.
void installSpinEditAccessibility() {
    QAccessible::installFactory(spinFieldFactory);
}

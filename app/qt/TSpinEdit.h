#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// An integer field with up and down buttons. Its value is the integer its text denotes,
// or the minimum when the text denotes none; it is brought into range when the field
// loses the focus to another control of its window, or is stepped.
class TSpinEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int MinValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int MaxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(int Value READ value WRITE setValue)
    Q_PROPERTY(int Increment READ increment WRITE setIncrement)

public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    int minValue() const { return min_; }
    void setMinValue(int v) { min_ = v; }
    int maxValue() const { return max_; }
    void setMaxValue(int v) { max_ = v; }
    int increment() const { return increment_; }
    void setIncrement(int v) { increment_ = v; }

    int value() const;
    void setValue(int v);

    QString text() const;
    void setText(const QString& text);

    QLineEdit* editor() const { return edit_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void step(int direction);
    bool acceptsTypedText(const QString& text) const;
    void focusMoved(QWidget* old, QWidget* now);

    QLineEdit* edit_;
    QToolButton* up_;
    QToolButton* down_;
    int min_ = 0;
    int max_ = 100;
    int increment_ = 1;
    bool leaving_ = false; // the field lost the focus, not yet to another control
};

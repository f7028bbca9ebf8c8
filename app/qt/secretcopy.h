#pragma once

#include <QObject>
#include <QString>

class QEvent;
class QLineEdit;
class QMimeData;
class QWidget;

// Copies of a password carry, beside the text, the hint that clipboard managers (KDE's
// Klipper and those following KeePassXC) read as "keep this out of the history".
QMimeData* secretMimeData(const QString& text);
void copySecret(const QString& text);

// Makes every copy that a widget's user can make a marked one: installed on a line edit
// (Ctrl+C, Ctrl+Insert, the context menu's Copy) or on a message box and its labels
// (Ctrl+C).
class SecretCopy : public QObject {
public:
    explicit SecretCopy(QObject* parent = nullptr) : QObject(parent) {}

    void watch(QLineEdit* edit);
    void watchBox(QWidget* box);

    bool eventFilter(QObject* watched, QEvent* event) override;
};

#pragma once

#include <QString>

class QWidget;

// The save-file dialog: opens in InitialDir and keeps the chosen file's full path in
// FileName, which the next use starts from.
class TSaveDialog {
public:
    explicit TSaveDialog(QWidget* owner) : owner_(owner) {}

    QString InitialDir;
    QString FileName;

    // True when the user chose a file.
    bool Execute();

private:
    QWidget* owner_;
};

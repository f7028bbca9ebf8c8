/*
 * Declares the main window, which inherits its controls from the generated Ui::TForm1 and adds the
 * command handlers.
 */
#pragma once

#include "app/common/unit1.h"

#include <QMainWindow>

#include "TSaveDialog.h"
#include "ui_Unit1.h"

class TForm1 : public QMainWindow, public Ui::TForm1 {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    TSaveDialog SaveDialog1;

    void Button1Click();
    void SavePassword1Click();
    void Exit1Click();
};

extern TForm1* Form1;

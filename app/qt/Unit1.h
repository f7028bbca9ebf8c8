#pragma once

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

// The program's own start-up and end-of-run work.
void Unit1Initialization();
void Unit1Finalization();

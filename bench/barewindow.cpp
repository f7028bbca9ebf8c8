// A bare Qt window for comparison with the program's: a main window with a menu bar and
// the same kinds of widgets at the same places, and no logic beyond the button showing a
// message box.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Save Password"));
    QObject::connect(file->addAction(QStringLiteral("Exit")), &QAction::triggered, &app,
                     &QApplication::quit);

    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    auto* edit = new QLineEdit(central);
    edit->setReadOnly(true);
    edit->setGeometry(89, 14, 624, 25);
    auto* spin = new QSpinBox(central);
    spin->setRange(2, 100);
    spin->setValue(8);
    spin->setGeometry(30, 14, 51, 27);
    auto* button = new QPushButton(QStringLiteral("Generate new PW"), central);
    button->setGeometry(120, 48, 181, 31);
    auto* check = new QCheckBox(QStringLiteral("Include some special characters"), central);
    check->setGeometry(120, 86, 521, 17);
    (new QLabel(QStringLiteral("Digits for PW"), central))->setGeometry(15, 48, 80, 17);
    (new QLabel(QStringLiteral("Made by nobody"), central))->setGeometry(355, 126, 366, 17);

    QObject::connect(button, &QPushButton::clicked, &window, [&window] {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("barewindow"),
                        QStringLiteral("Button clicked"), QMessageBox::Ok, &window);
        box.exec();
    });

    // The client area is the menu bar above 153 pixels of controls, as in the program.
    window.resize(723, 153 + window.menuBar()->heightForWidth(723));
    window.show();
    return app.exec();
}

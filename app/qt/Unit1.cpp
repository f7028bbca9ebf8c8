/*
 * Builds the main window and links its controls to commands that know nothing of Qt. Generating
 * and saving are calls into shared code, which receives callbacks and reads or updates the
 * controls through them. The global Form1 is shared with main, which creates the window and
 * deletes it if it still exists after the event loop.
 */
#include "Unit1.h"

#include "TApplication.h"
#include "accesskeys.h"
#include "app/common/generate.h"
#include "app/common/layout.h"
#include "clientsize.h"
#include "secretcopy.h"
#include "storage/savepassword.h"

#include <QFont>

// Null until the constructor has returned in main, and again after either place that deletes the
// window.
TForm1* Form1 = nullptr;

namespace {

QString fromProgram(const std::string& s) {
    return QString::fromStdString(s);
}
std::string toProgram(const QString& s) {
    return s.toStdString();
}

// A size in pixels does not vary with the screen's DPI, unlike one in points.
QFont tahoma(int pixelSize) {
    QFont font(QString::fromLatin1(layout::fontName.data(),
                                   static_cast<qsizetype>(layout::fontName.size())));
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), SaveDialog1(this) {
    setupUi(this);
    setFont(tahoma(layout::fontHeight));
    CheckBox1->setFont(tahoma(layout::checkBoxFontHeight));
    assignAccessKeys(MainMenu1);
    // The menu bar takes its height from the window's own area, so it is added: a 200 pixel client
    // area under a 22 pixel bar needs 222. It is measured after the font and captions are set,
    // since both can affect it.
    resize(layout::clientWidth,
           layout::clientHeight + MainMenu1->heightForWidth(layout::clientWidth));
    keepClientSizeWhenFrameChanges(this);
    Edit1->setFocus();
    // Owned by the field: its copies carry the clipboard managers' "secret" hint.
    (new SecretCopy(Edit1))->watch(Edit1);

    // An error that escapes a command is reported by the application object, before it
    // could unwind through the toolkit's code that called the command.
    connect(Button1, &QPushButton::clicked, this,
            [this] { Application->runCommand([this] { Button1Click(); }); });
    connect(SavePassword1, &QAction::triggered, this,
            [this] { Application->runCommand([this] { SavePassword1Click(); }); });
    connect(Exit1, &QAction::triggered, this, &TForm1::Exit1Click);
}

void TForm1::Button1Click() {
    // The length goes over as raw text, so generate() does the parsing. Latin-1 turns each byte of
    // the password into exactly one character.
    appshell::generate({
        .includeSpecial = [this] { return CheckBox1->isChecked(); },
        .lengthText = [this] { return SpinEdit1->text().toStdU16String(); },
        .showLength = [this](int length) { SpinEdit1->setValue(length); },
        .showPassword =
            [this](const std::string& password) { Edit1->setText(QString::fromLatin1(password)); },
        .showMessage =
            [](const std::string& text) { Application->messageBox(QString::fromLatin1(text)); },
    });
}

void TForm1::SavePassword1Click() {
    tarnwick::savePassword({
        .password = [] { return toProgram(Form1->Edit1->text()); },
        .chooseFile = [this](const std::string& initialDir) -> std::optional<std::string> {
            SaveDialog1.InitialDir = fromProgram(initialDir);
            // Cancelling gives no value rather than an empty path; FileName is read only after the
            // dialog was accepted.
            if (!SaveDialog1.Execute())
                return std::nullopt;
            return toProgram(SaveDialog1.FileName);
        },
    });
}

// The delete destroys this very object, so the lines after it may use globals only. With Form1
// reset, the delete in main does nothing.
void TForm1::Exit1Click() {
    delete Form1;
    Form1 = nullptr;
    Application->halt();
}

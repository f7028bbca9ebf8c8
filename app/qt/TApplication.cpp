#include "TApplication.h"

#include "TSpinEditAccessible.h"
#include "app/common/unit1.h"
#include "rtl/apptitle.h"
#include "secretcopy.h"
#include "waylandmodal.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QImage>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QSettings>
#include <QSpacerItem>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

TApplication* Application = nullptr;

namespace {

// Qt's file system model answers the detail view's header with a new blank picture at every
// paint, which the header makes into a new icon, and Qt's pixmap cache keeps every one that
// is drawn (keyed by the icon, up to its limit of 10 MiB): the memory grew with every Save.
// The picture is made into an icon once and shared; the header looks the same.
class SharedHeaderIconModel final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        QVariant data = QIdentityProxyModel::headerData(section, orientation, role);
        if (role != Qt::DecorationRole || data.typeId() != QMetaType::QImage)
            return data;
        static const QIcon blank(QPixmap::fromImage(qvariant_cast<QImage>(data)));
        return blank;
    }
};

class SystemDialogs final : public DialogProvider {
public:
    void message(QWidget* owner, const QString& caption, const QString& text) override {
        // The text holds the password.
        show(QMessageBox::NoIcon, owner, caption, text, true);
    }
    void error(QWidget* owner, const QString& caption, const QString& text) override {
        show(QMessageBox::Critical, owner, caption, text, false);
    }
    std::optional<QString> saveFile(QWidget* owner, const SaveDialogRequest& request) override {
        QFileDialog dialog(owner);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setSizeGripEnabled(true);
        // Owned by the dialog also where a native dialog leaves it unused.
        dialog.setProxyModel(new SharedHeaderIconModel(&dialog));
        if (!request.initialDir.isEmpty())
            dialog.setDirectory(request.initialDir);
        // The previous file, given as its folder and its name, which every kind of dialog
        // shows: Qt's own, the GTK one and the desktop portal's.
        if (!request.fileName.isEmpty())
            dialog.selectFile(request.fileName);
        markModalForCompositor(&dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }

private:
    static void show(QMessageBox::Icon icon, QWidget* owner, const QString& caption,
                     const QString& text, bool secret) {
        QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
        // A password can look like markup ("Ab<b>xyz"); it is shown exactly as drawn.
        box.setTextFormat(Qt::PlainText);
        SecretCopy marked;
        if (secret)
            marked.watchBox(&box);
        box.setWindowModality(Qt::ApplicationModal);
        keepCaptionWhole(box);
        markModalForCompositor(&box);
        box.exec();
    }

    // Where Qt draws the title bar itself (Wayland without server-side decorations), it
    // centres the caption in its 14-pixel font and cuts it where the title-bar buttons
    // begin, on both sides about 80 pixels from the edge; the box is made wide enough.
    // QMessageBox sizes itself from its layout, so the width goes in as a spacer.
    static void keepCaptionWhole(QMessageBox& box) {
        auto* grid = qobject_cast<QGridLayout*>(box.layout());
        if (!grid)
            return;
        QFont titleFont = QGuiApplication::font();
        titleFont.setPixelSize(14);
        constexpr int buttonsAndMargins = 2 * 80;
        const int width =
            QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + buttonsAndMargins;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
};

// Qt's widgets ask the style for a new copy of a standard icon for every box, dialog and file
// they show, and Qt's pixmap cache keeps each copy that is drawn (keyed by the icon, up to its
// limit of 10 MiB): the memory grew with every Generate and every Save. Each standard icon is
// made once and shared, as Qt shares the icons of an icon theme.
class SharedIconsStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (option)
            return QProxyStyle::standardIcon(icon, option, widget);
        auto [it, made] = icons_.try_emplace(icon);
        if (made)
            it->second = QProxyStyle::standardIcon(icon, nullptr, widget);
        return it->second;
    }

private:
    mutable std::map<StandardPixmap, QIcon> icons_;
};

// Windows lets a plain key act as a control's access key while the focus is on a button,
// which takes no typed characters; the same holds here.
bool clickByAccessKey(QAbstractButton* focused, const QKeyEvent* key) {
    if (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier) || key->text().size() != 1)
        return false;
    const QKeySequence wanted = QKeySequence::mnemonic(QStringLiteral("&") + key->text());
    for (QAbstractButton* button : focused->window()->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->isEnabled() && !button->shortcut().isEmpty() &&
            button->shortcut() == wanted) {
            button->setFocus(Qt::ShortcutFocusReason);
            button->click();
            return true;
        }
    }
    return false;
}

QLoggingCategory::CategoryFilter qtLogFilter = nullptr;

// Qt's accessibility and clipboard debug output quotes the texts it passes on, and so the
// passwords; it stays off even when the environment turns debug output on.
void keepPasswordsOutOfLogs(QLoggingCategory* category) {
    if (qtLogFilter)
        qtLogFilter(category);
    const QByteArrayView name(category->categoryName());
    if (name.startsWith("qt.accessibility") || name.startsWith("qt.qpa.clipboard")) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
    }
}

// Qt's file dialog keeps its folder history and last folder in the user's "QtProject"
// settings, read when it opens and written when it closes. The program keeps no settings:
// those are pointed at a place that cannot be created, so they are neither read nor written.
void keepToolkitSettingsAway() {
    QSettings::setDefaultFormat(QSettings::IniFormat);
    const QString nowhere = QStringLiteral("/dev/null");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
}

// A window that a modal box blocks can still be raised and focused by the window system
// (sway raises a clicked window); the box would then hide behind a window that takes no
// input. Whenever the blocked window becomes active, the box is put back on top. Wayland
// lets a client neither raise a window nor take the focus (sway only marks a window that
// asks as urgent); a window that is shown anew goes on top with the focus, so there the
// box is hidden and shown again, which keeps it open, in place and modal.
QPointer<QWidget> activeModalBox; // the modal box that last had the focus

void keepModalBoxOnTop(QObject* receiver) {
    QWidget* modal = QApplication::activeModalWidget();
    auto* window = qobject_cast<QWidget*>(receiver);
    if (!modal || !window || !window->isWindow())
        return;
    // A popup of the modal window itself (the save dialog's completer) is no window that
    // the modal one blocks.
    if (window != modal && window->windowType() != Qt::Window)
        return;
    if (window == modal) {
        activeModalBox = modal;
        return;
    }
    // Only a window that takes the focus from the box, not one that keeps it a moment
    // longer while the box is being shown.
    if (activeModalBox != modal || !modal->isVisible() || !modal->windowHandle())
        return;
    QWindow* handle = modal->windowHandle();
    if (!handle->isVisible())
        return;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        handle->setVisible(false);
        handle->setVisible(true);
    }
    modal->raise();
    modal->activateWindow();
}

} // namespace

DialogProvider& systemDialogs() {
    static SystemDialogs dialogs;
    return dialogs;
}

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), dialogs_(&systemDialogs()) {
    qtLogFilter = QLoggingCategory::installFilter(keepPasswordsOutOfLogs);
    setDesktopFileName(QStringLiteral(TARNWICK_APP_ID));
#ifdef TARNWICK_TAHOMA_FILE
    // The window is laid out for Tahoma; Wine's metric twin keeps its texts inside their
    // boxes where the real one is missing.
    if (QFile::exists(QStringLiteral(TARNWICK_TAHOMA_FILE)))
        QFontDatabase::addApplicationFont(QStringLiteral(TARNWICK_TAHOMA_FILE));
#endif
    // One small image: X11 copies every size of the window icon into a property of every
    // window shown, the main window and each box alike. Docks and menus take the larger
    // images from the installed icon theme.
    setWindowIcon(QIcon(QStringLiteral(":/icons/tarnwick-48.png")));
    keepToolkitSettingsAway();
    installSpinEditAccessibility();
    // QApplication owns its style; as a child of the application it is also seen to.
    auto* shared = new SharedIconsStyle(style()->name());
    shared->setParent(this);
    setStyle(shared);
    // The title comes from the name the program was started by, a link's own name too, as
    // on Windows; Qt's applicationFilePath() is the file a link leads to.
    std::string started = rtl::startedPath();
    if (started.empty())
        started = QDir::toNativeSeparators(applicationFilePath()).toStdString();
    title_ = QString::fromStdString(rtl::applicationTitle(started));
    Application = this;
}

TApplication::~TApplication() {
    if (Application == this)
        Application = nullptr;
}

QWidget* TApplication::boxOwner() const {
    QWidget* active = activeWindow();
    return active ? active : mainWindow_;
}

void TApplication::messageBox(const QString& text) {
    dialogs_->message(boxOwner(), title_, text);
}

void TApplication::showException(const std::exception& e) {
    // Error texts are UTF-8 whatever the locale, as the Windows program reads them too.
    dialogs_->error(boxOwner(), title_, QString::fromUtf8(e.what()));
}

int TApplication::run(QMainWindow* mainWindow) {
    mainWindow_ = mainWindow;
    mainWindow->show();
    return exec();
}

void TApplication::halt() {
    Unit1Finalization();
    (void)std::fflush(nullptr); // nothing is left to report a failure to
    // Ending here, inside the event handler, keeps control from ever going back to the
    // widget that ran the command; the OS releases the window system connection.
    std::_Exit(0);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        keepModalBoxOnTop(receiver);
    bool handled = false;
    runCommand([&] {
        if (event->type() == QEvent::KeyPress) {
            auto* button = qobject_cast<QAbstractButton*>(receiver);
            if (button && clickByAccessKey(button, static_cast<QKeyEvent*>(event))) {
                handled = true;
                return;
            }
        }
        handled = QApplication::notify(receiver, event);
    });
    return handled;
}

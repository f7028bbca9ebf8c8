#include "clientsize.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Watches the window's resizes. When the frame margins have changed since the last one
// (the title bar moved from the compositor to Qt or back), the outer size the compositor
// knew then (`staleOuter_`) and the client size then (`wanted_`) are kept: every resize to
// that outer size gives the client size back, also those of configures the compositor sent
// before it saw the correction. A resize to any other size (the user's, a maximized
// window's) ends that.
class ClientSizeKeeper : public QObject {
public:
    explicit ClientSizeKeeper(QWidget* window) : QObject(window), window_(window) {
        // The size goes back after the resize that is being delivered, not within it.
        restore_.setSingleShot(true);
        restore_.setInterval(0);
        connect(&restore_, &QTimer::timeout, this, &ClientSizeKeeper::restore);
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::Resize)
            return false;
        const QWindow* handle = window_->windowHandle();
        if (!handle)
            return false;
        // The widget's own size: the event Qt forwards can be an earlier one of several,
        // delivered when the widget has already taken the latest size.
        const QSize size = window_->size();
        const QMargins margins = handle->frameMargins();
        if (known_ && margins != margins_) {
            staleOuter_ = size_.grownBy(margins_);
            wanted_ = size_;
        }
        size_ = size;
        margins_ = margins;
        known_ = true;
        if (staleOuter_.isEmpty() || size == wanted_)
            return false;
        const bool normal =
            (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) == 0;
        if (normal && size.grownBy(margins) == staleOuter_)
            restore_.start();
        else
            staleOuter_ = QSize();
        return false;
    }

private:
    void restore() { window_->resize(wanted_); }

    QWidget* window_;
    QTimer restore_;
    bool known_ = false;
    QSize size_;
    QMargins margins_;
    QSize staleOuter_;
    QSize wanted_;
};

} // namespace

void keepClientSizeWhenFrameChanges(QWidget* window) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    new ClientSizeKeeper(window); // owned by the window
}

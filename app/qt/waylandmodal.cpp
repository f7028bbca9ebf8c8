#include "waylandmodal.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstdint>
#include <cstring>

namespace {

// The requests of gtk_shell1 and gtk_surface1 (version 1) up to the ones used, and their
// events, which libwayland must know to read them.
const wl_interface* noTypes[6] = {};

const wl_message gtkSurfaceRequests[] = {
    {"set_dbus_properties", "?s?s?s?s?s?s", noTypes},
    {"set_modal", "", noTypes},
};
const wl_message gtkSurfaceEvents[] = {{"configure", "a", noTypes}};
const wl_interface gtkSurfaceInterface = {"gtk_surface1",     1, 2,
                                          gtkSurfaceRequests, 1, gtkSurfaceEvents};

const wl_interface* getGtkSurfaceTypes[] = {&gtkSurfaceInterface, &wl_surface_interface};
const wl_message gtkShellRequests[] = {{"get_gtk_surface", "no", getGtkSurfaceTypes}};
const wl_message gtkShellEvents[] = {{"capabilities", "u", noTypes}};
const wl_interface gtkShellInterface = {"gtk_shell1", 1, 1, gtkShellRequests, 1, gtkShellEvents};

constexpr std::uint32_t getGtkSurface = 0;
constexpr std::uint32_t setModal = 1;

void onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, gtkShellInterface.name) == 0)
        *static_cast<std::uint32_t*>(data) = name;
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

// The compositor's gtk_shell1, bound on first use on a queue of its own, so that Qt's
// queue sees nothing of the look-up; null where the compositor offers none.
wl_proxy* gtkShell(wl_display* display) {
    static bool looked = false;
    static wl_proxy* shell = nullptr;
    if (looked)
        return shell;
    looked = true;
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    std::uint32_t name = 0;
    wl_registry_add_listener(registry, &registryListener, &name);
    if (wl_display_roundtrip_queue(display, queue) >= 0 && name != 0) {
        shell = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &gtkShellInterface, 1));
        // Its events (one, the capabilities) go to Qt's queue, which skips them.
        wl_proxy_set_queue(shell, nullptr);
    }
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    wl_event_queue_destroy(queue);
    return shell;
}

void markShownWindow(QWindow* window) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    auto* surface = static_cast<wl_proxy*>(native->nativeResourceForWindow("surface", window));
    if (!display || !surface)
        return;
    wl_proxy* shell = gtkShell(display);
    if (!shell)
        return;
    wl_proxy* gtkSurface =
        wl_proxy_marshal_flags(shell, getGtkSurface, &gtkSurfaceInterface, 1, 0, nullptr, surface);
    if (!gtkSurface)
        return;
    wl_proxy_marshal_flags(gtkSurface, setModal, nullptr, 1, 0);
    wl_display_flush(display);
    // Version 1 has no request that ends it; the compositor drops it with the surface.
    wl_proxy_destroy(gtkSurface);
}

} // namespace

void markModalForCompositor(QWidget* dialog) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    (void)dialog->winId(); // makes its QWindow
    QWindow* window = dialog->windowHandle();
    if (!window)
        return;
    // Qt gives the surface its window role when the window is shown, and draws it once the
    // compositor has answered, at the first expose: the mark goes in between, as each
    // showing makes a new role.
    class Marker : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Hide) {
                marked_ = false;
            } else if (event->type() == QEvent::Expose && !marked_) {
                marked_ = true;
                markShownWindow(static_cast<QWindow*>(watched));
            }
            return false;
        }

    private:
        bool marked_ = false;
    };
    window->installEventFilter(new Marker(dialog));
}

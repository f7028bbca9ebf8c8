/*
 * Finds out whether a window can be opened before Qt is started. gather() does all the looking:
 * environment, Wayland socket, plugin folders. whyNoWindow() judges only the facts it is given,
 * and one platform that is not ruled out is enough to let the start go ahead.
 */
#include "displaycheck.h"

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace displaycheck {

namespace {

// An unset variable and an empty one look the same to callers; a null pointer must not reach
// std::string.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool socketAnswers(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing null, so a length equal to the array's size is already
    // too long.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A socket file left behind with nobody listening refuses the connection, so this tells more
    // than whether the file exists.
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// The folders Qt searches for platform plugins: QT_QPA_PLATFORM_PLUGIN_PATH itself, and
// "platforms" in each library path (QT_PLUGIN_PATH's entries and Qt's own plugin folder).
bool waylandPluginInstalled() {
    QStringList folders;
    const QString platformPath = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!platformPath.isEmpty())
        folders << platformPath;
    const QStringList libraryPaths =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts)
        << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& path : libraryPaths)
        folders << path + QStringLiteral("/platforms");
    // A folder that does not exist lists no files and so counts as having no plugin.
    return std::ranges::any_of(folders, [](const QString& folder) {
        return !QDir(folder).entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty();
    });
}

} // namespace

Facts gather() {
    Facts facts;
    const std::string chosen = env("QT_QPA_PLATFORM");
    const std::string waylandName = env("WAYLAND_DISPLAY");
    facts.x11Set = !env("DISPLAY").empty();
    if (!chosen.empty()) {
        // Options after a colon are dropped: "wayland:x;xcb" gives "wayland" and "xcb".
        for (const QString& name : QString::fromStdString(chosen).split(QLatin1Char(';')))
            facts.platforms.push_back(name.section(QLatin1Char(':'), 0, 0).toStdString());
    } else {
        // Qt 6's order on Unix: Wayland in a Wayland session, then X11, then its default.
        if (!waylandName.empty() || env("XDG_SESSION_TYPE") == "wayland")
            facts.platforms.emplace_back("wayland");
        facts.platforms.emplace_back("xcb");
    }
    // libwayland's own rule for the socket's path.
    facts.waylandName = waylandName.empty() ? "wayland-0" : waylandName;
    // An X11 start asks nothing of Wayland: no connection, no look into Qt's plugins.
    if (std::ranges::none_of(facts.platforms,
                             [](const std::string& name) { return name.rfind("wayland", 0) == 0; }))
        return facts;
    const std::string runtimeDir = env("XDG_RUNTIME_DIR");
    // An absolute name is the path itself; otherwise "wayland-0" in /run/user/1000 becomes
    // /run/user/1000/wayland-0. With neither an absolute name nor a runtime folder, the display
    // counts as not answering.
    if (facts.waylandName.front() == '/')
        facts.waylandAnswers = socketAnswers(facts.waylandName);
    else if (!runtimeDir.empty())
        facts.waylandAnswers = socketAnswers(runtimeDir + "/" + facts.waylandName);
    facts.waylandPlugin = facts.waylandAnswers && waylandPluginInstalled();
    return facts;
}

// Returns nothing at the first platform that may work, so the code after the loop runs only when
// every listed one is ruled out.
std::optional<std::string> whyNoWindow(const Facts& facts) {
    bool wantsWayland = false;
    bool wantsX11 = false;
    for (const std::string& name : facts.platforms) {
        if (name.rfind("wayland", 0) == 0) {
            wantsWayland = true;
            if (facts.waylandAnswers && facts.waylandPlugin)
                return std::nullopt;
        } else if (name == "xcb") {
            wantsX11 = true;
            if (facts.x11Set)
                return std::nullopt;
        } else {
            // Any other name, such as "offscreen", cannot be judged from these facts.
            return std::nullopt;
        }
    }
    const std::string start = "cannot open a window: ";
    // Tested first, because here the display does answer and only the plugin can be at fault.
    if (wantsWayland && facts.waylandAnswers)
        return start + "the Wayland display \"" + facts.waylandName +
               "\" needs Qt's Wayland platform plugin, which is not installed "
               "(install the package qt6-wayland)";
    // With both platforms wanted and neither available, one line names both causes.
    if (wantsWayland)
        return start + "the Wayland display \"" + facts.waylandName + "\" does not answer" +
               (wantsX11 ? " and DISPLAY is not set" : "");
    return start + "no display (set WAYLAND_DISPLAY or DISPLAY)";
}

} // namespace displaycheck

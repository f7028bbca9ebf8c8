// guiprobe: starts a program on the X display in DISPLAY and measures, as seen from the X
// server, the time from exec to its main window being mapped, its resident memory once
// idle, and the time from a click on a button to its message box being mapped.
//
//   guiprobe --title TITLE --box-title TITLE [--clicks K] [--idle-ms MS]
//            [--click X,Y] -- PROGRAM [ARGS...]
//
// --click gives the button's centre in the main window's client area; a negative Y counts
// from the client area's bottom edge. Prints one line of key=value figures: startup_ms,
// startup_cpu_ms (CPU time of all the program's threads up to the map), rss_kb and pss_kb,
// clicks_ms, one figure per click, and clicks_cpu_ms, the program's CPU time for each.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

struct Options {
    std::string title;
    std::string boxTitle;
    int clicks = 5;
    int idleMs = 1000;
    int clickX = 210;
    int clickY = -90;
    std::vector<char*> command;
};

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: guiprobe --title TITLE --box-title TITLE [--clicks K] "
                         "[--idle-ms MS] [--click X,Y] -- PROGRAM [ARGS...]\n");
    std::exit(2);
}

Options parseOptions(int argc, char** argv) {
    Options o;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc)
            usage();
        const char* value = argv[++i];
        if (arg == "--title")
            o.title = value;
        else if (arg == "--box-title")
            o.boxTitle = value;
        else if (arg == "--clicks")
            o.clicks = std::atoi(value);
        else if (arg == "--idle-ms")
            o.idleMs = std::atoi(value);
        else if (arg == "--click") {
            if (std::sscanf(value, "%d,%d", &o.clickX, &o.clickY) != 2)
                usage();
        } else
            usage();
    }
    for (; i < argc; ++i)
        o.command.push_back(argv[i]);
    if (o.command.empty() || o.title.empty() || o.boxTitle.empty() || o.clicks < 0)
        usage();
    o.command.push_back(nullptr);
    return o;
}

// Windows of other programs come and go between an event and the request about it; a
// request on a window that is gone fails harmlessly instead of ending the probe.
int ignoreXError(::Display*, XErrorEvent*) {
    return 0;
}

class Display {
public:
    Display() : dpy_(XOpenDisplay(nullptr)) {
        if (dpy_ == nullptr)
            throw std::runtime_error("cannot open the X display");
        XSetErrorHandler(ignoreXError);
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(dpy_, &event, &error, &major, &minor))
            throw std::runtime_error("the X server has no XTEST extension");
        root_ = DefaultRootWindow(dpy_);
        netWmName_ = XInternAtom(dpy_, "_NET_WM_NAME", False);
        wmProtocols_ = XInternAtom(dpy_, "WM_PROTOCOLS", False);
        wmDelete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
        XSelectInput(dpy_, root_, SubstructureNotifyMask);
        XSync(dpy_, False);
    }
    ~Display() { XCloseDisplay(dpy_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Waits until `accept` takes an event or the deadline passes. New top-level windows are
    // watched for their own map and unmap as soon as they are created.
    bool waitFor(Clock::time_point deadline, const std::function<bool(const XEvent&)>& accept) {
        for (;;) {
            while (XPending(dpy_) > 0) {
                XEvent ev;
                XNextEvent(dpy_, &ev);
                if (ev.type == CreateNotify && ev.xcreatewindow.parent == root_ &&
                    !ev.xcreatewindow.override_redirect) {
                    XSelectInput(dpy_, ev.xcreatewindow.window, StructureNotifyMask);
                    XFlush(dpy_);
                    // A window mapped before the selection took effect is reported here.
                    XWindowAttributes attrs;
                    if (XGetWindowAttributes(dpy_, ev.xcreatewindow.window, &attrs) &&
                        attrs.map_state != IsUnmapped) {
                        XEvent mapped{};
                        mapped.type = MapNotify;
                        mapped.xmap.window = ev.xcreatewindow.window;
                        mapped.xmap.event = ev.xcreatewindow.window;
                        if (accept(mapped))
                            return true;
                    }
                }
                if (accept(ev))
                    return true;
            }
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero())
                return false;
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
            timeval tv{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(ConnectionNumber(dpy_), &fds);
            select(ConnectionNumber(dpy_) + 1, &fds, nullptr, nullptr, &tv);
        }
    }

    std::string name(Window w) {
        for (const Atom property : {netWmName_, static_cast<Atom>(XA_WM_NAME)}) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(dpy_, w, property, 0, 1024, False, AnyPropertyType, &type,
                                   &format, &count, &after, &data) == Success &&
                data != nullptr) {
                std::string text(reinterpret_cast<char*>(data), count);
                XFree(data);
                if (format == 8 && !text.empty())
                    return text;
            }
        }
        return {};
    }

    // The window's client area on the screen: left, top, width, height.
    std::optional<std::array<int, 4>> clientArea(Window w) {
        XWindowAttributes attrs;
        Window child = None;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(dpy_, w, &attrs) ||
            !XTranslateCoordinates(dpy_, w, root_, 0, 0, &x, &y, &child))
            return std::nullopt;
        return std::array<int, 4>{x, y, attrs.width, attrs.height};
    }

    void movePointer(int x, int y) {
        XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), x, y, CurrentTime);
        XSync(dpy_, False);
    }

    void click() {
        XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
        XFlush(dpy_);
    }

    // Asks the window to close, as its title bar's close button does.
    void close(Window w) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = wmProtocols_;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(wmDelete_);
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy_, w, False, NoEventMask, &ev);
        XFlush(dpy_);
    }

private:
    ::Display* dpy_;
    Window root_;
    Atom netWmName_;
    Atom wmProtocols_;
    Atom wmDelete_;
};

long statusField(pid_t pid, const std::string& field, const char* file = "status") {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return -1;
}

// CPU time the process has used so far, all its threads, in milliseconds.
double cpuMs(pid_t pid) {
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (in >> ns)
            total += static_cast<double>(ns) / 1e6;
    }
    return total;
}

void appendFigure(std::string& list, double value) {
    std::ostringstream figure;
    figure.precision(2);
    figure << std::fixed << (list.empty() ? "" : ",") << value;
    list += figure.str();
}

bool alive(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

class Child {
public:
    explicit Child(std::vector<char*>& command) {
        const int err = posix_spawnp(&pid_, command[0], nullptr, nullptr, command.data(), environ);
        if (err != 0)
            throw std::runtime_error(std::string("cannot start ") + command[0] + ": " +
                                     std::strerror(err));
    }
    ~Child() {
        if (alive(pid_)) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

int probe(const Options& o) {
    Display display;
    const auto isMapOf = [&](const std::string& title, Window& found) {
        return [&display, &found, title](const XEvent& ev) {
            if (ev.type != MapNotify || ev.xmap.event != ev.xmap.window)
                return false;
            if (display.name(ev.xmap.window) != title)
                return false;
            found = ev.xmap.window;
            return true;
        };
    };

    std::vector<char*> command = o.command;
    const auto start = Clock::now();
    Child child(command);
    Window mainWindow = None;
    if (!display.waitFor(start + std::chrono::seconds(30), isMapOf(o.title, mainWindow)))
        throw std::runtime_error("no window titled \"" + o.title + "\" was mapped");
    const double startupMs = msSince(start, Clock::now());
    const double startupCpuMs = cpuMs(child.pid());

    std::this_thread::sleep_for(std::chrono::milliseconds(o.idleMs));
    if (!alive(child.pid()))
        throw std::runtime_error("the program ended on its own");
    const long rssKb = statusField(child.pid(), "VmRSS");
    const long pssKb = statusField(child.pid(), "Pss", "smaps_rollup");

    std::string clicks;
    if (o.clicks > 0) {
        const auto area = display.clientArea(mainWindow);
        if (!area)
            throw std::runtime_error("the main window went away");
        const auto [left, top, width, height] = *area;
        display.movePointer(left + (o.clickX < 0 ? width + o.clickX : o.clickX),
                            top + (o.clickY < 0 ? height + o.clickY : o.clickY));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string clicksCpu;
    for (int i = 0; i < o.clicks; ++i) {
        Window box = None;
        const double cpuBefore = cpuMs(child.pid());
        const auto clicked = Clock::now();
        display.click();
        if (!display.waitFor(clicked + std::chrono::seconds(10), isMapOf(o.boxTitle, box)))
            throw std::runtime_error("no message box titled \"" + o.boxTitle +
                                     "\" was mapped after a click");
        const double ms = msSince(clicked, Clock::now());
        appendFigure(clicks, ms);
        appendFigure(clicksCpu, cpuMs(child.pid()) - cpuBefore);
        display.close(box);
        if (!display.waitFor(Clock::now() + std::chrono::seconds(10), [box](const XEvent& ev) {
                return (ev.type == UnmapNotify && ev.xunmap.window == box) ||
                       (ev.type == DestroyNotify && ev.xdestroywindow.window == box);
            }))
            throw std::runtime_error("the message box did not close");
        // Lets the program settle back into its idle loop before the next click.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    std::printf("startup_ms=%.2f startup_cpu_ms=%.2f rss_kb=%ld pss_kb=%ld clicks_ms=%s "
                "clicks_cpu_ms=%s\n",
                startupMs, startupCpuMs, rssKb, pssKb, clicks.empty() ? "-" : clicks.c_str(),
                clicksCpu.empty() ? "-" : clicksCpu.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);
    try {
        return probe(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "guiprobe: %s\n", e.what());
        return 1;
    }
}

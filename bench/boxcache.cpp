// The smallest Qt program that shows why the program's memory grew with every Generate:
// a QMessageBox made, shown, drawn and destroyed COUNT times, as the Generate command does.
// Where the platform theme puts icons on dialog buttons (Qt's own X11 theme does), each box's
// OK button gets a new copy of the style's icon, and QPixmapCache keeps every copy drawn,
// keyed by the icon, until its limit (10 MiB): the heap grows by about 2 KiB per box.
// With --shared-icon every box's button shows one icon, and the heap stays all but flat
// (the program shares every standard icon through its style).
//
// Usage: boxcache [--shared-icon] [COUNT [EVERY]] (on an X display: QT_QPA_PLATFORM=xcb).
// Prints the boxes made, the heap in use (mallinfo2) and VmRSS in KiB, every EVERY boxes.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long rssKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    bool shared = false;
    int numbers[2] = {1000, 100};
    int given = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--shared-icon") == 0)
            shared = true;
        else if (given < 2)
            numbers[given++] = std::atoi(argv[i]);
    }
    const int count = numbers[0];
    const int every = numbers[1] > 0 ? numbers[1] : 1;
    QIcon sharedIcon;
    std::printf("boxes heap_kib rss_kib%s\n", shared ? " (shared icon)" : "");
    for (int i = 0; i <= count; ++i) {
        if (i > 0) {
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("boxcache"),
                            QStringLiteral("PW generated: abcdefgh"), QMessageBox::Ok);
            QAbstractButton* ok = box.button(QMessageBox::Ok);
            if (shared && !ok->icon().isNull()) {
                if (sharedIcon.isNull())
                    sharedIcon = ok->icon();
                ok->setIcon(sharedIcon);
            }
            box.show();
            QApplication::processEvents();
            (void)box.grab(); // drawn, as a user sees it
            box.close();
        }
        if (i % every == 0)
            std::printf("%d %zu %ld\n", i, mallinfo2().uordblks / 1024, rssKiB());
    }
    return 0;
}

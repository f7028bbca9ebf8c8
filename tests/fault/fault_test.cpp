// Faults and long runs through the real window with the boxes and the save dialog faked:
// failing saves must be reported and leave nothing open behind them, and a long series of
// Generate commands must not make the program grow.
#include "TApplication.h"
#include "Unit1.h"
#include "rtl/ioerror.h"
#include "storage/savefolder.h"
#include "tests/support/qtsupport.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TARNWICK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNWICK_ASAN 1
#endif
#endif
#ifdef TARNWICK_ASAN
// From the sanitizer's allocator interface (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace fs = std::filesystem;

namespace {

std::string message(int code) {
    return rtl::ioErrorMessage(code);
}

// A fresh start-up folder and a window made the way start-up makes them.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        fs::current_path(start);
        Unit1Initialization();
        Application->setDialogs(&dialogs);
        Form1 = new TForm1;
        Form1->show();
        QCoreApplication::processEvents();
    }

    void TearDown() override {
        delete Form1;
        Form1 = nullptr;
        Unit1Finalization();
        Application->setDialogs(nullptr);
    }

    void generate() { Form1->Button1->click(); }

    // Save Password as the menu runs it: the action fires from the event loop, so an error
    // that escapes the command travels to the application object as in the real program.
    void savePassword(const fs::path& answer) {
        dialogs.saveAnswers = {QString::fromStdString(answer.string())};
        QMetaObject::invokeMethod(Form1->SavePassword1, &QAction::trigger, Qt::QueuedConnection);
        QCoreApplication::sendPostedEvents(Form1->SavePassword1);
    }

    std::string password() const { return Form1->Edit1->text().toStdString(); }

    testsupport::TempDir startDir;
    const fs::path start = startDir.path();
    testsupport::CwdGuard cwd; // declared after the folder: restored before it goes
    qtsupport::FakeDialogs dialogs;
};

// --- Failing saves ------------------------------------------------------------------

using FailingSaves = Program;

TEST_F(FailingSaves, ThousandInARowLeaveNothingOpenAndTheProgramWorking) {
    // Three ways to fail, taken in turn: a folder named "dirinfo" where the remembered
    // folder goes (before any password file), a full disk under the password file, and a
    // password file in a folder that does not exist.
    struct Fault {
        const char* what;
        fs::path answer;
        std::string expected;
        bool dirinfoFolder;
    };
    const Fault faults[] = {
        {"dirinfo is a folder", start / "pw.txt", message(rtl::ioAccessDenied), true},
        {"disk full", "/dev/full", message(rtl::ioDiskFullOs), false},
        {"missing folder", start / "missing" / "pw.txt", message(rtl::ioPathNotFound), false},
    };
    generate();
    const std::string shown = password();
    ASSERT_FALSE(shown.empty());

    std::optional<int> descriptors;
    constexpr int attempts = 1000;
    for (int i = 0; i < attempts; ++i) {
        const Fault& fault = faults[i % 3];
        SCOPED_TRACE(testing::Message() << "save " << i << ": " << fault.what);
        fs::remove(start / "dirinfo");
        if (fault.dirinfoFolder)
            fs::create_directory(start / "dirinfo");

        savePassword(fault.answer);

        ASSERT_EQ(dialogs.errors.size(), static_cast<std::size_t>(i) + 1);
        ASSERT_EQ(dialogs.errors.back().text.toStdString(), fault.expected);
        ASSERT_FALSE(tarnwick::txt.isOpen());
        ASSERT_FALSE(fs::exists(start / "pw.txt"));
        // The first round opens what the toolkit keeps open for good; count after it.
        if (i == 2)
            descriptors = testsupport::openFileCount();
    }
    EXPECT_EQ(testsupport::openFileCount(), descriptors);
    EXPECT_EQ(password(), shown);

    // The program works on: a new password, saved to a folder that exists.
    fs::remove(start / "dirinfo");
    generate();
    EXPECT_EQ(dialogs.messagesShown, 2);
    ASSERT_NE(password(), shown);
    fs::create_directory(start / "keys");
    savePassword(start / "keys" / "pw.txt");
    EXPECT_EQ(dialogs.errors.size(), static_cast<std::size_t>(attempts));
    EXPECT_EQ(testsupport::readBytes(start / "keys" / "pw.txt"), password() + "\r\n");
    EXPECT_EQ(testsupport::readBytes(start / "dirinfo"), (start / "keys").string() + "\r\n");
    EXPECT_EQ(testsupport::openFileCount(), descriptors);
}

// One save for each further way to fail; after each, the error box told what failed, the
// remembered-folder file holds what it should, no password file exists and nothing is open.
TEST_F(FailingSaves, EachKindIsReportedAndReleasesTheFile) {
    struct Case {
        const char* what;
        std::function<fs::path()> prepare; // makes the fault and returns the chosen file
        std::function<void()> undo;
        int code;
        std::optional<std::string> dirinfoAfter; // nothing: no remembered-folder file
    };
    const fs::path keys = start / "keys";
    const std::string longName(300, 'k');
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const Case cases[] = {
        {"name longer than 259 characters", [&] { return keys / longName; }, [] {},
         rtl::ioPathNotFound, keys.string() + "\r\n"},
        {"the password file is a folder",
         [&] {
             fs::create_directory(keys / "pw.txt");
             return keys / "pw.txt";
         },
         [&] { fs::remove(keys / "pw.txt"); }, rtl::ioAccessDenied, keys.string() + "\r\n"},
        {"a file stands where a folder should",
         [&] {
             std::ofstream(keys / "plain") << "x";
             return keys / "plain" / "pw.txt";
         },
         [&] { fs::remove(keys / "plain"); }, rtl::ioPathNotFound,
         (keys / "plain").string() + "\r\n"},
        {"the remembered-folder file leads to a full disk",
         [&] {
             fs::create_symlink("/dev/full", start / "dirinfo");
             return keys / "pw.txt";
         },
         [&] { fs::remove(start / "dirinfo"); }, rtl::ioDiskFullOs, std::nullopt},
        {"the start-up folder was removed",
         [&] {
             fs::rename(start, start.string() + "-gone");
             return keys.string() + "-gone/pw.txt";
         },
         [&] { fs::rename(start.string() + "-gone", start); }, rtl::ioPathNotFound, std::nullopt},
        {"no descriptor left",
         [&] {
             // The lowest free descriptor number becomes the limit: no open can succeed.
             const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
             ::close(lowestFree);
             rlimit lowered = limit;
             lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
             ::setrlimit(RLIMIT_NOFILE, &lowered);
             return keys / "pw.txt";
         },
         [&] { ::setrlimit(RLIMIT_NOFILE, &limit); }, rtl::ioTooManyOpenFiles, std::nullopt},
    };

    fs::create_directory(keys);
    generate();
    const std::optional<int> descriptors = testsupport::openFileCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(start / "dirinfo");
        const std::size_t before = dialogs.errors.size();
        savePassword(c.prepare());
        c.undo();

        ASSERT_EQ(dialogs.errors.size(), before + 1);
        EXPECT_EQ(dialogs.errors.back().text.toStdString(), message(c.code));
        EXPECT_FALSE(tarnwick::txt.isOpen());
        EXPECT_EQ(testsupport::openFileCount(), descriptors);
        if (c.dirinfoAfter)
            EXPECT_EQ(testsupport::readBytes(start / "dirinfo"), *c.dirinfoAfter);
        else
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(start / "dirinfo")));
        for (const auto& entry : fs::recursive_directory_iterator(keys))
            ADD_FAILURE() << "password file written: " << entry.path();
    }

    // And a save that can succeed does.
    fs::remove(start / "dirinfo");
    savePassword(keys / "pw.txt");
    EXPECT_EQ(testsupport::readBytes(keys / "pw.txt"), password() + "\r\n");
}

// --- Long runs ----------------------------------------------------------------------

// Bytes the heap holds for the program now.
std::size_t heapInUse() {
#ifdef TARNWICK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

std::size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

using LongRun = Program;

TEST_F(LongRun, TenThousandGenerateCommandsKeepMemoryFlat) {
    // The longest passwords from the full alphabet: the most memory per command.
    Form1->SpinEdit1->setValue(100);
    Form1->CheckBox1->setChecked(true);
    auto run = [&](int commands) {
        for (int i = 0; i < commands; ++i) {
            dialogs.messages.clear(); // the fake keeps only the last box
            generate();
            if (i % 100 == 0)
                QCoreApplication::processEvents(); // let the field repaint now and then
        }
        QCoreApplication::processEvents();
    };

    // The baseline is taken once the caches of the toolkit and the allocator have filled,
    // so that only what grows with the number of commands is measured against it.
    run(1000);
    const std::size_t rssBase = residentBytes();
    const std::size_t heapBase = heapInUse();
    constexpr std::size_t measured = 9000;
    run(static_cast<int>(measured));
    const std::size_t rssAfter = residentBytes();
    const std::size_t heapAfter = heapInUse();

    EXPECT_EQ(dialogs.messagesShown, 10000);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages.back().text,
              QStringLiteral("PW generated: ") + Form1->Edit1->text());
    EXPECT_EQ(password().size(), 100u);
    // The smallest leak worth finding keeps one password per command: 100 UTF-16 units.
    // The heap may grow by an eighth of that over the measured commands, which leaves room
    // for noise only.
    constexpr std::size_t onePasswordLeaked = measured * 100 * sizeof(char16_t);
    const std::size_t heapGrowth = heapAfter > heapBase ? heapAfter - heapBase : 0;
    EXPECT_LT(heapGrowth, onePasswordLeaked / 8) << "heap " << heapBase << " -> " << heapAfter;
#ifndef TARNWICK_ASAN
    // Resident memory, measured against the baseline's own size: a different C library or
    // toolkit changes both alike. The sanitizer's quarantine holds freed memory back, so
    // there it says nothing; the heap figure above and the leak check at exit stand in.
    const std::size_t rssGrowth = rssAfter > rssBase ? rssAfter - rssBase : 0;
    EXPECT_LT(rssGrowth, rssBase / 50) << "resident " << rssBase << " -> " << rssAfter;
#else
    (void)rssBase;
    (void)rssAfter;
#endif
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

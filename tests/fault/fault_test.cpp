// Faults and long runs through the real window with the boxes and the save dialog faked:
// failing saves must be reported and leave nothing open behind them, and a long series of
// Generate commands must not make the program grow.
#include "TApplication.h"
#include "Unit1.h"
#include "rtl/ioerror.h"
#include "storage/savefolder.h"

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

class FakeDialogs : public DialogProvider {
public:
    void message(QWidget*, const QString&, const QString& text) override {
        ++messages;
        lastMessage = text;
    }
    void error(QWidget*, const QString&, const QString& text) override {
        errors.push_back(text.toStdString());
    }
    std::optional<QString> saveFile(QWidget*, const SaveDialogRequest&) override { return answer; }

    int messages = 0;
    QString lastMessage;
    std::vector<std::string> errors;
    std::optional<QString> answer;
};

int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string message(int code) {
    return rtl::ioErrorMessage(code);
}

// A fresh start-up folder and a window made the way start-up makes them.
class Program : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tarnwick-fault-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        start = pattern;
        ASSERT_EQ(::chdir(start.c_str()), 0);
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
        ASSERT_EQ(::chdir(fs::temp_directory_path().c_str()), 0);
        std::error_code ignored;
        fs::remove_all(start, ignored);
    }

    void generate() { Form1->Button1->click(); }

    // Save Password as the menu runs it: the action fires from the event loop, so an error
    // that escapes the command travels to the application object as in the real program.
    void savePassword(const fs::path& answer) {
        dialogs.answer = QString::fromStdString(answer.string());
        QMetaObject::invokeMethod(Form1->SavePassword1, &QAction::trigger, Qt::QueuedConnection);
        QCoreApplication::sendPostedEvents(Form1->SavePassword1);
    }

    std::string password() const { return Form1->Edit1->text().toStdString(); }

    fs::path start;
    FakeDialogs dialogs;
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

    int descriptors = 0;
    constexpr int attempts = 1000;
    for (int i = 0; i < attempts; ++i) {
        const Fault& fault = faults[i % 3];
        SCOPED_TRACE(testing::Message() << "save " << i << ": " << fault.what);
        fs::remove(start / "dirinfo");
        if (fault.dirinfoFolder)
            fs::create_directory(start / "dirinfo");

        savePassword(fault.answer);

        ASSERT_EQ(dialogs.errors.size(), static_cast<std::size_t>(i) + 1);
        ASSERT_EQ(dialogs.errors.back(), fault.expected);
        ASSERT_FALSE(tarnwick::txt.isOpen());
        ASSERT_FALSE(fs::exists(start / "pw.txt"));
        // The first round opens what the toolkit keeps open for good; count after it.
        if (i == 2)
            descriptors = openDescriptors();
    }
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(password(), shown);

    // The program works on: a new password, saved to a folder that exists.
    fs::remove(start / "dirinfo");
    generate();
    EXPECT_EQ(dialogs.messages, 2);
    ASSERT_NE(password(), shown);
    fs::create_directory(start / "keys");
    savePassword(start / "keys" / "pw.txt");
    EXPECT_EQ(dialogs.errors.size(), static_cast<std::size_t>(attempts));
    EXPECT_EQ(readBytes(start / "keys" / "pw.txt"), password() + "\r\n");
    EXPECT_EQ(readBytes(start / "dirinfo"), (start / "keys").string() + "\r\n");
    EXPECT_EQ(openDescriptors(), descriptors);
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
    const int descriptors = openDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(start / "dirinfo");
        const std::size_t before = dialogs.errors.size();
        savePassword(c.prepare());
        c.undo();

        ASSERT_EQ(dialogs.errors.size(), before + 1);
        EXPECT_EQ(dialogs.errors.back(), message(c.code));
        EXPECT_FALSE(tarnwick::txt.isOpen());
        EXPECT_EQ(openDescriptors(), descriptors);
        if (c.dirinfoAfter)
            EXPECT_EQ(readBytes(start / "dirinfo"), *c.dirinfoAfter);
        else
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(start / "dirinfo")));
        for (const auto& entry : fs::recursive_directory_iterator(keys))
            ADD_FAILURE() << "password file written: " << entry.path();
    }

    // And a save that can succeed does.
    fs::remove(start / "dirinfo");
    savePassword(keys / "pw.txt");
    EXPECT_EQ(readBytes(keys / "pw.txt"), password() + "\r\n");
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
            generate();
            if (i % 100 == 0)
                QCoreApplication::processEvents(); // let the field repaint now and then
        }
        QCoreApplication::processEvents();
    };

    run(1000); // warm-up: caches of the toolkit and the allocator fill here
    const std::size_t rssBefore = residentBytes();
    const std::size_t heapBefore = heapInUse();
    run(9000);
    const std::size_t rssAfter = residentBytes();
    const std::size_t heapAfter = heapInUse();

    EXPECT_EQ(dialogs.messages, 10000);
    EXPECT_EQ(dialogs.lastMessage, QStringLiteral("PW generated: ") + Form1->Edit1->text());
    EXPECT_EQ(password().size(), 100u);
    // Keeping even the 100 characters of each password would add about 900 KB (plus
    // the allocator's overhead for each), so these limits leave room for noise only.
    const std::size_t heapGrowth = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
    EXPECT_LT(heapGrowth, 256u * 1024) << "heap " << heapBefore << " -> " << heapAfter;
#ifndef TARNWICK_ASAN
    // The sanitizer's quarantine holds freed memory back, so resident memory says nothing
    // there; the heap figure above and the leak check at exit stand in for it.
    const std::size_t rssGrowth = rssAfter > rssBefore ? rssAfter - rssBefore : 0;
    EXPECT_LT(rssGrowth, 1024u * 1024) << "resident " << rssBefore << " -> " << rssAfter;
#else
    (void)rssBefore;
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

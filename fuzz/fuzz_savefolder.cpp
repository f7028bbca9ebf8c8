// The remembered-folder reader on arbitrary file bytes. The file "dirinfo" in a private
// folder gets the input, and each input runs with that folder as the working directory
// (libFuzzer's own files stay relative to the folder it was started in); loading must return its
// first line (ended by LF, CR LF or the end of the file, a Ctrl-Z byte ending the file, a lone CR
// dropped) and release the file. The same bytes are then read line by line through the text file
// directly.

#include "rtl/textfile.h"
#include "storage/savefolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string workDir;
int startDir = -1;

void removeWorkDir() {
    if (workDir.empty())
        return;
    ::unlink((workDir + "/dirinfo").c_str());
    ::rmdir(workDir.c_str());
}

[[noreturn]] void fail(const char* what, const std::string& got, const std::string& want) {
    std::fprintf(stderr, "%s\n  got      (%zu bytes) \"%s\"\n  expected (%zu bytes) \"%s\"\n", what,
                 got.size(), got.c_str(), want.size(), want.c_str());
    std::abort();
}

// The lines a reader must see: the bytes up to the first Ctrl-Z, split at each LF, with every
// CR dropped; a piece after the last LF is a line only when it holds any byte.
std::vector<std::string> expectedLines(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> lines;
    std::string line;
    bool pending = false;
    for (const char c : bytes) {
        pending = true;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            pending = false;
        } else if (c != '\r') {
            line.push_back(c);
        }
    }
    if (pending)
        lines.push_back(line);
    return lines;
}

void writeDirinfo(const std::uint8_t* data, std::size_t size) {
    // A new file each time: ext4 flushes a file emptied by O_TRUNC when it is closed.
    ::unlink("dirinfo");
    const int fd = ::open("dirinfo", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put <= 0)
            std::abort();
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarnwick-fuzz-XXXXXX";
    startDir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (startDir < 0 || ::mkdtemp(pattern.data()) == nullptr) {
        std::perror("work folder");
        std::abort();
    }
    workDir = pattern;
    std::atexit(removeWorkDir);
    return 0;
}

namespace {

void check(const std::uint8_t* data, std::size_t size) {
    writeDirinfo(data, size);
    const std::vector<std::string> lines =
        expectedLines({reinterpret_cast<const char*>(data), size});
    const std::string first = lines.empty() ? std::string() : lines.front();

    tarnwick::loadSaveFolder();
    if (tarnwick::dirinfo0 != workDir)
        fail("start-up folder", tarnwick::dirinfo0, workDir);
    if (tarnwick::dirinfo != first)
        fail("remembered folder", tarnwick::dirinfo, first);
    if (tarnwick::dirinfo.find_first_of("\r\n\x1a") != std::string::npos)
        fail("remembered folder holds CR, LF or Ctrl-Z", tarnwick::dirinfo, first);
    if (tarnwick::txt.isOpen())
        fail("the file is still open after loading", tarnwick::dirinfoFileName, "");

    rtl::TextFile file;
    file.assign("dirinfo");
    file.reset();
    std::size_t n = 0;
    while (!file.eof()) {
        const std::string line = file.readLine();
        if (n >= lines.size())
            fail("a line past the last one", line, "");
        if (line != lines[n])
            fail("line read directly", line, lines[n]);
        ++n;
    }
    if (n != lines.size())
        fail("reading stopped early before line", std::to_string(n), lines[n]);
    file.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (::chdir(workDir.c_str()) != 0)
        std::abort();
    check(data, size);
    if (::fchdir(startDir) != 0)
        std::abort();
    return 0;
}

// Preloaded into the real program (LD_PRELOAD) to make the last steps of a save fail and to
// choose what the draw gets from the random source. Inert unless its variables are set:
//
//   TARNWICK_FAIL_FSYNC=NAMES the first fsync of a file with each of these names (a comma-
//                             separated list) fails with EIO and syncs nothing
//   TARNWICK_FAIL_CLOSE=NAMES the first close of a file with each of these names releases it
//                             and then fails with ENOSPC, as NFS reports a full quota
//   TARNWICK_RANDOM_FILE=PATH the program's next getrandom call gets the bytes in PATH
//                             (a test writes it just before it presses Generate)
//
// Only the program's own getrandom calls are answered: the libraries it loads (D-Bus) use
// the real source.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

template <typename F> F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// True, once for each name, when `fd` is open on a file with one of the names that the
// comma-separated list in `variable` holds; `used` remembers the names that have failed.
bool failsNow(int fd, const char* variable, std::atomic<unsigned>& used) {
    const char* wanted = std::getenv(variable);
    if (!wanted || !*wanted || fd < 0)
        return false;
    char link[64];
    char path[4096];
    const int n = std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    if (n <= 0)
        return false;
    const ssize_t len = readlink(link, path, sizeof path - 1);
    if (len <= 0)
        return false;
    const std::string_view name(path, static_cast<std::size_t>(len));
    const std::string_view base = name.substr(name.rfind('/') + 1);
    std::string_view list(wanted);
    for (unsigned i = 0; i < 32 && !list.empty(); ++i) {
        const std::size_t comma = list.find(',');
        if (list.substr(0, comma) == base)
            return !(used.fetch_or(1u << i) & (1u << i));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

std::atomic<unsigned> fsyncsFailed{0};
std::atomic<unsigned> closesFailed{0};

bool calledByProgram(const void* caller) {
    Dl_info program{}, site{};
    if (!dladdr(reinterpret_cast<const void*>(getauxval(AT_PHDR)), &program) ||
        !dladdr(caller, &site))
        return false;
    return program.dli_fbase == site.dli_fbase;
}

// Hands the program's next request the bytes of the file TARNWICK_RANDOM_FILE names, once:
// the file is removed when read. The rest of the request is 0xff, which the draw rejects.
bool preparedBytes(unsigned char* buf, std::size_t len) {
    const char* file = std::getenv("TARNWICK_RANDOM_FILE");
    if (!file || !*file)
        return false;
    const int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::memset(buf, 0xff, len);
    std::size_t got = 0;
    while (got < len) {
        const ssize_t n = read(fd, buf + got, len - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    unlink(file);
    return true;
}

} // namespace

extern "C" {

ssize_t getrandom(void* buf, size_t len, unsigned int flags) {
    if (calledByProgram(__builtin_return_address(0)) &&
        preparedBytes(static_cast<unsigned char*>(buf), len))
        return static_cast<ssize_t>(len);
    static const auto next = real<ssize_t (*)(void*, size_t, unsigned int)>("getrandom");
    return next(buf, len, flags);
}

int fsync(int fd) {
    if (failsNow(fd, "TARNWICK_FAIL_FSYNC", fsyncsFailed)) {
        errno = EIO;
        return -1;
    }
    static const auto next = real<int (*)(int)>("fsync");
    return next(fd);
}

int close(int fd) {
    const bool fail = failsNow(fd, "TARNWICK_FAIL_CLOSE", closesFailed);
    static const auto next = real<int (*)(int)>("close");
    const int result = next(fd);
    if (fail && result == 0) {
        errno = ENOSPC;
        return -1;
    }
    return result;
}

} // extern "C"

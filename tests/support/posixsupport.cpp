/*
 * Runs test steps in forked children, so that a changed user, mount table or descriptor limit ends
 * with the child, and brings the outcome back as an exit status. A setup such as one of
 * readOnlyWays prepares the child, then the body returns its code, often from ioCodeOf or
 * ioCodeWithoutDescriptors. Nothing undoes dropPrivileges or mountReadOnly, so they belong inside
 * a child.
 */
#include "tests/support/posixsupport.h"

#include "rtl/ioerror.h"
#include "tests/support/testsupport.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

int runInChild(const std::function<bool()>& setup, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return childCrashed;
    if (pid == 0) {
        int result = childCrashed;
        try {
            result = setup() ? body() : childSkipped;
        } catch (...) {
        }
        // Leave without running the parent's exit handlers or flushing its buffers.
        ::_exit(result);
    }
    int status = 0;
    // A signal can interrupt the wait; it is then started again.
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : childCrashed;
}

int ioCodeOf(const std::function<void()>& step) {
    const auto before = openFileCount();
    try {
        step();
        return childNoError;
    } catch (const rtl::EInOutError& e) {
        if (openFileCount() != before)
            return childLeaked;
        // Codes from 200 up would read as a ChildResult: 5 is returned as 5, 200 as
        // childOtherError.
        return e.ErrorCode > 0 && e.ErrorCode < childSkipped ? e.ErrorCode : childOtherError;
    } catch (...) {
        return childOtherError;
    }
}

bool dropPrivileges() {
    if (::geteuid() != 0)
        return true;
    const uid_t nobody = 65534;
    // The order matters: setting the groups and the gid needs the root rights that setuid gives
    // up.
    return ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0 &&
           ::geteuid() == nobody;
}

bool mountReadOnly(const std::string& dir) {
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    // Keep the mounts below from reaching the parent's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    // Only a mount point can be remounted, so the folder is first bound onto itself.
    if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return false;
    return ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

const ReadOnlyWay readOnlyWays[2] = {
    {"read-only file system", mountReadOnly},
    {"unprivileged user",
     [](const std::string& dir) { return ::chmod(dir.c_str(), 0555) == 0 && dropPrivileges(); }},
};

int runWithReadOnlyFolder(const ReadOnlyWay& way, const std::string& dir,
                          const std::function<int()>& body) {
    // Unlike a mount, a chmod made by the child outlives it, so the parent sets 0755 again.
    const int result = runInChild([&] { return way.setup(dir); }, body);
    ::chmod(dir.c_str(), 0755);
    return result;
}

int ioCodeWithoutDescriptors(const std::function<void()>& step) {
    const auto before = openFileCount();
    // Descriptors are handed out lowest first: allowing no more than the lowest free one
    // makes the next open fail.
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    rlimit saved{};
    if (lowest < 0 || ::getrlimit(RLIMIT_NOFILE, &saved) != 0)
        return childSkipped;
    ::close(lowest);
    rlimit lowered = saved;
    // The limit is one above the highest number allowed: with 3 as the lowest free one, only 0 to
    // 2 remain.
    lowered.rlim_cur = static_cast<rlim_t>(lowest);
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
        return childSkipped;
    int result = childOtherError;
    try {
        step();
        result = childNoError;
    } catch (const rtl::EInOutError& e) {
        result = e.ErrorCode > 0 && e.ErrorCode < childSkipped ? e.ErrorCode : childOtherError;
    } catch (...) {
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    // Counting opens a folder itself, which needs the old limit back.
    return openFileCount() == before ? result : childLeaked;
}

} // namespace testsupport

#pragma once

#include <functional>
#include <string>

namespace testsupport {

// What a child process run by runInChild reports besides the codes (1 to 199) that its
// body returns.
enum ChildResult : int {
    childNoError = 0,      // the step did not fail
    childSkipped = 200,    // the child could not set itself up as the test needs
    childOtherError = 201, // the step threw something other than the I/O error
    childLeaked = 202,     // the step failed but left a file descriptor open
    childCrashed = 203,    // the child died or threw out of its body
    childWrongState = 204, // the step failed as expected, but left something behind
};

// Runs `setup` and then `body` in a forked child process and returns the body's result,
// or childSkipped when `setup` returned false. Faults that need another user, fewer
// descriptors or another file system view are made there without touching this process.
int runInChild(const std::function<bool()>& setup, const std::function<int()>& body);

// In a child: the code of the I/O error that `step` throws (childNoError when it throws
// none), or childLeaked when it leaves more descriptors open than before.
int ioCodeOf(const std::function<void()>& step);

// In a child: becomes the unprivileged user "nobody" when running as root. Returns false
// when that fails.
bool dropPrivileges();

// In a child: makes `dir` read-only for this process through a read-only bind mount in a
// mount namespace of its own. Returns false where mounting is not allowed.
bool mountReadOnly(const std::string& dir);

// A way in which a child process finds a folder read-only.
struct ReadOnlyWay {
    const char* what;
    bool (*setup)(const std::string& dir);
};

// A read-only file system, and folder permissions that an unprivileged user must respect.
extern const ReadOnlyWay readOnlyWays[2];

// Runs `body` in a child process to which `dir` is read-only in the given way, as
// runInChild; the folder's permissions are restored afterwards.
int runWithReadOnlyFolder(const ReadOnlyWay& way, const std::string& dir,
                          const std::function<int()>& body);

// In a child: ioCodeOf(step) with the limit of open descriptors lowered so that the
// step's next open fails; the limit is restored before the descriptors are counted again.
int ioCodeWithoutDescriptors(const std::function<void()>& step);

} // namespace testsupport

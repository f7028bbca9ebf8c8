// A save to a local file, from the save dialog's accept to the file closed on disk: the
// dialog is replaced by a chooser that returns its file at once, so each iteration is the
// remembered-folder file and the password file, each written and synced.
#include "generator/chartable.h"
#include "storage/savefolder.h"
#include "storage/savepassword.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// A scratch start-up folder under the working directory (a disk, not a tmpfs, so that
// the sync costs what it does for a user), removed again with the working directory
// put back.
class ScratchStartFolder {
public:
    ScratchStartFolder() : previous_(fs::current_path()) {
        std::string name = "save-bench-XXXXXX";
        if (::mkdtemp(name.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        root_ = fs::absolute(name);
        fs::create_directory(root_ / "keys");
        fs::current_path(root_);
        tarnwick::loadSaveFolder();
    }
    ~ScratchStartFolder() {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
        fs::remove_all(root_, ignored);
    }
    ScratchStartFolder(const ScratchStartFolder&) = delete;
    ScratchStartFolder& operator=(const ScratchStartFolder&) = delete;

    fs::path file() const { return root_ / "keys" / "mail.txt"; }

private:
    fs::path previous_;
    fs::path root_;
};

void BM_Save(benchmark::State& state) {
    tarnwick::fillCharTable();
    const ScratchStartFolder folder;
    const std::string password = tarnwick::drawPassword(12, true);
    const std::string target = folder.file().string();
    const tarnwick::SavePasswordSteps steps{
        .password = [&] { return password; },
        .chooseFile = [&](const std::string&) -> std::optional<std::string> { return target; },
    };
    for (auto _ : state)
        tarnwick::savePassword(steps);
    if (!fs::exists(target) || fs::file_size(target) != password.size() + 2)
        state.SkipWithError("the password file was not written");
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

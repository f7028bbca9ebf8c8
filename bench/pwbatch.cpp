// pwbatch [-y] LENGTH COUNT: writes COUNT passwords of LENGTH characters, one a line,
// through the program's draw; -y includes the special characters. The arguments follow
// pwgen -s [-y] LENGTH COUNT so the two can be timed side by side.
#include "generator/chartable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

bool parseCount(const char* text, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return *text != '\0' && *end == '\0' && out >= 0;
}

} // namespace

int main(int argc, char** argv) {
    bool special = false;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "-y") == 0) {
        special = true;
        ++arg;
    }
    long length = 0;
    long count = 0;
    if (argc - arg != 2 || !parseCount(argv[arg], length) || !parseCount(argv[arg + 1], count) ||
        length > 100000) {
        std::fprintf(stderr, "usage: pwbatch [-y] LENGTH COUNT\n");
        return 2;
    }
    tarnwick::fillCharTable();
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    try {
        for (long i = 0; i < count; ++i) {
            std::string line = tarnwick::drawPassword(static_cast<int>(length), special);
            line += '\n';
            if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) {
                std::perror("pwbatch");
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pwbatch: %s\n", e.what());
        return 1;
    }
    if (std::fflush(stdout) != 0) {
        std::perror("pwbatch");
        return 1;
    }
    return 0;
}

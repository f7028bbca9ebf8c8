// The password draw with an arbitrary byte source. The input's first byte chooses the
// alphabet, the next two the length; the rest is what the source hands out, after which it
// hands out a fixed pseudo-random stream so that every draw can finish. The password must
// have exactly the asked length, hold only characters of the chosen alphabet, depend on
// the source's bytes alone, and finish within a bounded number of requests.

#include "generator/chartable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view alphanumeric =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view specials = "!#$%&()=~@*+-_/?<>";

[[noreturn]] void fail(const char* what, int n, bool special, const std::string& password) {
    std::fprintf(stderr, "n=%d special=%d: %s: \"%s\"\n", n, special, what, password.c_str());
    std::abort();
}

class Source {
public:
    Source(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    void operator()(std::span<std::uint8_t> out) {
        if (pos_ >= size_) {
            ++callsAfterInput_;
            bytesAfterInput_ += out.size();
        }
        for (std::uint8_t& b : out)
            b = pos_ < size_ ? data_[pos_++] : next();
    }

    std::size_t callsAfterInput() const { return callsAfterInput_; }
    std::size_t bytesAfterInput() const { return bytesAfterInput_; }

private:
    std::uint8_t next() { // splitmix64
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<std::uint8_t>((z ^ (z >> 31)) >> 56);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::uint64_t state_ = 0x7a726e77;
    std::size_t callsAfterInput_ = 0;
    std::size_t bytesAfterInput_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarnwick::fillCharTable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return -1;
    const bool special = (data[0] & 1) != 0;
    // -8 to 1000: the lengths the window passes (2 to 100), the empty cases and some longer.
    const int n = (data[1] | data[2] << 8) % 1009 - 8;
    data += 3;
    size -= 3;

    Source source(data, size);
    const std::string password =
        tarnwick::drawPassword(n, special, [&](std::span<std::uint8_t> out) { source(out); });

    if (password.size() != static_cast<std::size_t>(std::max(n, 0)))
        fail("wrong length", n, special, password);
    const std::string alphabet = std::string(alphanumeric) + (special ? std::string(specials) : "");
    if (password.find_first_not_of(alphabet) != std::string::npos)
        fail("character outside the alphabet", n, special, password);
    // Random bytes accept a byte more often than not under any unbiased mapping: a draw that
    // keeps asking long after the input ran out is stuck.
    const std::size_t bound = 64 * static_cast<std::size_t>(std::max(n, 0)) + 4096;
    if (source.callsAfterInput() > bound || source.bytesAfterInput() > bound)
        fail("too many requests after the input ran out", n, special, password);

    Source again(data, size);
    const std::string repeated =
        tarnwick::drawPassword(n, special, [&](std::span<std::uint8_t> out) { again(out); });
    if (repeated != password)
        fail("the same bytes gave another password", n, special, repeated);
    return 0;
}

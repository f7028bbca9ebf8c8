// Passwords per second from the draw, beside the floor: one getrandom call of the bytes
// a password of that length needs.
#include "generator/chartable.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <sys/random.h>

namespace {

void BM_Draw(benchmark::State& state) {
    tarnwick::fillCharTable();
    const auto n = static_cast<int>(state.range(0));
    const bool special = state.range(1) != 0;
    for (auto _ : state) {
        std::string password = tarnwick::drawPassword(n, special);
        benchmark::DoNotOptimize(password.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Draw)->ArgsProduct({{8, 12, 100}, {0, 1}})->ArgNames({"len", "special"});

void BM_Floor(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::array<std::uint8_t, 256> bytes{};
    for (auto _ : state) {
        // Requests of up to 256 bytes are always served whole by one call.
        if (::getrandom(bytes.data(), n, 0) != static_cast<ssize_t>(n))
            throw std::runtime_error("getrandom failed");
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Floor)->Arg(8)->Arg(12)->Arg(100)->ArgName("len");

} // namespace

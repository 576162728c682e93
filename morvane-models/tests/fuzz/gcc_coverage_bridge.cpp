// Edge coverage for libFuzzer from code compiled by GCC, which can emit only
// -fsanitize-coverage=trace-pc (one call per basic block) while libFuzzer
// reads inline 8-bit counters. Each call hashes the block's address with the
// previous block's into a counter table registered with libFuzzer at start.
// This file itself is compiled without coverage; it is linked before the
// libFuzzer archive, whose own trace-pc stub only reports that the mode is
// unsupported.

#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);

namespace {

constexpr std::size_t kCounters = std::size_t{1} << 16;
alignas(64) std::uint8_t counters[kCounters];
thread_local std::size_t previous_block = 0;

struct Registration {
    Registration() { __sanitizer_cov_8bit_counters_init(counters, counters + kCounters); }
} registration;

}  // namespace

extern "C" void __sanitizer_cov_trace_pc() {
    const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    const std::uint64_t hash = (pc ^ (pc >> 16)) * 0x9E3779B97F4A7C15ull;
    const std::size_t block = static_cast<std::size_t>(hash >> 40) & (kCounters - 1);
    ++counters[(block ^ previous_block) & (kCounters - 1)];
    previous_block = block >> 1;
}

// GCC also traces floating-point comparisons, which libFuzzer has no hook
// for; they carry nothing its value profile could use.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

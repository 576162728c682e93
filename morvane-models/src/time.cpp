/*
 * Converts time values between rates and adds them. Addition never converts, so callers with mixed
 * rates have to call resample first.
 */
#include "morvane/models/time.hpp"

#include "morvane/models/error.hpp"

namespace morvane::models {

std::string debug(const Rational& r) { return fmt::format("Rational {{ num: {}, den: {} }}", r.num, r.den); }

RationalTime resample(const RationalTime& time, const Rational& rate) {
    const Rational& from = time.rate;
    // An unusable rate on either side gives 0 ticks instead of a division by zero.
    if (from.num < 1 || from.den < 1 || rate.num < 1 || rate.den < 1) return RationalTime{0, rate};
    if (from == rate) return time;

    __extension__ typedef unsigned __int128 u128;
    const std::uint64_t m = static_cast<std::uint64_t>(rate.num) * static_cast<std::uint64_t>(from.den);
    const std::uint64_t d = static_cast<std::uint64_t>(from.num) * static_cast<std::uint64_t>(rate.den);
    // |x| without overflow for the smallest 64-bit value.
    const std::uint64_t magnitude =
        time.value < 0 ? 0 - static_cast<std::uint64_t>(time.value) : static_cast<std::uint64_t>(time.value);
    // The product can exceed 64 bits, hence the wider type.
    const u128 p = static_cast<u128>(magnitude) * m;
    // Adding half the divisor rounds to nearest. As the sign is put back afterwards, halves round
    // away from zero: 1 tick at 24/1 is 2.5 at 60/1, computed as (60 + 12) / 24 = 3, and -1 gives
    // -3.
    const u128 q = (p + d / 2) / d;
    // Results beyond 64 bits lie far outside any project; keep the low bits.
    const auto low = static_cast<std::uint64_t>(q);
    const std::int64_t value = time.value < 0 ? static_cast<std::int64_t>(0 - low) : static_cast<std::int64_t>(low);
    return RationalTime{value, rate};
}

std::expected<RationalTime, ModelError> time_add(const RationalTime& a, const RationalTime& b) {
    if (a.rate != b.rate) return std::unexpected(ModelError::rate_mismatch(b.rate, a.rate));
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a.value, b.value, &sum)) return std::unexpected(ModelError::time_overflow());
    return RationalTime{sum, a.rate};
}

}  // namespace morvane::models

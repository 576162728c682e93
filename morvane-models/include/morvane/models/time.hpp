#pragma once
// Rational rates and integer tick times.

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <string>

namespace morvane::models {

class ModelError;

// A rate (num/den ticks per second) or a factor. Never reduced: 60/2 and 30/1
// are different rates.
struct Rational {
    std::int32_t num = 0;
    std::int32_t den = 1;

    friend constexpr bool operator==(const Rational&, const Rational&) = default;
};

// "Rational { num: 30, den: 1 }"
std::string debug(const Rational& r);

struct RationalTime {
    std::int64_t value = 0;
    Rational rate;

    friend constexpr bool operator==(const RationalTime&, const RationalTime&) = default;
};

// Half-open span [start, start + duration).
struct TimeRange {
    RationalTime start;
    RationalTime duration;

    friend constexpr bool operator==(const TimeRange&, const TimeRange&) = default;
};

// Converts `time` to `rate`, rounding half away from zero with 128-bit
// intermediates. Any rate component below 1 gives 0 at the target rate.
RationalTime resample(const RationalTime& time, const Rational& rate);

// Adds two times of the same rate; RateMismatch names b's rate as expected
// and a's as got.
std::expected<RationalTime, ModelError> time_add(const RationalTime& a, const RationalTime& b);

}  // namespace morvane::models

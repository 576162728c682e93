/*
 * Locates test fixtures, reads back the frame number painted into test pictures, and overrides the
 * decode thread variable for the length of a scope. Both frame_number overloads take one sample
 * per column from the middle row and share the same bit reader, so YUV and RGBA frames are judged
 * by the same thresholds.
 */
#include "support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace morvane::decoder::test {
namespace {

constexpr int kBits = 10;
constexpr int kColumnWidth = 16;

// 8-bit values: bright columns are written near 220, dark ones near 30.
std::optional<int> number_from_samples(auto sample_at) {
    // The leftmost column is bit 0, and each is sampled at its centre (x = 8, 24, up to 152), away
    // from blurred edges. Bright columns at x = 8 and x = 40 alone give 1 + 4 = 5. A value from 80
    // to 170 is neither bright nor dark and voids the whole number, so a blended picture is not
    // misread.
    int number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int value = sample_at(bit * kColumnWidth + kColumnWidth / 2);
        if (value > 170) {
            number |= 1 << bit;
        } else if (value >= 80) {
            return std::nullopt;
        }
    }
    return number;
}

}  // namespace

std::filesystem::path fixture(const std::string& name) {
    const char* dir = std::getenv("MORVANE_FIXTURES");
    EXPECT_NE(dir, nullptr) << "MORVANE_FIXTURES is not set (run the tests through ctest)";
    return std::filesystem::path(dir ? dir : ".") / "decoder" / name;
}

std::optional<int> frame_number(const DecodedFrame& frame) {
    // An RGBA frame has no luma plane to sample, and a frame under 160 pixels wide cannot hold all
    // ten columns.
    if (frame.planes.empty() || frame.width < kBits * kColumnWidth || frame.layout == FrameLayout::Rgba) {
        return std::nullopt;
    }
    const Plane& y = frame.planes[0];
    const std::size_t row = frame.height / 2;
    return number_from_samples([&](int x) { return static_cast<int>(y.data[row * y.stride + x]); });
}

std::optional<int> frame_number(const RgbaFrame& frame) {
    if (frame.width < kBits * kColumnWidth) return std::nullopt;
    const std::size_t row = frame.height / 2;
    // Grey pictures: R follows luma (expanded to full range).
    return number_from_samples(
        [&](int x) { return static_cast<int>(frame.pixels[(row * frame.width + static_cast<std::size_t>(x)) * 4]); });
}

namespace {
constexpr const char* kThreadsName = "MORVANE_DECODE_THREADS";
}  // namespace

ThreadsEnv::ThreadsEnv(const char* value) {
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(kThreadsName)) old_ = old;
    if (value) {
        ::setenv(kThreadsName, value, 1);
    } else {
        ::unsetenv(kThreadsName);
    }
}

ThreadsEnv::~ThreadsEnv() {
    // A variable that was unset is removed again, not left as an empty string.
    if (old_) {
        ::setenv(kThreadsName, old_->c_str(), 1);
    } else {
        ::unsetenv(kThreadsName);
    }
}

}  // namespace morvane::decoder::test

#pragma once
// Packed YUV 4:2:0 frames: what the compositor's YUV call returns and what the encoder
// and the frame cache carry. Free of GPU headers so those components can use it.

#include <cstdint>
#include <span>
#include <vector>

namespace morvane::compositor {

// Planar YUV 4:2:0, BT.601 studio range when produced by the compositor. Planes are
// tightly packed, rows top first. The chroma planes are (width / 2) x (height / 2) samples
// (integer halves): with an odd size the last column or row has no chroma sample of its own.
struct Yuv420pImage {
    std::vector<std::uint8_t> y;
    std::vector<std::uint8_t> u;
    std::vector<std::uint8_t> v;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const Yuv420pImage&) const = default;
};

// CPU conversion of a tightly packed RGBA8 image (alpha ignored) with the same integer
// BT.601 coefficients as the GPU program. Chroma averages each 2x2 block rounded down
// before converting, so a chroma sample may differ by one from the GPU's; luma is identical.
// `rgba` must hold width * height * 4 bytes.
Yuv420pImage legacy_rgba_to_yuv420p(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

}  // namespace morvane::compositor

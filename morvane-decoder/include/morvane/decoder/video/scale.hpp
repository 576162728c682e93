#pragma once
// Resizing decoded frames and the tightly packed RGBA pictures that
// thumbnails, filmstrip tiles and stills are made of.

#include "morvane/decoder/error.hpp"
#include "morvane/decoder/video/frame.hpp"

#include <cstdint>
#include <expected>
#include <vector>

namespace morvane::decoder {

struct RgbaFrame {
    // width x 4 bytes per row, rows top to bottom, no padding; R, G, B, A.
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;   // at least 1
    std::uint32_t height = 0;  // at least 1

    friend bool operator==(const RgbaFrame&, const RgbaFrame&) = default;
};

// Resizes a Yuv420p frame to exactly width x height (both even and non-zero,
// unless the frame already has that size: then it is copied as it is).
std::expected<DecodedFrame, DecodeError> scale_yuv420p(const DecodedFrame& frame, std::uint32_t width,
                                                       std::uint32_t height);

}  // namespace morvane::decoder

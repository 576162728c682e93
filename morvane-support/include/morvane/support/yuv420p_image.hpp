#pragma once
// Packed YUV 4:2:0 frames: what the compositor's YUV read-back returns and
// what the encoder and the export pipeline carry. Kept here, free of GPU and
// FFmpeg headers, so that the encoder needs nothing of the compositor.

#include <cstdint>
#include <vector>

namespace morvane::support {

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

}  // namespace morvane::support

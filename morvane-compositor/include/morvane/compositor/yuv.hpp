#pragma once
// The CPU conversion of RGBA images to YUV 4:2:0 (the GPU's result type lives in
// morvane-support, where the encoder reads it without the compositor).

#include "morvane/support/yuv420p_image.hpp"
#include "morvane/support/yuv_matrix.hpp"

#include <cstdint>
#include <span>

namespace morvane::compositor {

// CPU conversion of a tightly packed RGBA8 image (alpha ignored) to studio-range YUV in
// `matrix`, with the same integer coefficients as the GPU program. Chroma averages each
// 2x2 block rounded down before converting, so a chroma sample may differ by one from the
// GPU's; luma is identical. `rgba` must hold width * height * 4 bytes.
support::Yuv420pImage legacy_rgba_to_yuv420p(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                             std::uint32_t height,
                                             support::YuvMatrix matrix = support::YuvMatrix::Bt601);

}  // namespace morvane::compositor

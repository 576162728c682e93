/*
 * Converts RGBA pixels to planar YUV 4:2:0 in integer arithmetic, ignoring alpha. Luma is computed
 * for each pixel, chroma from the averaged colour of each complete 2x2 block, both with the
 * fixed-point coefficients of the chosen matrix.
 */
#include "morvane/compositor/yuv.hpp"

namespace morvane::compositor {

namespace {

// Division by 256 rounded towards minus infinity, also for negative numerators.
int floor_div256(int value) { return value >= 0 ? value / 256 : -((-value + 255) / 256); }

}  // namespace

support::Yuv420pImage legacy_rgba_to_yuv420p(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                             std::uint32_t height, support::YuvMatrix matrix) {
    const support::FixedRgbToYuv k = support::fixed_rgb_to_yuv(matrix);
    support::Yuv420pImage out;
    out.width = width;
    out.height = height;
    const std::size_t w = width;
    const std::size_t h = height;
    // Too little input returns the dimensions with empty planes, so callers should check the plane
    // sizes.
    if (rgba.size() < w * h * 4) {
        return out;
    }
    out.y.resize(w * h);
    for (std::size_t i = 0; i < w * h; ++i) {
        const int r = rgba[i * 4];
        const int g = rgba[i * 4 + 1];
        const int b = rgba[i * 4 + 2];
        // Adding 128 rounds the division by 256 to nearest; 16 is the black level, so RGB 0,0,0
        // gives 16.
        out.y[i] = static_cast<std::uint8_t>(((k.luma[0] * r + k.luma[1] * g + k.luma[2] * b + 128) >> 8) + 16);
    }
    // Only complete 2x2 blocks carry chroma: an odd last column or row has none of its own.
    const std::size_t cw = w / 2;
    // A 5x3 image has 15 luma samples but 2x1 chroma samples.
    const std::size_t ch = h / 2;
    out.u.resize(cw * ch);
    out.v.resize(cw * ch);
    for (std::size_t j = 0; j < ch; ++j) {
        for (std::size_t i = 0; i < cw; ++i) {
            int sum[3] = {0, 0, 0};
            for (std::size_t dy = 0; dy < 2; ++dy) {
                for (std::size_t dx = 0; dx < 2; ++dx) {
                    const std::size_t p = ((2 * j + dy) * w + 2 * i + dx) * 4;
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += rgba[p + c];
                    }
                }
            }
            // The average is cut, not rounded: a sum of 3 gives 0.
            const int r = sum[0] >> 2;
            const int g = sum[1] >> 2;
            const int b = sum[2] >> 2;
            // The inner 128 rounds, the outer one centres chroma. Flooring matters below zero: -1
            // becomes -1, where plain division would give 0.
            out.u[j * cw + i] =
                static_cast<std::uint8_t>(floor_div256(k.cb[2] * b + k.cb[0] * r + k.cb[1] * g + 128) + 128);
            out.v[j * cw + i] =
                static_cast<std::uint8_t>(floor_div256(k.cr[0] * r + k.cr[1] * g + k.cr[2] * b + 128) + 128);
        }
    }
    return out;
}

}  // namespace morvane::compositor

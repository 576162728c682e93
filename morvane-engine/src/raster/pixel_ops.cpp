/*
 * Works on plain byte buffers: coverage masks with one byte per pixel and straight-alpha RGBA
 * rasters with four, both stored row by row without padding. Masks can be widened by dilate or
 * softened by shadow_blur, and composite_mask then lays one over a raster in a colour.
 * unpremultiply_argb32 brings premultiplied 32-bit pixels into the same RGBA form, and
 * content_size measures what was drawn. No state is kept between calls, and buffer lengths are not
 * checked against width and height, so the caller must pass matching ones.
 */
#include "morvane/engine/raster/pixel_ops.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace morvane::engine {

// Keeps a running sum over 2 * radius + 1 pixels, so after the first window the cost per pixel
// does not grow with the radius. Positions outside the row repeat its edge pixel. For the row 90 0
// 0 and radius 1 the sums are 90 + 90 + 0 = 180, then 90, then 0, which gives 60 30 0.
std::vector<std::uint8_t> box_blur_h(std::span<const std::uint8_t> mask, std::uint32_t width, std::uint32_t height,
                                     std::uint32_t radius) {
    std::vector<std::uint8_t> out(mask.size());
    // Without columns, last would be -1 and the clamp below would get an upper bound under its
    // lower one.
    if (width == 0) return out;
    const std::int64_t r = radius;
    const std::int64_t last = static_cast<std::int64_t>(width) - 1;
    const std::uint32_t window = 2 * radius + 1;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = mask.data() + static_cast<std::size_t>(y) * width;
        std::uint8_t* dst = out.data() + static_cast<std::size_t>(y) * width;
        auto at = [&](std::int64_t x) { return row[std::clamp<std::int64_t>(x, 0, last)]; };
        std::uint32_t sum = 0;
        for (std::int64_t x = -r; x <= r; ++x) sum += at(x);
        for (std::int64_t x = 0; x <= last; ++x) {
            dst[x] = static_cast<std::uint8_t>(sum / window);
            // Prepares the sum for x + 1: the pixel entering on the right is added and the one
            // leaving on the left is taken off, both clamped like the first window.
            sum += at(x + r + 1);
            sum -= at(x - r);
        }
    }
    return out;
}

// Lets the horizontal blur work on columns too. The result is height wide and width high, so later
// calls must swap the two: in a 3 by 2 mask the pixel at x 2, y 0 moves from index 2 to index 2 *
// 2 + 0 = 4.
std::vector<std::uint8_t> transpose(std::span<const std::uint8_t> mask, std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out(mask.size());
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) out[x * height + y] = mask[y * width + x];
    }
    return out;
}

// Three rounds of box blur in both directions come close to a Gaussian. Coverage can spread up to
// 3 * radius pixels each way but the mask does not grow, so room for the spread must already be in
// it.
std::vector<std::uint8_t> shadow_blur(std::span<const std::uint8_t> mask, std::uint32_t width, std::uint32_t height,
                                      std::uint32_t radius) {
    std::vector<std::uint8_t> out(mask.begin(), mask.end());
    if (radius == 0) return out;
    for (int round = 0; round < 3; ++round) {
        out = box_blur_h(out, width, height, radius);
        out = transpose(out, width, height);
        // Width and height are swapped while the mask is transposed; the second transpose restores
        // the layout for the next round.
        out = box_blur_h(out, height, width, radius);
        out = transpose(out, height, width);
    }
    return out;
}

namespace {

// Maximum over [i - r, i + r] (clamped to [0, n)) of n values `stride` apart,
// with a monotonic queue so wide outlines cost no more than narrow ones.
void sliding_max(const std::uint8_t* in, std::uint8_t* out, std::size_t n, std::size_t stride, std::size_t r,
                 std::vector<std::size_t>& queue) {
    // Each index is queued once, so n slots are enough. The caller's vector is reused from line to
    // line to save allocations.
    queue.resize(n);
    std::size_t head = 0, tail = 0;  // queue[head, tail): indexes of decreasing values
    std::size_t next = 0;            // next index to enter the window
    for (std::size_t i = 0; i < n; ++i) {
        // Needs n of at least 1, which dilate ensures by returning early on an empty mask.
        const std::size_t last = std::min(i + r, n - 1);
        // An earlier value that is no larger leaves the window sooner and can never be the maximum
        // again, so it is dropped. For 3 1 2 and r = 1, the 2 pushes out the 1 and the results are
        // 3 3 2.
        for (; next <= last; ++next) {
            while (tail > head && in[queue[tail - 1] * stride] <= in[next * stride]) --tail;
            queue[tail++] = next;
        }
        while (queue[head] + r < i) ++head;
        out[i * stride] = in[queue[head] * stride];
    }
}

}  // namespace

// A maximum along the rows and then along the columns equals the maximum over a square, so one set
// pixel with radius 2 becomes a 5 by 5 block. Each pass needs separate input and output, because
// sliding_max still reads values whose places it has already written.
std::vector<std::uint8_t> dilate(std::span<const std::uint8_t> mask, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t radius) {
    std::vector<std::uint8_t> horizontal(mask.size());
    std::vector<std::uint8_t> out(mask.size());
    if (width == 0 || height == 0) return out;
    std::vector<std::size_t> queue;
    for (std::size_t y = 0; y < height; ++y) {
        sliding_max(mask.data() + y * width, horizontal.data() + y * width, width, 1, radius, queue);
    }
    for (std::size_t x = 0; x < width; ++x) {
        sliding_max(horizontal.data() + x, out.data() + x, height, width, radius, queue);
    }
    return out;
}

// Source-over blending into straight alpha. The mask has the raster's size and is shifted by dx
// and dy; whatever falls outside is cut off.
void composite_mask(std::span<std::uint8_t> raster, std::uint32_t width, std::uint32_t height,
                    std::span<const std::uint8_t> mask, models::Rgba colour, std::int32_t dx, std::int32_t dy) {
    const float ca = static_cast<float>(colour[3]) / 255.0f;
    if (ca <= 0.0f) return;
    const std::int64_t w = width;
    const std::int64_t h = height;
    for (std::int64_t y = 0; y < h; ++y) {
        const std::int64_t my = y - dy;
        if (my < 0 || my >= h) continue;
        for (std::int64_t x = 0; x < w; ++x) {
            const std::int64_t mx = x - dx;
            if (mx < 0 || mx >= w) continue;
            const std::uint8_t m = mask[my * w + mx];
            if (m == 0) continue;
            const float g = ca * (static_cast<float>(m) / 255.0f);
            if (g <= 0.0f) continue;
            std::uint8_t* px = raster.data() + (y * w + x) * 4;
            const float da = static_cast<float>(px[3]) / 255.0f;
            const float out = g + (1.0f - g) * da;
            if (out <= 0.0f) continue;
            for (int c = 0; c < 3; ++c) {
                const float src = static_cast<float>(colour[c]) / 255.0f;
                const float dst = static_cast<float>(px[c]) / 255.0f;
                // The weighted sum is premultiplied, and dividing by the new alpha makes it
                // straight again. Opaque white through a mask value of 51 over opaque black has g
                // = 0.2 and out = 1, so the channel becomes 51. Over a fully transparent pixel the
                // old colour drops out.
                const float value = std::round((src * g + (1.0f - g) * da * dst) / out * 255.0f);
                px[c] = static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
            }
            px[3] = static_cast<std::uint8_t>(std::min(std::round(out * 255.0f), 255.0f));
        }
    }
}

// Rounds to nearest: 40 at alpha 100 gives 102. A channel above its alpha would pass 255 and is
// capped, and alpha 0 returns 0 before the division.
std::uint8_t unpremultiply_channel(std::uint8_t c, std::uint8_t a) {
    if (a == 255) return c;
    if (a == 0) return 0;
    const double value = std::trunc(static_cast<double>(c) / (static_cast<double>(a) / 255.0) + 0.5);
    return static_cast<std::uint8_t>(std::min(value, 255.0));
}

void unpremultiply_argb32(std::span<const std::uint8_t> pixmap, std::uint32_t stride, std::span<std::uint8_t> raster,
                          std::uint32_t width, std::uint32_t height) {
    for (std::size_t y = 0; y < height; ++y) {
        // Each pixel is read as one native 32-bit word with alpha in the top byte, so the shifts
        // hold for either byte order; rows must be 4-byte aligned. stride counts bytes and may
        // exceed width * 4, while the output rows are packed.
        const auto* row = reinterpret_cast<const std::uint32_t*>(pixmap.data() + y * stride);
        std::uint8_t* dst = raster.data() + y * width * 4;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t word = row[x];
            const auto a = static_cast<std::uint8_t>(word >> 24);
            dst[x * 4 + 0] = unpremultiply_channel(static_cast<std::uint8_t>(word >> 16), a);
            dst[x * 4 + 1] = unpremultiply_channel(static_cast<std::uint8_t>(word >> 8), a);
            dst[x * 4 + 2] = unpremultiply_channel(static_cast<std::uint8_t>(word), a);
            dst[x * 4 + 3] = a;
        }
    }
}

ContentSize content_size(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    // The bounds start inverted so that the first visible pixel sets all four. Any non-zero alpha
    // counts, and right stays -1 when nothing is visible.
    std::int64_t left = width, right = -1, top = height, bottom = -1;
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* row = rgba.data() + y * width * 4;
        for (std::size_t x = 0; x < width; ++x) {
            if (row[x * 4 + 3] == 0) continue;
            left = std::min<std::int64_t>(left, x);
            right = std::max<std::int64_t>(right, x);
            top = std::min<std::int64_t>(top, y);
            bottom = std::max<std::int64_t>(bottom, y);
        }
    }
    if (right < 0) return {};
    // Both ends are inclusive, hence the + 1: columns 2 to 5 are 4 wide. Only the extent is
    // returned, not its position.
    return {static_cast<std::uint32_t>(right - left + 1), static_cast<std::uint32_t>(bottom - top + 1)};
}

}  // namespace morvane::engine

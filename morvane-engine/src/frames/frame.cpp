/*
 * Converts decoded pictures between the forms used for caching and drawing: tightly packed YUV
 * 4:2:0 bytes and back, planar YUV layers for the compositor, and RGBA computed on the CPU. NV12
 * input first has its interleaved chroma split into two planes, after which it follows the planar
 * path. Conversions that read rows check them against the plane's real size first, while YUV
 * layers take over whole planes with their strides. Malformed input comes back as a preview error.
 */
#include "morvane/engine/frame.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace morvane::engine {

using decoder::DecodedFrame;
using decoder::FrameLayout;
using decoder::Plane;

namespace {

std::unexpected<EngineError> preview_failure(std::string text) {
    return std::unexpected(EngineError::preview(std::move(text)));
}

// Whether `rows` rows of `row_bytes` bytes, `stride` apart, lie inside the
// plane. Computed so that no product can overflow.
bool plane_holds(const Plane& plane, std::uint64_t rows, std::uint64_t row_bytes) {
    if (rows == 0 || row_bytes == 0) return true;
    const std::uint64_t size = plane.data.size();
    // Also keeps the subtraction below from wrapping round.
    if (row_bytes > size) return false;
    const std::uint64_t stride = plane.stride;
    if (stride == 0) return true;  // every row reads the same first bytes
    // The last row needs only its own bytes, not a full stride. With 100 bytes, rows of 10 and a
    // stride of 30, (100 - 10) / 30 = 3, so up to 4 rows fit, the last one at bytes 90 to 99.
    return rows - 1 <= (size - row_bytes) / stride;
}

// Appends `rows` rows of `row_bytes` bytes of the plane to `out`.
void append_rows(std::vector<std::uint8_t>& out, const Plane& plane, std::size_t rows, std::size_t row_bytes) {
    for (std::size_t r = 0; r < rows; ++r) {
        // Stepping by the stride but copying only row_bytes leaves out the padding at row ends.
        // Nothing is checked here, so callers must have passed the plane through plane_holds.
        const std::uint8_t* row = plane.data.data() + r * plane.stride;
        out.insert(out.end(), row, row + row_bytes);
    }
}

// Drops the 8 fraction bits and then limits the result, so overshoot on either side saturates
// instead of wrapping: 65664 >> 8 is 256 and becomes 255, while -300 >> 8 is -2 and becomes 0.
std::uint8_t clamp_channel(std::int32_t value) { return static_cast<std::uint8_t>(std::clamp(value >> 8, 0, 255)); }

}  // namespace

// Widening to 64 bits first keeps the product of two large 32-bit sides exact. Odd sides round
// down for chroma: 5 x 3 gives 15 + 2 * 2 * 1 = 19 bytes.
std::uint64_t packed_yuv420p_len(std::uint32_t width, std::uint32_t height) {
    const std::uint64_t w = width;
    const std::uint64_t h = height;
    return w * h + 2 * (w / 2) * (h / 2);
}

// Writes the Y, U and V rows one after another without padding. The result carries no size,
// timestamp, range or matrix, so the size must be kept elsewhere for unpack_yuv420p.
std::expected<std::vector<std::uint8_t>, EngineError> pack_yuv420p(const DecodedFrame& frame) {
    if (frame.layout != FrameLayout::Yuv420p) return preview_failure("expected YUV420P for cache pack");
    const std::uint32_t w = frame.width;
    const std::uint32_t h = frame.height;
    // Even sides make the halved chroma planes cover the picture exactly.
    if (w == 0 || h == 0 || w % 2 != 0 || h % 2 != 0) return preview_failure("invalid YUV420P dimensions");
    if (frame.planes.size() < 3) return preview_failure("YUV420P frame is missing a plane");
    // All three planes are checked before anything is copied, which append_rows relies on.
    if (!plane_holds(frame.planes[0], h, w) || !plane_holds(frame.planes[1], h / 2, w / 2) ||
        !plane_holds(frame.planes[2], h / 2, w / 2)) {
        return preview_failure("YUV420P plane row out of bounds");
    }

    std::vector<std::uint8_t> out;
    out.reserve(packed_yuv420p_len(w, h));
    append_rows(out, frame.planes[0], h, w);
    append_rows(out, frame.planes[1], h / 2, w / 2);
    append_rows(out, frame.planes[2], h / 2, w / 2);
    return out;
}

std::expected<DecodedFrame, EngineError> unpack_yuv420p(std::span<const std::uint8_t> bytes, std::uint32_t width,
                                                        std::uint32_t height) {
    const std::uint64_t expected_len = packed_yuv420p_len(width, height);
    // The exact match keeps every pointer range below inside the input. For 1920 x 1080 that is
    // 2073600 + 2 * 518400 = 3110400 bytes.
    if (bytes.size() != expected_len) {
        return preview_failure(fmt::format("packed YUV is {} bytes, expected {}", bytes.size(), expected_len));
    }
    const std::size_t luma = std::size_t{width} * height;
    const std::size_t chroma = std::size_t{width / 2} * (height / 2);
    const auto* p = bytes.data();

    DecodedFrame frame;
    frame.layout = FrameLayout::Yuv420p;
    frame.width = width;
    frame.height = height;
    // The packed bytes do not record these two, so fixed values are set: time 0 and studio range.
    // The matrix is not set here either and keeps the default of DecodedFrame.
    frame.pts = 0;
    frame.full_range = false;
    frame.planes.resize(3);
    // Each plane copies its bytes, so the frame does not depend on the input span afterwards. The
    // strides equal the row widths because packed rows have no padding.
    frame.planes[0] = Plane{{p, p + luma}, width};
    frame.planes[1] = Plane{{p + luma, p + luma + chroma}, width / 2};
    frame.planes[2] = Plane{{p + luma + chroma, p + luma + 2 * chroma}, width / 2};
    return frame;
}

// Each chroma sample is repeated over its 2 x 2 pixels, without interpolation. The layout is not
// checked, so the caller must pass planar 4:2:0 data; legacy_decoded_to_rgba rebuilds NV12 that
// way first.
std::expected<compositor::RgbaFrame, EngineError> yuv420p_to_rgba(const DecodedFrame& frame) {
    const std::uint32_t w = frame.width;
    const std::uint32_t h = frame.height;
    // A 1-pixel-wide or -high picture has no chroma at all and is grey.
    const std::uint32_t cw = w / 2;
    const std::uint32_t ch = h / 2;
    if (frame.planes.size() < 3) return preview_failure("YUV420P frame is missing a plane");
    const Plane& py = frame.planes[0];
    const Plane& pu = frame.planes[1];
    const Plane& pv = frame.planes[2];
    // Covers every row read in the loops, which then index without further checks. Empty chroma
    // planes pass, since zero rows or zero bytes always fit.
    if (!plane_holds(py, h, w) || !plane_holds(pu, ch, cw) || !plane_holds(pv, ch, cw)) {
        return preview_failure("YUV420P plane row out of bounds");
    }

    compositor::RgbaFrame out;
    out.width = w;
    out.height = h;
    out.data.resize(std::size_t{w} * h * 4);
    // 8-bit fixed point; BT.601's are the integers this conversion always used.
    const support::FixedYuvToRgb k = support::fixed_yuv_to_rgb(frame.matrix, frame.full_range);
    // Black is 16 in studio range and 0 in full range.
    const std::int32_t luma_offset = frame.full_range ? 0 : 16;
    std::uint8_t* dst = out.data.data();
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* y_row = py.data.data() + std::size_t{y} * py.stride;
        // The last row of an odd height shares the chroma row above it.
        const std::size_t cy = ch == 0 ? 0 : std::min(y / 2, ch - 1);
        // Without chroma rows the pointers stay null; the pixel loop reads them only when both
        // chroma sides are non-zero.
        const std::uint8_t* u_row = ch == 0 ? nullptr : pu.data.data() + cy * pu.stride;
        const std::uint8_t* v_row = ch == 0 ? nullptr : pv.data.data() + cy * pv.stride;
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::int32_t luma = y_row[x];
            std::int32_t d = 0;
            std::int32_t e = 0;
            if (cw != 0 && ch != 0) {
                // The last column of an odd width reuses the chroma to its left: at width 5 there
                // are 2 samples, and x = 4 gives 2, held to 1.
                const std::size_t cx = std::min(x / 2, cw - 1);
                d = std::int32_t{u_row[cx]} - 128;
                e = std::int32_t{v_row[cx]} - 128;
            }
            // Adding 128, half of 256, makes the later shift by 8 round to nearest: a product of
            // 1000 gives 1128 >> 8 = 4, where 1000 >> 8 would be 3.
            const std::int32_t base = k.luma * (luma - luma_offset) + 128;
            dst[0] = clamp_channel(base + k.cr_red * e);
            dst[1] = clamp_channel(base - k.cb_green * d - k.cr_green * e);
            dst[2] = clamp_channel(base + k.cb_blue * d);
            dst[3] = 255;
            dst += 4;
        }
    }
    return out;
}

// Splits only the second plane; the luma plane is neither read nor checked. Both results are
// tightly packed, with a stride of half the width, whatever the stride of the source.
std::expected<Nv12Chroma, EngineError> deinterleave_nv12(const DecodedFrame& frame) {
    if (frame.layout != FrameLayout::Nv12) return preview_failure("expected NV12 frame");
    const std::uint32_t w = frame.width;
    const std::uint32_t h = frame.height;
    if (w == 0 || h == 0 || w % 2 != 0 || h % 2 != 0) return preview_failure("invalid NV12 dimensions");
    if (frame.planes.size() < 2) return preview_failure("NV12 frame missing chroma plane");

    const std::size_t cw = w / 2;
    const std::size_t ch = h / 2;
    Nv12Chroma out{std::vector<std::uint8_t>(cw * ch), std::vector<std::uint8_t>(cw * ch)};
    const Plane& uv = frame.planes[1];
    for (std::size_t r = 0; r < ch; ++r) {
        // Checked per row so that a short plane fails before any read past it.
        if (!plane_holds(uv, r + 1, 2 * cw)) return preview_failure("NV12 chroma row out of bounds");
        const std::uint8_t* row = uv.data.data() + r * uv.stride;
        std::uint8_t* u = out.u.data() + r * cw;
        std::uint8_t* v = out.v.data() + r * cw;
        for (std::size_t i = 0; i < cw; ++i) {
            // U comes first in each pair: a row U0 V0 U1 V1 becomes U0 U1 and V0 V1.
            u[i] = row[2 * i];
            v[i] = row[2 * i + 1];
        }
    }
    return out;
}

namespace {

// The layer stores strides in 32 bits; a larger one is refused because the cast would silently cut
// it to a wrong row distance.
std::expected<std::uint32_t, EngineError> layer_stride(std::size_t stride) {
    if (stride > std::numeric_limits<std::uint32_t>::max()) return preview_failure("YUV plane stride too large");
    return static_cast<std::uint32_t>(stride);
}

// Frame is DecodedFrame, whose planes are moved into the layer, or const DecodedFrame,
// whose planes are copied.
template <class Frame>
std::expected<compositor::Yuv, EngineError> yuv_layer_of(Frame& frame) {
    const auto take = [](auto& bytes) -> std::vector<std::uint8_t> {
        if constexpr (std::is_const_v<Frame>) {
            return bytes;
        } else {
            return std::move(bytes);
        }
    };
    compositor::Yuv yuv;
    yuv.width = frame.width;
    yuv.height = frame.height;
    yuv.full_range = frame.full_range;
    yuv.matrix = frame.matrix;
    switch (frame.layout) {
        case FrameLayout::Yuv420p: {
            if (frame.planes.size() < 3) return preview_failure("YUV420P frame is missing a plane");
            // All strides are checked before any plane is taken, so a frame passed for moving
            // still has its planes if this fails.
            auto ys = layer_stride(frame.planes[0].stride);
            auto us = layer_stride(frame.planes[1].stride);
            auto vs = layer_stride(frame.planes[2].stride);
            if (!ys) return std::unexpected(ys.error());
            if (!us) return std::unexpected(us.error());
            if (!vs) return std::unexpected(vs.error());
            // The planes are taken whole, padding included, and their lengths are not compared
            // with the picture's size here.
            yuv.y = take(frame.planes[0].data);
            yuv.u = take(frame.planes[1].data);
            yuv.v = take(frame.planes[2].data);
            yuv.y_stride = *ys;
            yuv.u_stride = *us;
            yuv.v_stride = *vs;
            return yuv;
        }
        case FrameLayout::Nv12: {
            // Also proves that the frame has at least two planes, so planes[0] exists below. Sizes
            // that are zero or odd fail here, unlike in the planar case.
            auto chroma = deinterleave_nv12(frame);
            if (!chroma) return std::unexpected(chroma.error());
            auto ys = layer_stride(frame.planes[0].stride);
            if (!ys) return std::unexpected(ys.error());
            yuv.y = take(frame.planes[0].data);
            yuv.y_stride = *ys;
            yuv.u = std::move(chroma->u);
            yuv.v = std::move(chroma->v);
            // The split planes have no padding, so the source's chroma stride no longer applies;
            // only luma keeps its own.
            yuv.u_stride = frame.width / 2;
            yuv.v_stride = frame.width / 2;
            return yuv;
        }
        case FrameLayout::Rgba: return preview_failure("RGBA source must use legacy CPU path");
    }
    // Reached only if the layout holds a value outside the enumerators handled above.
    return preview_failure("RGBA source must use legacy CPU path");
}

}  // namespace

// The const frame selects the copying form, so the caller's picture stays whole.
std::expected<compositor::Yuv, EngineError> decoded_to_yuv_layer(const DecodedFrame& frame) {
    return yuv_layer_of(frame);
}

// The named parameter is a non-const lvalue, which selects the moving form. After success the
// planes that were taken must not be read from the caller's frame; NV12 chroma is copied out and
// stays.
std::expected<compositor::Yuv, EngineError> decoded_to_yuv_layer(DecodedFrame&& frame) { return yuv_layer_of(frame); }

// Brings each layout to tightly packed RGBA: planar YUV directly, NV12 through a planar frame, and
// RGBA by copying its rows without their padding.
std::expected<compositor::RgbaFrame, EngineError> legacy_decoded_to_rgba(const DecodedFrame& frame) {
    switch (frame.layout) {
        case FrameLayout::Yuv420p: return yuv420p_to_rgba(frame);
        case FrameLayout::Nv12: {
            auto chroma = deinterleave_nv12(frame);
            if (!chroma) return std::unexpected(chroma.error());
            DecodedFrame planar;
            planar.layout = FrameLayout::Yuv420p;
            planar.pts = frame.pts;
            planar.width = frame.width;
            planar.height = frame.height;
            // Range and matrix choose the conversion's coefficients, so leaving either out would
            // shift the colours of NV12 pictures.
            planar.full_range = frame.full_range;
            planar.matrix = frame.matrix;
            // Luma is copied with its own stride, since the source frame is const; the split
            // chroma is moved in.
            planar.planes = {frame.planes[0], Plane{std::move(chroma->u), frame.width / 2},
                             Plane{std::move(chroma->v), frame.width / 2}};
            return yuv420p_to_rgba(planar);
        }
        case FrameLayout::Rgba: break;
    }

    if (frame.planes.empty()) return preview_failure("RGBA frame has no plane");
    const Plane& plane = frame.planes[0];
    // Widened before multiplying, so a large width does not overflow 32 bits.
    const std::size_t row_bytes = std::size_t{frame.width} * 4;
    compositor::RgbaFrame out;
    out.width = frame.width;
    out.height = frame.height;
    out.data.reserve(row_bytes * frame.height);
    for (std::size_t r = 0; r < frame.height; ++r) {
        // Checking r + 1 rows proves that row r is inside the plane before it is read. A short
        // plane therefore fails at its first missing row, and the rows gathered so far are
        // discarded.
        if (!plane_holds(plane, r + 1, row_bytes)) return preview_failure("RGBA plane row out of bounds");
        const std::uint8_t* row = plane.data.data() + r * plane.stride;
        out.data.insert(out.data.end(), row, row + row_bytes);
    }
    const std::size_t expected_len = row_bytes * frame.height;
    if (out.data.size() != expected_len) {
        return preview_failure(fmt::format("rgba buffer is {} bytes, expected {}", out.data.size(), expected_len));
    }
    return out;
}

}  // namespace morvane::engine

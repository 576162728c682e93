/*
 * Prepares the pictures that go into the encoder, either by copying packed YUV420P planes into a
 * frame or by wrapping a picture's own planes without a copy. A copied picture goes into a frame
 * that has to be allocated and writable first, which the reusable slot provides. When the encoder
 * wants another size or pixel format, the conversion step scales the YUV420P frame into a second
 * frame. The frame slot and the scaler belong to the caller and live across calls, so a steady
 * stream of equal-sized pictures avoids reallocating them.
 */
#include "frames.hpp"

#include "morvane/support/ffmpeg/sliced_scale.hpp"

#include <fmt/format.h>

#include <climits>
#include <cstring>
#include <memory>

namespace morvane::encoder {

// The returned pointer is borrowed from `slot` and is valid only until the slot's frame is
// replaced or freed. A new frame's pixels are uninitialised, and a reused one still holds the
// previous picture, so the caller has to fill the whole frame.
std::expected<AVFrame*, int> writable_video_frame(ffmpeg::FramePtr& slot, AVPixelFormat format, std::uint32_t width,
                                                  std::uint32_t height) {
    if (slot && slot->format == format && slot->width == static_cast<int>(width) &&
        slot->height == static_cast<int>(height) && slot->buf[0] != nullptr) {
        const int err = av_frame_make_writable(slot.get());
        if (err < 0) return std::unexpected(err);
        return slot.get();
    }
    ffmpeg::FramePtr frame = ffmpeg::make_frame();
    if (!frame) return std::unexpected(AVERROR(ENOMEM));
    frame->format = format;
    frame->width = static_cast<int>(width);
    frame->height = static_cast<int>(height);
    // Format and size must be set before this call, which derives the plane layout from them. Rows
    // may be padded for the alignment, so a row of 100 pixels can take 128 bytes; writers must
    // step by linesize, not by width.
    const int err = av_frame_get_buffer(frame.get(), 32);
    if (err < 0) return std::unexpected(err);
    // The slot changes only after the allocation succeeded; on the error returns above it keeps
    // its old frame.
    slot = std::move(frame);
    return slot.get();
}

// The frame must already be writable and have this format and size; only the plane lengths are
// checked here. For 5x3 the planes must hold 15, 2 and 2 bytes, while the frame has 3x2 chroma
// samples: the third column and the second row are filled in below.
std::expected<void, EncodeError> fill_yuv420p_frame(AVFrame& frame, std::uint32_t width, std::uint32_t height,
                                                    std::span<const std::uint8_t> y, std::span<const std::uint8_t> u,
                                                    std::span<const std::uint8_t> v) {
    const std::size_t w = width;
    const std::size_t h = height;
    const std::size_t cw = w / 2;
    const std::size_t ch = h / 2;
    if (y.size() != w * h || u.size() != cw * ch || v.size() != cw * ch) {
        return std::unexpected(
            EncodeError::unsupported(fmt::format("yuv plane sizes mismatch for {}x{}", width, height)));
    }
    // Copied row by row because the source is packed while the frame's rows can be padded.
    for (std::size_t r = 0; r < h; ++r) {
        std::memcpy(frame.data[0] + r * static_cast<std::size_t>(frame.linesize[0]), y.data() + r * w, w);
    }
    // Chroma rows and columns of the frame: rounded up, one more than the
    // packed planes carry when the size is odd.
    const std::size_t frame_cw = (w + 1) / 2;
    const std::size_t frame_ch = (h + 1) / 2;
    const std::span<const std::uint8_t> chroma[2] = {u, v};
    for (int p = 0; p < 2; ++p) {
        std::uint8_t* base = frame.data[p + 1];
        const std::size_t stride = static_cast<std::size_t>(frame.linesize[p + 1]);
        for (std::size_t r = 0; r < ch; ++r) {
            std::uint8_t* row = base + r * stride;
            if (cw > 0) std::memcpy(row, chroma[p].data() + r * cw, cw);
            // At width 1 there is no packed chroma sample to repeat, so the column gets 128, the
            // neutral chroma value.
            if (frame_cw > cw) row[cw] = cw > 0 ? row[cw - 1] : 128;
        }
        // Runs after the loop above, so the row it copies already includes the repeated last
        // column.
        for (std::size_t r = ch; r < frame_ch; ++r) {
            std::uint8_t* row = base + r * stride;
            if (ch > 0) {
                std::memcpy(row, base + (ch - 1) * stride, frame_cw);
            } else {
                std::memset(row, 128, frame_cw);
            }
        }
    }
    return {};
}

namespace {

// The frame's buffer holds a reference to the picture's owner; FFmpeg calls
// this when the last reference to that buffer goes.
void release_owner(void* opaque, std::uint8_t*) { delete static_cast<std::shared_ptr<const void>*>(opaque); }

}  // namespace

// `picture.keep` has to keep all three planes alive: the frame stores bare pointers into them and
// copies nothing.
std::expected<ffmpeg::FramePtr, EncodeError> yuv420p_frame_over(const Yuv420pPlanes& picture) {
    const std::size_t w = picture.width;
    const std::size_t h = picture.height;
    const auto mismatch = [&] {
        return std::unexpected(
            EncodeError::unsupported(fmt::format("yuv plane sizes mismatch for {}x{}", picture.width, picture.height)));
    };
    // An odd size would need a chroma column or row that the picture does not carry, and there is
    // no copy here in which to fill it. Refusing zero also keeps `rows - 1` below from wrapping
    // around.
    if (w == 0 || h == 0 || w % 2 != 0 || h % 2 != 0) return mismatch();
    for (std::size_t p = 0; p < 3; ++p) {
        const std::size_t row = p == 0 ? w : w / 2;
        const std::size_t rows = p == 0 ? h : h / 2;
        const std::size_t stride = picture.strides[p];
        const std::span<const std::uint8_t> plane = picture.planes[p];
        // The last row needs only its pixels, not a full stride: 1920x1080 luma at stride 2048
        // needs 2048 * 1079 + 1920 = 2211712 bytes. The INT_MAX bound is there because linesize is
        // an int.
        if (plane.data() == nullptr || stride < row || stride > static_cast<std::size_t>(INT_MAX) ||
            plane.size() < stride * (rows - 1) + row) {
            return mismatch();
        }
    }
    ffmpeg::FramePtr frame = ffmpeg::make_frame();
    if (!frame) return std::unexpected(EncodeError::encode(AVERROR(ENOMEM)));
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = static_cast<int>(w);
    frame->height = static_cast<int>(h);
    // Read-only: an encoder that finds its input writable may otherwise
    // write into it in place.
    auto* owner = new std::shared_ptr<const void>(picture.keep);
    const std::span<const std::uint8_t> luma = picture.planes[0];
    // This single buffer spans the luma plane alone, yet its owner reference is what keeps the
    // chroma pointers valid too, until the last reference to the buffer goes.
    frame->buf[0] = av_buffer_create(const_cast<std::uint8_t*>(luma.data()), luma.size(), release_owner, owner,
                                     AV_BUFFER_FLAG_READONLY);
    if (frame->buf[0] == nullptr) {
        // A failed av_buffer_create does not call the release callback, so the owner must be
        // deleted here.
        delete owner;
        return std::unexpected(EncodeError::encode(AVERROR(ENOMEM)));
    }
    for (std::size_t p = 0; p < 3; ++p) {
        frame->data[p] = const_cast<std::uint8_t*>(picture.planes[p].data());
        frame->linesize[p] = static_cast<int>(picture.strides[p]);
    }
    return frame;
}

std::expected<void, EncodeError> convert_frame(std::optional<YuvScaler>& scaler, const AVFrame& source, AVFrame& dest) {
    const auto source_width = static_cast<std::uint32_t>(source.width);
    const auto source_height = static_cast<std::uint32_t>(source.height);
    // Only the source size is compared, so one scaler slot must be used with a single destination
    // format and size.
    if (!scaler || scaler->source_width != source_width || scaler->source_height != source_height) {
        // A large frame is resized in slices over several threads.
        ffmpeg::SwsContextPtr context =
            ffmpeg::make_sliced_scaler({AV_PIX_FMT_YUV420P, source.width, source.height},
                                       {static_cast<AVPixelFormat>(dest.format), dest.width, dest.height}, SWS_LANCZOS,
                                       ffmpeg::slice_threads_for(dest.height));
        if (!context) {
            // Drops the scaler made for the old size, so the next call tries again to build one.
            scaler.reset();
            return std::unexpected(EncodeError::encode(AVERROR(EINVAL)));
        }
        scaler = YuvScaler{std::move(context), source_width, source_height};
    }
    if (const int err = ffmpeg::scale_sliced(scaler->context.get(), source, dest); err < 0) {
        return std::unexpected(EncodeError::encode(err));
    }
    return {};
}

}  // namespace morvane::encoder

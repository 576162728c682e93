/*
 * Decodes one picture from an image file and scales it to RGBA within the caller's limits.
 * Animated WebP is read by the support library and wrapped in a frame; other files are opened as
 * video and give their first frame. Both routes end in scale_to_rgba.
 */
#include "morvane/decoder/image.hpp"

#include "ffmpeg.hpp"
#include "morvane/support/webp.hpp"
#include "video/geometry.hpp"
#include "video/thumbnail.hpp"

namespace morvane::decoder {

std::expected<RgbaFrame, DecodeError> decode_image(const std::filesystem::path& path, std::uint32_t max_width,
                                                   std::uint32_t max_height) {
    if (auto init = ffmpeg::ensure_initialised(); !init) return std::unexpected(init.error());
    if (max_width == 0 || max_height == 0) {
        return std::unexpected(DecodeError::unsupported("zero image dimensions requested"));
    }
    if (support::webp::animation(path)) {
        // FFmpeg cannot decode the animation: its first picture stands for it.
        auto first = support::webp::first_picture(path);
        if (!first)
            return std::unexpected(DecodeError::unsupported("animated WebP whose first picture cannot be read"));
        ffmpeg::FramePtr frame = ffmpeg::make_frame();
        if (!frame) return std::unexpected(DecodeError::decode(AVERROR(ENOMEM)));
        frame->format = AV_PIX_FMT_RGBA;
        frame->width = static_cast<int>(first->width);
        frame->height = static_cast<int>(first->height);
        // The frame only borrows these pixels: it holds no buffer reference, so freeing it leaves
        // them alone, and first must outlive the scaling.
        frame->data[0] = first->pixels.data();
        // Rows are packed at four bytes per pixel: a width of 100 gives a stride of 400.
        frame->linesize[0] = static_cast<int>(first->width * 4);
        return scale_to_rgba(*frame, PictureShape{}, max_width, max_height);
    }
    auto video = open_video(path, "no decodable picture in image file");
    if (!video) return std::unexpected(video.error());
    auto frame = decode_first_frame(*video);
    if (!frame) return std::unexpected(frame.error());
    AVFormatContext& input = *video->input;
    const PictureShape shape = PictureShape::of_still(input, *input.streams[video->stream_index], **frame);
    return scale_to_rgba(**frame, shape, max_width, max_height);
}

}  // namespace morvane::decoder

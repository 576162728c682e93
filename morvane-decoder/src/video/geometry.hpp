#pragma once
// The shape a picture leaves the component in: upright (its display matrix or
// EXIF orientation applied), at its display aspect (its sample aspect ratio
// applied to the width) and, for 4:2:0, at even sides. It is applied here
// once, so the frame cache, the compositor, a clip's own transform, crop and
// effects, the filmstrip, the thumbnail and the export all see the picture as
// it is meant to be seen.

#include "ffmpeg.hpp"
#include "morvane/decoder/error.hpp"
#include "morvane/decoder/video/decoder.hpp"
#include "morvane/decoder/video/scale.hpp"
#include "morvane/support/ffmpeg/picture_geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>

namespace morvane::decoder {

struct PictureShape {
    ffmpeg::Orientation orientation;
    AVRational sample_aspect{1, 1};

    // A video stream's: its display matrix and sample aspect ratio.
    static PictureShape of_stream(AVFormatContext& input, AVStream& stream);
    // A still's: the orientation its decoded picture carries (EXIF), else
    // the stream's.
    static PictureShape of_still(AVFormatContext& input, AVStream& stream, const AVFrame& picture);

    // Whether a 4:2:0 picture of this size leaves as it was decoded: square
    // pixels, upright and even sides.
    bool keeps(int width, int height) const;
    // Whether an RGBA picture of another size is only resized.
    bool only_resizes() const { return orientation.upright() && ffmpeg::square_pixels(sample_aspect); }
    ffmpeg::SeenSize seen(int width, int height) const;
};

// `frame` (any software pixel format) as an upright 4:2:0 picture of even
// sides: at `size` when it is given, non-zero and even (a size as seen),
// otherwise at the size as seen, an odd side grown by one with its last
// column or row repeated. YUVJ420P stays full range (its samples are
// resized, not converted); every other format becomes YUV420P. The result
// carries the frame's timestamps and properties.
std::expected<ffmpeg::FramePtr, DecodeError> reshape_yuv420p(const AVFrame& frame, const PictureShape& shape,
                                                             std::optional<FrameSize> size);

// Fits `frame` as seen into max_width x max_height, keeping its display
// aspect, never enlarging; tightly packed RGBA.
std::expected<RgbaFrame, DecodeError> scale_to_rgba(const AVFrame& frame, const PictureShape& shape,
                                                    std::uint32_t max_width, std::uint32_t max_height);

// Writes the `width` x `height` samples of `pixel_bytes` bytes each at `src`
// turned and mirrored by `orientation` into `dst`, which holds
// `dst_width` x `dst_height` samples: at least the turned size, at most one
// more each way, the extra column and row repeating the last ones.
void place_plane(const std::uint8_t* src, std::ptrdiff_t src_stride, int width, int height, std::uint8_t* dst,
                 std::ptrdiff_t dst_stride, int dst_width, int dst_height, ffmpeg::Orientation orientation,
                 int pixel_bytes);

}  // namespace morvane::decoder

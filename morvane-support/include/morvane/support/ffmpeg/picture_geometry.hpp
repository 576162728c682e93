#pragma once
// How a stored picture is seen: the turn and mirror its display matrix (or a
// still's EXIF orientation) asks for, and the width its sample aspect ratio
// gives. The probe reports this size and the decoder delivers pictures shaped
// by it, so both read it from here.

#include "morvane/support/ffmpeg/handles.hpp"

#include <cstdint>

namespace morvane::support::ffmpeg {

// The stored picture turned counter-clockwise by `quarter_turns` quarter
// turns (0 to 3), then, when `mirrored`, mirrored left to right. The eight
// values cover every display matrix made of quarter turns and flips; a matrix
// of another angle is taken at its nearest quarter turn.
struct Orientation {
    int quarter_turns = 0;
    bool mirrored = false;

    bool upright() const { return quarter_turns == 0 && !mirrored; }
    // A quarter or three-quarter turn shows the stored height as the width.
    bool swaps_sides() const { return quarter_turns % 2 != 0; }

    friend bool operator==(const Orientation&, const Orientation&) = default;
};

// A display matrix as FFmpeg stores it (16.16 fixed point, row by row);
// upright when it is degenerate.
Orientation orientation_of_matrix(const std::int32_t matrix[9]);
// An EXIF orientation tag (1 to 8); upright for any other value.
Orientation orientation_of_exif(int tag);
// The stream's display matrix side data; upright without one.
Orientation stream_orientation(const AVStream& stream);
// A decoded still's orientation: its display matrix side data, else its
// EXIF "Orientation" metadata; upright without either.
Orientation frame_orientation(const AVFrame& frame);

// The widest picture a sample aspect ratio may widen a picture to: the
// compositor's largest texture side, which the encoder takes too.
inline constexpr std::uint32_t kMaxSeenSide = 8192;

// The stream's sample aspect ratio as FFmpeg guesses it (the container's,
// else the codec's); 1:1 when neither says or the ratio is unusable: beyond
// 1:4 or 4:1 (no real pixel is so shaped; a broken header), or widening the
// picture past kMaxSeenSide. An unusable ratio is logged as a warning.
AVRational sample_aspect(AVFormatContext& input, AVStream& stream);
bool square_pixels(AVRational sample_aspect);

struct SeenSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const SeenSize&, const SeenSize&) = default;
};

// The stored width x height with the sample aspect applied to the width (as
// FFmpeg's `scale=iw*sar:ih` does: truncated, at least 1), before any turn;
// an unusable ratio (see sample_aspect) is not applied.
SeenSize aspect_size(std::uint32_t width, std::uint32_t height, AVRational sample_aspect);
// The size as seen: aspect_size, sides swapped by a quarter turn.
SeenSize seen_size(std::uint32_t width, std::uint32_t height, AVRational sample_aspect, Orientation orientation);

}  // namespace morvane::support::ffmpeg

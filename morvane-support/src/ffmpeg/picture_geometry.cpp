#include "morvane/support/ffmpeg/picture_geometry.hpp"

#include "morvane/support/log.hpp"

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace morvane::support::ffmpeg {

Orientation orientation_of_matrix(const std::int32_t matrix[9]) {
    const double a = matrix[0] / 65536.0;
    const double b = matrix[1] / 65536.0;
    const double c = matrix[3] / 65536.0;
    const double d = matrix[4] / 65536.0;
    const double determinant = a * d - b * c;
    if (!std::isfinite(determinant) || determinant == 0.0) return {};
    // A mirrored matrix is a turn followed by FFmpeg's horizontal flip (the
    // first column negated, as av_display_matrix_flip writes it): negating
    // that column again leaves the turn.
    const bool mirrored = determinant < 0;
    std::int32_t turn[9];
    std::copy(matrix, matrix + 9, turn);
    if (mirrored) {
        for (int i : {0, 3, 6}) turn[i] = turn[i] == std::numeric_limits<std::int32_t>::min() ? turn[i] : -turn[i];
    }
    // Counter-clockwise degrees, as the picture is turned to be seen.
    const double degrees = av_display_rotation_get(turn);
    if (!std::isfinite(degrees)) return {};
    const long quarters = std::lround(degrees / 90.0);
    return Orientation{.quarter_turns = static_cast<int>(((quarters % 4) + 4) % 4), .mirrored = mirrored};
}

Orientation orientation_of_exif(int tag) {
    switch (tag) {
        case 2: return {0, true};   // mirrored
        case 3: return {2, false};  // upside down
        case 4: return {2, true};   // mirrored top to bottom
        case 5: return {3, true};   // rows stored as columns, left to right
        case 6: return {3, false};  // turned clockwise to be seen
        case 7: return {1, true};   // rows stored as columns, right to left
        case 8: return {1, false};  // turned counter-clockwise to be seen
        default: return {};
    }
}

Orientation stream_orientation(const AVStream& stream) {
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    // Stream side data moved into the codec parameters.
    const AVPacketSideData* side = av_packet_side_data_get(
        stream.codecpar->coded_side_data, stream.codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
    const std::uint8_t* data = side != nullptr ? side->data : nullptr;
    const std::size_t size = side != nullptr ? side->size : 0;
#else
    std::size_t size = 0;
    const std::uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
#endif
    if (data == nullptr || size < 9 * sizeof(std::int32_t)) return {};
    std::int32_t matrix[9];
    std::copy_n(reinterpret_cast<const std::int32_t*>(data), 9, matrix);
    return orientation_of_matrix(matrix);
}

Orientation frame_orientation(const AVFrame& frame) {
    if (const AVFrameSideData* side = av_frame_get_side_data(&frame, AV_FRAME_DATA_DISPLAYMATRIX);
        side != nullptr && side->size >= 9 * sizeof(std::int32_t)) {
        std::int32_t matrix[9];
        std::copy_n(reinterpret_cast<const std::int32_t*>(side->data), 9, matrix);
        return orientation_of_matrix(matrix);
    }
    // The JPEG decoder writes the tag's number padded with spaces.
    const AVDictionaryEntry* entry = av_dict_get(frame.metadata, "Orientation", nullptr, 0);
    if (entry == nullptr || entry->value == nullptr) return {};
    std::string_view text(entry->value);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    int tag = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), tag);
    if (ec != std::errc{} || end != text.data() + text.size()) return {};
    return orientation_of_exif(tag);
}

namespace {

constexpr std::string_view kTarget = "morvane_support::ffmpeg::picture_geometry";

// Real pixels lie between 1:2 and 2:1 (anamorphic DV and PAL widescreen
// reach 64:45); a ratio beyond 1:4 or 4:1 is a broken header, not a picture
// ninety times wider than stored.
bool plausible(AVRational ratio) {
    return ratio.num > 0 && ratio.den > 0 && std::int64_t{ratio.num} <= 4 * std::int64_t{ratio.den} &&
           std::int64_t{ratio.den} <= 4 * std::int64_t{ratio.num};
}

// The width the ratio widens `width` to, as FFmpeg's `scale=iw*sar:ih` does.
std::uint64_t widened(std::uint32_t width, AVRational ratio) {
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(ratio.num) /
           static_cast<std::uint64_t>(ratio.den);
}

// A ratio that would widen the picture past what the compositor and the
// encoder take is not applied either.
bool fits(std::uint32_t width, AVRational ratio) { return widened(width, ratio) <= std::max(width, kMaxSeenSide); }

AVRational usable(std::uint32_t width, AVRational ratio) {
    if (!plausible(ratio) || !fits(width, ratio)) return AVRational{1, 1};
    return ratio;
}

}  // namespace

AVRational sample_aspect(AVFormatContext& input, AVStream& stream) {
    const AVRational guessed = av_guess_sample_aspect_ratio(&input, &stream, nullptr);
    // No ratio (0:1) means square pixels, and says nothing wrong.
    if (guessed.num == 0 || square_pixels(guessed)) return AVRational{1, 1};
    const auto width = static_cast<std::uint32_t>(std::max(stream.codecpar->width, 0));
    if (plausible(guessed) && fits(width, guessed)) return guessed;
    log::warn(
        kTarget,
        plausible(guessed) ? "sample aspect ratio not applied: the picture would be wider than can be shown"
                           : "sample aspect ratio not applied: no picture has such pixels; read as square",
        {log::field("file", input.url != nullptr ? std::string_view(input.url) : std::string_view()),
         log::field("stream", stream.index),
         log::field("sample_aspect", fmt::format("{}:{}", guessed.num, guessed.den)), log::field("width", width)});
    return AVRational{1, 1};
}

bool square_pixels(AVRational sample_aspect) { return sample_aspect.num == sample_aspect.den; }

SeenSize aspect_size(std::uint32_t width, std::uint32_t height, AVRational sample_aspect) {
    const AVRational sar = usable(width, sample_aspect);
    if (square_pixels(sar) || width == 0) return {width, height};
    return {static_cast<std::uint32_t>(std::max<std::uint64_t>(widened(width, sar), 1)), height};
}

SeenSize seen_size(std::uint32_t width, std::uint32_t height, AVRational sample_aspect, Orientation orientation) {
    const SeenSize stored = aspect_size(width, height, sample_aspect);
    return orientation.swaps_sides() ? SeenSize{stored.height, stored.width} : stored;
}

}  // namespace morvane::support::ffmpeg

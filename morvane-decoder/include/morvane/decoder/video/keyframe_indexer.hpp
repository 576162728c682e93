#pragma once
// The keyframe timestamps of a media file's video stream, found by reading
// every packet once without decoding.

#include "morvane/decoder/error.hpp"
#include "morvane/models/time.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

namespace morvane::decoder {

// Wide enough for a position formed from 64-bit ticks and 32-bit rates.
__extension__ typedef __int128 WideTicks;

struct KeyframeIndex {
    // Strictly increasing, never empty; in the stream's time base.
    std::vector<std::int64_t> keyframes;
    // Byte offset in the file where decoding reaches each keyframe (parallel
    // to `keyframes`): its packet's own where the demuxer gives one, else
    // that of the last earlier packet of the stream that has one (program
    // streams give one only to the first picture starting in each of their
    // packets); -1 where neither is known.
    std::vector<std::int64_t> positions;
    // One stream tick is num/den seconds.
    models::Rational time_base;
    // Timestamp of the stream's first frame, in stream ticks (0 when the
    // container does not say). In a program stream it is the time the
    // decoder gives the first frame, whose picture may carry no timestamp of
    // its own. Before it the media has no picture.
    std::int64_t start_ticks = 0;
    // The media's time origin in stream ticks: the file's first timestamp
    // over its audio and video streams (MPEG-TS clocks start well above zero,
    // and a picture may start after the sound), never after start_ticks. A
    // source position counts from here.
    std::int64_t origin_ticks = 0;
    // The absolute path of the file the index was built from. An index
    // describes that file only; a media item relinked elsewhere needs a new one.
    std::filesystem::path path;

    static std::expected<KeyframeIndex, DecodeError> build(const std::filesystem::path& path);

    // Converts a source position (`ticks` at `rate` ticks per second, counted
    // from the media's origin) to stream ticks: origin_ticks + ticks / rate
    // in the stream's time base, rounded up to the stream tick at or after
    // it (a frame's stored timestamp is its time rounded to the nearest
    // tick, so the frame at an instant is never missed by a fraction of a
    // tick), clamped to 64 bits. A rate or time base with a component of 0
    // or below gives 0.
    std::int64_t rate_ticks_to_stream_ticks(std::int64_t ticks, models::Rational rate) const;
    // The same for a position of `numerator / denominator` seconds from the
    // origin; 0 for a denominator of 0 or below.
    std::int64_t seconds_to_stream_ticks(WideTicks numerator, WideTicks denominator) const;

    // Number of keyframes at or before `ticks`.
    std::size_t keyframes_at_or_before(std::int64_t ticks) const;

    // True when the index was built from `path` (compared as absolute,
    // normalised paths).
    bool belongs_to(const std::filesystem::path& path) const;
};

}  // namespace morvane::decoder

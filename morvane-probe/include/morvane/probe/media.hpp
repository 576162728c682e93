#pragma once
// What probing a media file tells the editor about it.

#include "morvane/models/media.hpp"
#include "morvane/models/time.hpp"

#include <cstdint>
#include <filesystem>
#include <string>

namespace morvane::probe {

struct MediaProbe {
    // FFmpeg's decoder name for the video codec ("h264", "png"); "unknown"
    // when FFmpeg has no decoder for it; "none" without a usable video stream.
    std::string codec;
    // Frames per second of the video; 1000/1 for images and audio-only media,
    // whose durations are then counted in milliseconds.
    models::Rational frame_rate;
    // Length counted at `frame_rate`.
    std::int64_t duration_ticks = 0;
    // Decoded picture size in pixels; 0 x 0 for audio-only media.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The file has an audio stream (never set for images).
    bool has_audio = false;
    // The file was probed as a still image (chosen by its name).
    bool is_image = false;

    // A media pool entry for the file at `path` under a fresh MediaId. Stills
    // last five seconds at 1000/1; everything else keeps the probed rate and
    // a duration of at least 0.
    models::MediaSource to_media_source(const std::filesystem::path& path) const;

    friend bool operator==(const MediaProbe&, const MediaProbe&) = default;
};

}  // namespace morvane::probe

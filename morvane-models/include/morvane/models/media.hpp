#pragma once
// One entry of a project's media pool: an imported file with the facts the
// model needs about it.

#include "morvane/models/ids.hpp"
#include "morvane/models/time.hpp"

#include <cstdint>
#include <filesystem>

namespace morvane::models {

struct MediaSource {
    MediaId id;
    // Kept as supplied when the source was made; the model never rewrites it.
    std::filesystem::path path;
    std::uint32_t width = 0;   // pixels
    std::uint32_t height = 0;  // pixels
    // The rate source ticks of this media count in: source ranges of media
    // clips are times at this rate.
    Rational frame_rate;
    // Length of the media at `frame_rate`, so a source range's end compares
    // with duration.value directly.
    RationalTime duration;
    bool has_audio = false;
    // A still image has no end: source ranges into it are not bounded by
    // `duration`.
    bool is_image = false;

    friend bool operator==(const MediaSource&, const MediaSource&) = default;
};

// Whether two paths name the same place when compared component by
// component: repeated separators, a trailing separator and "." components
// (except a leading one of a relative path) make no difference; ".." is
// compared as it stands. Nothing is looked up on disk.
bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace morvane::models

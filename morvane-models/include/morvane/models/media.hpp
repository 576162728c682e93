#pragma once
// One entry of a project's media pool: an imported file with the facts the
// model needs about it.

#include "morvane/models/ids.hpp"
#include "morvane/models/time.hpp"

#include <cstdint>
#include <filesystem>

namespace morvane::models {

// What a media item's source positions and size mean: how the file was
// read when the item was made. A project keeps each item's reading, so a
// project saved by an earlier version shows and plays what it did then.
enum class MediaReading {
    // As versions before the reading was recorded read a file: positions
    // count from the picture's first timestamp, an instant shows the last
    // frame at or before it, and the size is the picture's as stored (not
    // turned by its display matrix, its pixels taken as square).
    StoredPicture,
    // As FFmpeg shows the file: positions count from the media's origin (the
    // earliest timestamp of its sound and picture), each frame is placed
    // where the constant-rate reading puts it, and the size is the one seen.
    AsShown,
};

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
    // Items made now read files as shown; an item read from a file that
    // does not say takes the earlier reading.
    MediaReading reading = MediaReading::AsShown;

    friend bool operator==(const MediaSource&, const MediaSource&) = default;
};

// Whether two paths name the same place when compared component by
// component: repeated separators, a trailing separator and "." components
// (except a leading one of a relative path) make no difference; ".." is
// compared as it stands. Nothing is looked up on disk.
bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace morvane::models

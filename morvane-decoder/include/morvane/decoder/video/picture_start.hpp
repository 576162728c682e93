#pragma once
// Where a file's picture starts on its own timeline.

#include <cstdint>
#include <filesystem>

namespace morvane::decoder {

// How long after the media's origin (the earliest first timestamp of its
// sound and picture) its picture's first frame lies, in microseconds rounded
// to the nearest: the distance between counting a file's positions from its
// origin and from its picture. 0 for a file without a moving picture, or one
// that cannot be opened. Remembered for each file (by path, size and time of
// its last change), so asking again costs no opening.
std::int64_t picture_lead_us(const std::filesystem::path& path);

}  // namespace morvane::decoder

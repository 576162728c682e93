#pragma once
// One representative picture of a video, a little way into it.

#include "morvane/decoder/error.hpp"
#include "morvane/decoder/video/scale.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>

namespace morvane::decoder {

// The first frame decoded from the keyframe at or before a tenth of the
// video (at most 3 seconds in), fitted into max_width x max_height.
std::expected<RgbaFrame, DecodeError> video_thumbnail(const std::filesystem::path& path, std::uint32_t max_width,
                                                      std::uint32_t max_height);

}  // namespace morvane::decoder

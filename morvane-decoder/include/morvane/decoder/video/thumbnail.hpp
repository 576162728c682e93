#pragma once
// One representative picture of a video, a little way into it.

#include "morvane/decoder/error.hpp"
#include "morvane/decoder/video/scale.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <stop_token>

namespace morvane::decoder {

// The first frame decoded from the keyframe at or before a tenth of the
// video (at most 3 seconds in), fitted into max_width x max_height. A stop
// asked through `stop` ends the decode before its next packet, with Stopped:
// a stream can hold many packets before its first picture, and the owner may
// be shutting down.
std::expected<RgbaFrame, DecodeError> video_thumbnail(const std::filesystem::path& path, std::uint32_t max_width,
                                                      std::uint32_t max_height, std::stop_token stop = {});

}  // namespace morvane::decoder

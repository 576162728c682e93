#pragma once
// The picture of a still image file (JPEG, PNG, WebP, or anything FFmpeg
// opens with a video stream).

#include "morvane/decoder/error.hpp"
#include "morvane/decoder/video/scale.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>

namespace morvane::decoder {

// The image's first picture, fitted into max_width x max_height, never enlarged.
std::expected<RgbaFrame, DecodeError> decode_image(const std::filesystem::path& path, std::uint32_t max_width,
                                                   std::uint32_t max_height);

}  // namespace morvane::decoder

#pragma once
// Filmstrip pictures: one per requested instant, handed to a sink as they are
// ready.

#include "morvane/decoder/error.hpp"
#include "morvane/decoder/video/scale.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <stop_token>

namespace morvane::decoder {

// Called with the instant's position in the request and its picture; at most
// once per instant, in ascending order of instant.
using StripSink = std::function<void(std::size_t position, RgbaFrame picture)>;

// `instants_s` are seconds from the media's origin; each shows the last frame
// at or before it, nothing before the picture's first frame or before the
// first frame that decodes (a caller showing a timeline instant asks for the
// instant plus half a timeline frame, as FFmpeg's constant-rate reading
// places frames). Pictures already given
// to the sink stay given when a later error ends the strip. A stop asked
// through `stop` ends the strip before the next instant, or within one
// before the next packet read, with Stopped: a long strip is many decodes,
// an instant up to 120 frames of one, and the owner may be shutting down.
std::expected<void, DecodeError> video_strip(const std::filesystem::path& path, std::span<const double> instants_s,
                                             std::uint32_t tile_width, std::uint32_t tile_height, const StripSink& sink,
                                             std::stop_token stop = {});

}  // namespace morvane::decoder

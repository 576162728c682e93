#pragma once
// Animated WebP pictures. FFmpeg 5.1 has no decoder for WebP's animation
// (it reports such a file as a picture of no size), so libwebp reads them:
// their canvas, their frames and their first picture as composed. A WebP
// that is a single picture is FFmpeg's to read like any other still.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace morvane::support::webp {

// What the file's header says of its animation.
struct Animation {
    std::uint32_t width = 0;  // the canvas every frame is drawn on
    std::uint32_t height = 0;
    std::uint32_t frame_count = 0;

    friend bool operator==(const Animation&, const Animation&) = default;
};

// The animation of the WebP file at `path`; none for a WebP that does not
// animate, for another kind of file and for one that cannot be read.
std::optional<Animation> animation(const std::filesystem::path& path);

// A picture as tightly packed RGBA rows (straight alpha).
struct RgbaPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

// The animation's first frame as it is shown: drawn on the canvas as the
// file says. None when the file is no animated WebP or cannot be decoded.
std::optional<RgbaPicture> first_picture(const std::filesystem::path& path);

}  // namespace morvane::support::webp

#include "morvane/tiles/sink.hpp"

#include <memory>
#include <utility>

namespace morvane::ui::media {

Image into_image(RgbaImage image) {
    Image out;
    out.width = image.width;
    out.height = image.height;
    out.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(image.pixels));
    return out;
}

}  // namespace morvane::ui::media

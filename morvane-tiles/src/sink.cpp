/*
 * Turns a worker's decoded picture into an interface image by moving its pixels into shared,
 * read-only storage.
 */
#include "morvane/tiles/sink.hpp"

#include <memory>
#include <utility>

namespace morvane::tiles {

ui::Image into_image(RgbaImage image) {
    ui::Image out;
    out.width = image.width;
    out.height = image.height;
    out.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(image.pixels));
    return out;
}

}  // namespace morvane::tiles

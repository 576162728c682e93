/*
 * Builds composite layers and checks them before any GPU work. Validation tests the canvas first,
 * then the layers in order, descending into both sides of a transition, and the first failure ends
 * it.
 */
#include "morvane/compositor/layer.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace morvane::compositor {

// Callable only on a temporary or moved layer; the new list replaces the old effects instead of
// adding to them.
CompositeLayer CompositeLayer::with_effects(std::vector<LayerEffect> new_effects) && {
    effects = std::move(new_effects);
    // Inside the function *this is an lvalue, so without the move a copy would be attempted.
    return std::move(*this);
}

CompositeLayer CompositeLayer::transition(CompositeLayer from, CompositeLayer to, std::string_view kind,
                                          float progress) {
    // NaN compares false both ways and would survive std::clamp; it counts as the start.
    const float clamped = progress > 0.0f ? std::min(progress, 1.0f) : 0.0f;
    // Both sides go to the heap because a layer cannot contain itself by value. The kind is
    // copied, so the caller's view need not outlive the call, and it isn't checked here. A
    // progress of 1.7 is stored as 1, and -0.2 as 0.
    return CompositeLayer{
        .content = Transition{std::make_unique<CompositeLayer>(std::move(from)),
                              std::make_unique<CompositeLayer>(std::move(to)), std::string(kind), clamped},
        .placement = LayerPlacement{{0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, 1.0f},
        .uv_rect = {0.0f, 0.0f, 1.0f, 1.0f},
        .effects = {},
    };
}

namespace {

// Saturates instead of wrapping: 2^31 x 2^31 is 2^62 pixels, whose byte count of 2^64 would wrap
// to 0 and match an empty buffer.
std::uint64_t rgba_bytes_expected(std::uint32_t width, std::uint32_t height) {
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels > std::numeric_limits<std::uint64_t>::max() / 4) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return pixels * 4;
}

std::expected<void, CompositorError> validate_layer(const CompositeLayer& layer) {
    if (const auto* yuv = std::get_if<Yuv>(&layer.content)) {
        if (yuv->width == 0 || yuv->height == 0 || yuv->width % 2 != 0 || yuv->height % 2 != 0) {
            return std::unexpected(CompositorError::invalid_yuv_layer(yuv->width, yuv->height));
        }
    } else if (const auto* rgba = std::get_if<Rgba>(&layer.content)) {
        const std::uint64_t expected = rgba_bytes_expected(rgba->width, rgba->height);
        const std::uint64_t got = rgba->data ? rgba->data->size() : 0;
        // A zero-sized image with no data has 0 bytes got and 0 expected, so the sizes alone would
        // let it pass.
        if (rgba->width == 0 || rgba->height == 0 || got != expected) {
            return std::unexpected(CompositorError::rgba_size_mismatch(got, expected));
        }
    } else if (const auto* transition = std::get_if<Transition>(&layer.content)) {
        for (const auto* side : {transition->from.get(), transition->to.get()}) {
            // A missing side is accepted here and skipped.
            if (side != nullptr) {
                if (auto checked = validate_layer(*side); !checked) {
                    return checked;
                }
            }
        }
    }
    return {};
}

}  // namespace

std::expected<void, CompositorError> validate_layers(std::uint32_t canvas_width, std::uint32_t canvas_height,
                                                     std::span<const CompositeLayer> layers) {
    if (canvas_width == 0 || canvas_height == 0) {
        return std::unexpected(CompositorError::invalid_canvas(canvas_width, canvas_height));
    }
    for (const auto& layer : layers) {
        if (auto checked = validate_layer(layer); !checked) {
            return checked;
        }
    }
    return {};
}

}  // namespace morvane::compositor

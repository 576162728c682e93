/*
 * Builds compositor errors and turns them into text. A factory fixes the kind and fills only the
 * fields that kind needs: a string for a device failure, or two shared number slots whose meaning
 * depends on the kind. The message switch reads those slots back by kind, so a factory and its
 * case must agree on their order.
 */
#include "morvane/compositor/error.hpp"

#include <fmt/format.h>

#include <utility>

namespace morvane::compositor {

CompositorError CompositorError::request_device(std::string device_error) {
    CompositorError e(Kind::RequestDevice);
    e.device_error_ = std::move(device_error);
    return e;
}

CompositorError CompositorError::invalid_canvas(std::uint32_t width, std::uint32_t height) {
    CompositorError e(Kind::InvalidCanvas);
    e.first_ = width;
    e.second_ = height;
    return e;
}

CompositorError CompositorError::invalid_yuv_layer(std::uint32_t width, std::uint32_t height) {
    CompositorError e(Kind::InvalidYuvLayer);
    e.first_ = width;
    e.second_ = height;
    return e;
}

// Both arguments have the same type, so swapping them compiles and merely reverses the message:
// bytes received come first, bytes expected second.
CompositorError CompositorError::rgba_size_mismatch(std::uint64_t got_bytes, std::uint64_t expected_bytes) {
    CompositorError e(Kind::RgbaSizeMismatch);
    e.first_ = got_bytes;
    e.second_ = expected_bytes;
    return e;
}

std::string CompositorError::message() const {
    switch (kind_) {
        case Kind::NoAdapter: return "no GPU adapter available";
        case Kind::RequestDevice: return fmt::format("failed to request GPU device: {}", device_error_);
        case Kind::InvalidCanvas: return fmt::format("invalid canvas dimensions: {}x{}", first_, second_);
        case Kind::InvalidYuvLayer: return fmt::format("invalid YUV layer dimensions: {}x{}", first_, second_);
        case Kind::RgbaSizeMismatch:
            return fmt::format("layer RGBA buffer size mismatch: got {} bytes, expected {}", first_, second_);
        case Kind::BufferMapFailed: return "GPU buffer map failed";
    }
    // Reached only if the kind holds a value outside the listed cases.
    return {};
}

}  // namespace morvane::compositor

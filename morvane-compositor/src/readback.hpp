#pragma once
// Read-back helpers behind the compositing calls.

#include "compositor_impl.hpp"
#include "morvane/compositor/error.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <vector>

namespace morvane::compositor {

// Hands the whole mapped buffer to `consumer`; BufferMapFailed when it cannot be mapped
// (the consumer is then not called).
std::expected<void, CompositorError> map_read_buffer(
    GpuContextImpl& ctx, vk::Buffer& buffer, const std::function<void(std::span<const std::uint8_t>)>& consumer);

}  // namespace morvane::compositor

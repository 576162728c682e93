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
std::expected<void, CompositorError> map_read_buffer(GpuContextImpl& ctx, vk::Buffer& buffer,
                                                     const std::function<void(std::span<const std::uint8_t>)>& consumer);

// Copies `count` u32 elements of a storage buffer back and narrows each to its low byte.
std::expected<std::vector<std::uint8_t>, CompositorError> read_storage_u8(CompositorImpl& impl, vk::Buffer& storage,
                                                                          std::size_t count);

}  // namespace morvane::compositor

#pragma once
// The GPU compositor: draws a bottom-first layer list onto a canvas and reads it back as
// RGBA8 or converts it to YUV 4:2:0 on the GPU. Every call blocks until the GPU has
// finished and the data is in memory. One thread uses a compositor at a time, and the
// compositor must be released before its context.

#include "morvane/compositor/context.hpp"
#include "morvane/compositor/error.hpp"
#include "morvane/compositor/layer.hpp"
#include "morvane/support/yuv420p_image.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <span>

namespace morvane::compositor {

struct CompositorImpl;

class Compositor {
public:
    // Compiles every pipeline and builds both registries.
    static std::expected<Compositor, CompositorError> create(GpuContext& context);

    Compositor(Compositor&&) noexcept;
    Compositor& operator=(Compositor&&) noexcept;
    ~Compositor();

    std::expected<RgbaFrame, CompositorError> composite(GpuContext& context, const CompositeCanvas& canvas,
                                                        std::span<const CompositeLayer> layers);
    std::expected<support::Yuv420pImage, CompositorError> composite_yuv420p(GpuContext& context,
                                                                            const CompositeCanvas& canvas,
                                                                            std::span<const CompositeLayer> layers);

    // Makes sure the canvas target and its read-back buffer have this size.
    std::expected<void, CompositorError> ensure_target(GpuContext& context, std::uint32_t width, std::uint32_t height);

    CompositorImpl& impl() const { return *impl_; }

private:
    explicit Compositor(std::unique_ptr<CompositorImpl> impl);
    std::unique_ptr<CompositorImpl> impl_;
};

}  // namespace morvane::compositor

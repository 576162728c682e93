#pragma once
// A headless GPU device (no window, no presentation surface) for the compositor.

#include "morvane/compositor/error.hpp"

#include <expected>
#include <memory>

namespace morvane::compositor {

struct GpuContextImpl;

class GpuContext {
public:
    // Creates the instance, picks a device (a CPU device such as lavapipe is acceptable)
    // and its queue. Blocks until done. NoAdapter when no usable device exists.
    static std::expected<GpuContext, CompositorError> new_headless_blocking();

    GpuContext(GpuContext&&) noexcept;
    GpuContext& operator=(GpuContext&&) noexcept;
    ~GpuContext();

    GpuContextImpl& impl() const { return *impl_; }

private:
    explicit GpuContext(std::unique_ptr<GpuContextImpl> impl);
    std::unique_ptr<GpuContextImpl> impl_;
};

}  // namespace morvane::compositor

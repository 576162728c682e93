#pragma once
// The GPU the engine's rendering tests draw with: a headless Vulkan device
// (the CPU driver under test) and a compositor on it.

#include "morvane/compositor/compositor.hpp"
#include "morvane/compositor/context.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace morvane::engine::gpu_test {

// Opens both, from a SetUp or SetUpTestSuite; where either cannot be made,
// the calling test fails and `compositor` (and maybe `gpu`) stays empty. The
// caller releases the compositor before its context.
inline void open_compositor(std::unique_ptr<compositor::GpuContext>& gpu,
                            std::unique_ptr<compositor::Compositor>& compositor) {
    auto context = compositor::GpuContext::new_headless_blocking();
    ASSERT_TRUE(context.has_value()) << context.error().message();
    gpu = std::make_unique<compositor::GpuContext>(std::move(*context));
    auto made = compositor::Compositor::create(*gpu);
    ASSERT_TRUE(made.has_value()) << made.error().message();
    compositor = std::make_unique<compositor::Compositor>(std::move(*made));
}

}  // namespace morvane::engine::gpu_test

// Run with VK_ICD_FILENAMES naming a driver file that does not exist: no device at all.

#include "morvane/compositor/context.hpp"

#include <gtest/gtest.h>

namespace morvane::compositor {
namespace {

TEST(NoAdapter, ContextCreationFailsWithoutAnyDevice) {
    auto context = GpuContext::new_headless_blocking();
    ASSERT_FALSE(context.has_value());
    EXPECT_EQ(context.error().kind(), CompositorError::Kind::NoAdapter);
    EXPECT_EQ(context.error().message(), "no GPU adapter available");
}

}  // namespace
}  // namespace morvane::compositor

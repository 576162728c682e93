/*
 * Gives GPU tests a ready compositor and short builders for the layers they feed it. The context
 * and compositor are static: they are built before a suite's first test and released after its
 * last, so switches changed through impl() stay changed until a test resets them. Around each
 * test, SetUp records the validation message count and TearDown requires that it has not moved.
 * Tests build layers with the free functions and pass them to composite_rgba, which returns the
 * raw bytes to compare.
 */
#pragma once
// One GPU context and compositor per test process, on the device the environment selects
// (lavapipe under ctest), with the validation layer on. Every test fails when the layer
// reported anything while it ran.

#include "compositor_impl.hpp"
#include "context_impl.hpp"
#include "morvane/compositor/compositor.hpp"
#include "morvane/compositor/context.hpp"
#include "reference.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace morvane::compositor::testing {

class GpuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Derived fixtures share these statics. A context that still stands is kept, since
        // replacing it would destroy it under its compositor.
        if (context_) return;
        auto ctx = GpuContext::new_headless_blocking();
        ASSERT_TRUE(ctx.has_value()) << ctx.error().message();
        context_ = std::make_unique<GpuContext>(std::move(*ctx));
        // Counting can start only here, as messages() reads through context_. The difference
        // therefore covers the creation of the compositor alone.
        const std::uint64_t before = messages();
        auto comp = Compositor::create(*context_);
        ASSERT_TRUE(comp.has_value()) << comp.error().message();
        compositor_ = std::make_unique<Compositor>(std::move(*comp));
        setup_messages_ = messages() - before;
    }
    static void TearDownTestSuite() {
        compositor_.reset();  // before its context
        context_.reset();
    }

    void SetUp() override {
        const char* layers = std::getenv("VK_INSTANCE_LAYERS");
        const char* enables = std::getenv("VK_LAYER_ENABLES");
        ASSERT_TRUE(layers != nullptr && std::string(layers).find("VK_LAYER_KHRONOS_validation") != std::string::npos)
            << "tests must run with the validation layer (VK_INSTANCE_LAYERS)";
        ASSERT_TRUE(enables != nullptr && std::string(enables).find("SYNCHRONIZATION_VALIDATION") != std::string::npos)
            << "tests must run with synchronisation validation (VK_LAYER_ENABLES)";
        // Stops the test if the suite setup gave up part way; messages() below would otherwise
        // dereference a null context.
        ASSERT_TRUE(context_ && compositor_);
        EXPECT_EQ(setup_messages_, 0u) << "the validation layer reported messages while building the compositor";
        baseline_ = messages();
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when there may be no context to ask.
        if (context_) {
            EXPECT_EQ(messages() - baseline_, 0u) << "the validation layer reported messages (see the log)";
        }
    }

    static std::uint64_t messages() { return context_->impl().validation_messages.load(); }
    static GpuContext& ctx() { return *context_; }
    static Compositor& comp() { return *compositor_; }
    static CompositorImpl& impl() { return compositor_->impl(); }

    std::vector<std::uint8_t> composite_rgba(const CompositeCanvas& canvas, const std::vector<CompositeLayer>& layers) {
        auto frame = comp().composite(ctx(), canvas, layers);
        EXPECT_TRUE(frame.has_value()) << (frame ? "" : frame.error().message());
        // Fatal assertions need a void function, so a failed composite is recorded above and an
        // empty vector is returned.
        if (!frame) return {};
        EXPECT_EQ(frame->width, canvas.width);
        EXPECT_EQ(frame->height, canvas.height);
        // Four bytes per pixel with no row padding, which is what lets tests index with (y * W +
        // x) * 4.
        EXPECT_EQ(frame->data.size(), std::size_t(canvas.width) * canvas.height * 4);
        return frame->data;
    }

    std::uint64_t baseline_ = 0;
    inline static std::uint64_t setup_messages_ = 0;
    inline static std::unique_ptr<GpuContext> context_;
    inline static std::unique_ptr<Compositor> compositor_;
};

// The byte count is not checked here: it must be width * height * 4, or layer validation rejects
// the layer.
inline CompositeLayer rgba_layer(int width, int height, std::vector<std::uint8_t> bytes, LayerPlacement placement) {
    return CompositeLayer{
        .content = Rgba{std::uint32_t(width), std::uint32_t(height),
                        std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))},
        .placement = placement,
    };
}

// An RGBA raster placed 1:1 over the whole canvas.
inline CompositeLayer full_canvas_rgba(int width, int height, std::vector<std::uint8_t> bytes, float opacity = 1.0f) {
    // A placement holds the centre first, then the size: a 32 by 24 canvas gives centre (16, 12).
    return rgba_layer(width, height, std::move(bytes),
                      LayerPlacement{{width / 2.0f, height / 2.0f}, {float(width), float(height)}, 0.0f, opacity});
}

// A picture with detail in every plane, its rows padded (each plane by its own amount).
inline Yuv patterned_yuv(std::uint32_t width, std::uint32_t height, bool full_range = false) {
    Yuv yuv;
    yuv.width = width;
    yuv.height = height;
    // Three different paddings: width 48 gives strides of 51, 25 and 26, so reading a plane with
    // the wrong stride skews the picture.
    yuv.y_stride = width + 3;
    yuv.u_stride = width / 2 + 1;
    yuv.v_stride = width / 2 + 2;
    yuv.full_range = full_range;
    yuv.y.resize(std::size_t{yuv.y_stride} * height);
    yuv.u.resize(std::size_t{yuv.u_stride} * (height / 2));
    yuv.v.resize(std::size_t{yuv.v_stride} * (height / 2));
    // Fills the padding too. Luma stays within 40 to 209, which is valid in studio range as well
    // as full range.
    for (std::size_t i = 0; i < yuv.y.size(); ++i) yuv.y[i] = std::uint8_t(40 + (i * 37) % 170);
    for (std::size_t i = 0; i < yuv.u.size(); ++i) yuv.u[i] = std::uint8_t(90 + (i * 11) % 70);
    for (std::size_t i = 0; i < yuv.v.size(); ++i) yuv.v[i] = std::uint8_t(100 + (i * 7) % 60);
    return yuv;
}

inline CompositeLayer solid_layer(std::array<std::uint8_t, 4> rgba, LayerPlacement placement) {
    return CompositeLayer{.content = Solid{rgba}, .placement = placement};
}

// Parameters left out of the braces are zero: {4} sets the first and clears the other seven.
inline LayerEffect effect(std::string name, std::array<float, 8> params) {
    return LayerEffect{std::move(name), params};
}

}  // namespace morvane::compositor::testing

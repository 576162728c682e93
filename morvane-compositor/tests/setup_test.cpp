// Device set-up, registries, targets, the upload pool and the validation hook itself.

#include "gpu_fixture.hpp"
#include "morvane/compositor/registry.hpp"
#include "programs.hpp"

#include <set>

namespace morvane::compositor::testing {
namespace {

using GpuSetup = GpuTest;

TEST_F(GpuSetup, ValidationMessagesAreCounted) {
    // A deliberately invalid call proves that the layer is active and that its messages
    // reach the counter every other test checks.
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = 0;  // invalid: buffers must not be empty
    info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    const VkResult r = vkCreateBuffer(ctx().impl().device, &info, nullptr, &buffer);
    // A driver may still create the buffer despite the invalid size, and the handle then has to be
    // destroyed here, since nothing else owns it.
    if (r == VK_SUCCESS && buffer != VK_NULL_HANDLE) {
        vkDestroyBuffer(ctx().impl().device, buffer, nullptr);
    }
    EXPECT_GT(messages(), baseline_);
    // Raises the baseline past the message provoked on purpose, so that a later comparison against
    // it doesn't count that message as a failure.
    baseline_ = messages();
}

TEST_F(GpuSetup, RegistriesHoldOnePipelinePerProgram) {
    const auto& effects = impl().effects;
    EXPECT_EQ(effects.pipelines.size(), 10u);
    EXPECT_EQ(effects.passes.size(), 10u);
    std::size_t total = 0;
    for (const auto& [name, passes] : effects.passes) total += passes.size();
    // Passes are counted per effect here, so a pipeline used by two passes counts twice: ten
    // pipelines, twelve entries.
    EXPECT_EQ(total, 12u);
    for (const char* two_pass : {"gaussian_blur", "glow"}) {
        const auto& passes = effects.passes.at(two_pass);
        ASSERT_EQ(passes.size(), 2u) << two_pass;
        // Both passes hold the same pipeline index, so whatever differs between them can't come
        // from the choice of pipeline.
        EXPECT_EQ(passes[0], passes[1]) << two_pass;
    }
    std::set<std::size_t> distinct;
    for (const auto& [name, passes] : effects.passes) distinct.insert(passes.begin(), passes.end());
    // Together with the size check above, this shows that no two effects share a pipeline: two
    // repeats inside the two-pass effects bring the 12 entries down to 10 indices.
    EXPECT_EQ(distinct.size(), 10u);
    EXPECT_EQ(impl().transitions.pipelines.size(), 8u);
    EXPECT_EQ(impl().transitions.index.size(), 8u);
}

TEST_F(GpuSetup, CanvasTargetPadsReadbackRowsAndIsReusedBySize) {
    struct Case {
        std::uint32_t width, height, padded_row;
    };
    // A row takes four bytes a pixel, rounded up to a multiple of 256. 1920 * 4 = 7680 is already
    // one and stays; 1000 * 4 = 4000 becomes 4096, 1 * 4 becomes 256 and 100 * 4 = 400 becomes
    // 512.
    for (const Case c : {Case{1920, 1080, 7680}, Case{1000, 10, 4096}, Case{1, 1, 256}, Case{100, 3, 512}}) {
        ASSERT_TRUE(comp().ensure_target(ctx(), c.width, c.height).has_value());
        ASSERT_TRUE(impl().target.has_value());
        EXPECT_EQ(impl().target->padded_bytes_per_row, c.padded_row) << c.width;
        EXPECT_EQ(impl().target->readback.size, std::uint64_t(c.padded_row) * c.height) << c.width;
    }
    ASSERT_TRUE(comp().ensure_target(ctx(), 64, 32).has_value());
    // Raw handles are kept so that the second call with the same size can be shown to leave both
    // the texture and the readback buffer in place.
    const VkImage texture = impl().target->texture.image.get();
    const VkBuffer readback = impl().target->readback.buffer.get();
    ASSERT_TRUE(comp().ensure_target(ctx(), 64, 32).has_value());
    EXPECT_EQ(impl().target->texture.image.get(), texture);
    EXPECT_EQ(impl().target->readback.buffer.get(), readback);
    // Only the height changes here, so a reuse check that compared widths alone would keep the old
    // target and fail.
    ASSERT_TRUE(comp().ensure_target(ctx(), 64, 30).has_value());
    EXPECT_EQ(impl().target->height, 30u);
}

TEST_F(GpuSetup, CanvasBeyondDeviceLimitsIsRefused) {
    const CompositeCanvas too_wide{8193, 2, {0, 0, 0}};
    // The layer list is empty, so the canvas size is the only thing that can be refused.
    auto rgba = comp().composite(ctx(), too_wide, {});
    ASSERT_FALSE(rgba.has_value());
    EXPECT_EQ(rgba.error(), CompositorError::invalid_canvas(8193, 2));
    EXPECT_EQ(rgba.error().message(), "invalid canvas dimensions: 8193x2");
    // The limit holds for height as well as width, and also when the target is requested directly
    // instead of through a composite.
    EXPECT_FALSE(comp().ensure_target(ctx(), 2, 100000).has_value());
    // The YUV path also needs its luma plane as one storage binding (128 MiB at most).
    const CompositeCanvas huge{8192, 8192, {0, 0, 0}};
    auto yuv = comp().composite_yuv420p(ctx(), huge, {});
    ASSERT_FALSE(yuv.has_value());
    EXPECT_EQ(yuv.error(), CompositorError::invalid_canvas(8192, 8192));
}

TEST_F(GpuSetup, UploadPoolGivesEachSameSizedUploadItsOwnTextureAndReusesThem) {
    const CompositeCanvas canvas{8, 8, {0, 0, 0}};
    // Each call builds a separate layer with identical bytes, so the counts below also show that
    // equal content doesn't make two uploads share a texture.
    const auto layer = [] { return full_canvas_rgba(4, 4, gradient_pattern(4, 4, 1)); };
    // Textures are pooled by format and size, so both layers fall under this one key.
    const UploadPool::Key key{VK_FORMAT_R8G8B8A8_UNORM, 4, 4};
    std::vector<CompositeLayer> two;
    two.push_back(layer());
    two.push_back(layer());
    composite_rgba(canvas, two);
    // Both layers belong to one frame, so each needs its own texture. The assertion also guards
    // the [0] access below.
    ASSERT_EQ(impl().upload_pool.textures[key].size(), 2u);
    const VkImage first = impl().upload_pool.textures[key][0]->image.get();
    composite_rgba(canvas, two);
    EXPECT_EQ(impl().upload_pool.textures[key].size(), 2u);
    // The second frame takes the textures of the first: the count stays at two and the handle is
    // unchanged.
    EXPECT_EQ(impl().upload_pool.textures[key][0]->image.get(), first);
    two.push_back(layer());
    composite_rgba(canvas, two);
    // The pool grows only by what a frame lacks: two textures are reused and one is added.
    EXPECT_EQ(impl().upload_pool.textures[key].size(), 3u);
}

TEST_F(GpuSetup, ScratchTargetsAreMadeOnlyForEffectsAndTransitions) {
    // Drops any scratch left by an earlier composite, which would otherwise make the first check
    // fail.
    impl().scratch.reset();
    const CompositeCanvas canvas{6, 4, {0, 0, 0}};
    std::vector<CompositeLayer> plain;
    plain.push_back(solid_layer({255, 0, 0, 255}, {{3, 2}, {6, 4}, 0, 1}));
    composite_rgba(canvas, plain);
    EXPECT_FALSE(impl().scratch.has_value());
    std::vector<CompositeLayer> with_effect;
    with_effect.push_back(
        solid_layer({255, 0, 0, 255}, {{3, 2}, {6, 4}, 0, 1}).with_effects({effect("vignette", {0.5f})}));
    composite_rgba(canvas, with_effect);
    ASSERT_TRUE(impl().scratch.has_value());
    EXPECT_EQ(impl().scratch->width, 6u);
    // Remembered so that a scratch rebuilt at the same size would still be noticed, which the
    // width check alone would miss.
    const VkImage orig = impl().scratch->orig.image.get();
    composite_rgba(CompositeCanvas{10, 10, {0, 0, 0}}, plain);  // another size, no effects: untouched
    EXPECT_EQ(impl().scratch->orig.image.get(), orig);
    EXPECT_EQ(impl().scratch->width, 6u);
}

TEST_F(GpuSetup, EveryProgramHasItsStages) {
    using programs::Stage;
    for (const char* base : {"solid", "blit", "yuv_blit", "composite"}) {
        EXPECT_FALSE(programs::spirv(base, Stage::Vertex).empty()) << base;
        EXPECT_FALSE(programs::spirv(base, Stage::Fragment).empty()) << base;
    }
    EXPECT_FALSE(programs::spirv("rgba_to_yuv", Stage::Compute).empty());
    EXPECT_FALSE(programs::spirv("rgba_to_yuv_over_groups", Stage::Compute).empty());
    EXPECT_FALSE(programs::spirv("rgba_to_yuv_column_groups", Stage::Compute).empty());
    EXPECT_FALSE(programs::spirv("effect_header", Stage::Vertex).empty());
    EXPECT_FALSE(programs::spirv("blur_groups", Stage::Vertex).empty());
    for (const char* stage : {"blur_groups4_across", "blur_groups4_down", "blur_groups4_composite",
                              "blur_groups8_across", "blur_groups8_down", "blur_groups8_composite"}) {
        EXPECT_FALSE(programs::spirv(stage, Stage::Fragment).empty()) << stage;
    }
    std::size_t count = 7;
    for (const auto& row : effect_table()) {
        // An effect whose two passes use one program has that program looked up twice, which is
        // why this loop doesn't add to the count.
        for (auto program : row.pass_programs) EXPECT_FALSE(programs::spirv(program, Stage::Fragment).empty());
    }
    // Ten programs for the effects, not twelve, because passes can share one. With the eight
    // transitions counted below, the total is 7 + 10 + 8 = 25.
    count += 10;
    for (const auto& row : transition_table()) {
        EXPECT_FALSE(programs::spirv(row.program, Stage::Fragment).empty()) << row.program;
        ++count;
    }
    EXPECT_EQ(count, 25u);
    // Compares the module's own count with the same figure, so adding or removing a program means
    // updating this test too.
    EXPECT_EQ(programs::program_count(), 25u);
}

}  // namespace
}  // namespace morvane::compositor::testing

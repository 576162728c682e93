#pragma once
// The compositor's state: pipelines, layouts, registries, the upload pool and the lazily
// created canvas and scratch targets. Visible to the compositor's sources and its tests.

#include "context_impl.hpp"
#include "morvane/compositor/layer.hpp"
#include "vk.hpp"

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace morvane::compositor {

constexpr VkFormat canvas_format = VK_FORMAT_R8G8B8A8_UNORM;

// The effect that a radius of 0 (or below) leaves without effect.
constexpr std::string_view blur_effect = "gaussian_blur";

// The sides the compositor accepts for a canvas or a texture, whatever the device offers
// beyond them, so that every machine refuses the same canvases.
constexpr std::uint32_t max_texture_side = 8192;
constexpr std::uint64_t max_buffer_bytes = 256ull << 20;
constexpr std::uint64_t max_storage_binding_bytes = 128ull << 20;

// Ordered pipelines plus, per effect name, the pipeline of each pass. Passes that share a
// program share a pipeline. `onto_canvas` holds the same programs at the same indexes,
// blending premultiplied over the canvas: the last pass of a layer draws with those.
struct EffectRegistry {
    std::vector<vk::Pipeline> pipelines;
    std::vector<vk::Pipeline> onto_canvas;
    std::map<std::string, std::vector<std::size_t>, std::less<>> passes;
    std::map<std::string, std::size_t, std::less<>> whole_pixel_slot;  // see EffectTableRow
};

struct TransitionRegistry {
    std::vector<vk::Pipeline> pipelines;
    std::vector<vk::Pipeline> onto_canvas;
    std::map<std::string, std::size_t, std::less<>> index;
};

// Reusable upload textures keyed by format and size. Within a frame every upload of one
// key gets a texture of its own; the next frame reuses them in the same order.
struct UploadPool {
    struct Key {
        VkFormat format;
        std::uint32_t width;
        std::uint32_t height;
        auto operator<=>(const Key&) const = default;
    };
    std::map<Key, std::vector<std::unique_ptr<vk::Image>>> textures;
    std::map<Key, std::size_t> cursors;
    // The shared raster whose pixels an RGBA texture holds. Rasters are immutable and are
    // referenced here weakly, so the same raster handed out again while it lives (a title
    // over many frames) needs no new upload, and a freed one is never mistaken for a new one.
    std::map<const vk::Image*, std::weak_ptr<const std::vector<std::uint8_t>>> resident;
    bool borrowed = false;  // detects re-entrant use

    vk::Image& acquire(GpuContextImpl& ctx, VkFormat format, std::uint32_t width, std::uint32_t height);
    void reset_cursors();
};

struct CachedTarget {
    vk::Image texture;  // "composite_target"
    vk::Buffer readback;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t padded_bytes_per_row = 0;
};

// The planes of the GPU YUV conversion: tightly packed bytes (four samples to a u32 word,
// each plane rounded up to whole words), written by the compute program straight into
// host-visible memory and copied out after the frame's one submission. Kept across frames
// and recreated only when the canvas size changes.
struct YuvPlanes {
    vk::Buffer y;  // "y_out"
    vk::Buffer u;  // "u_out"
    vk::Buffer v;  // "v_out"
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct ScratchTargets {
    vk::Image orig;  // "scratch_orig"
    vk::Image a;     // "scratch_a"
    vk::Image b;     // "scratch_b"
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The most pixels in a blur group (and layers in its targets).
constexpr std::uint32_t max_group_size = 8;

// How far (in whole pixels, either way) the grouped blur of a radius that is not whole reaches:
// the radius must be below a quarter of it.
constexpr std::uint32_t kernel_reach = 12;

// Slots along an axis of `length` pixels in groups of `size` pixels `radius` apart: whole
// groups of size radii, `radius` slots each.
constexpr std::uint64_t group_slots(std::uint64_t length, std::uint64_t radius, std::uint64_t size) {
    return (length + size * radius - 1) / (size * radius) * radius;
}

// The two passes' results of a blur in groups (see blur_groups.glsl): `across` holds the row
// groups (slots wide, canvas high), `down` the column groups (canvas wide, slots high), each
// in one layer per pixel of a group, drawn at once through a framebuffer of one view per
// layer. Recreated when the canvas, the radius or the group size changes.
struct GroupTargets {
    std::vector<vk::ImageView> layer_views;  // outlive the framebuffers that use them
    vk::Image across;                        // "blur_groups_across"
    vk::Image down;                          // "blur_groups_down"
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t radius = 0;
    std::uint32_t size = 0;
};

// The blur in groups of one size: a render pass with one attachment per layer, and the
// programs of its three passes.
struct GroupPrograms {
    vk::RenderPass pass;            // one attachment per layer, cleared
    vk::RenderPass overwrite_pass;  // the same, neither cleared nor kept
    vk::Pipeline across;
    vk::Pipeline down;
    vk::Pipeline composite;      // premultiplied over the canvas
    vk::Pipeline across_kernel;  // across and down for a radius that is not whole
    vk::Pipeline down_kernel;
};

// Host-visible memory for one frame's uniform blocks and upload staging, handed out in
// slices and reclaimed when the next frame starts (every call waits for the GPU).
struct FrameArena {
    struct Slice {
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceSize offset = 0;
        VkDeviceSize size = 0;
        std::uint8_t* data = nullptr;
    };
    std::vector<vk::Buffer> chunks;
    VkDeviceSize used = 0;
    VkDeviceSize alignment = 256;

    Slice allocate(GpuContextImpl& ctx, VkDeviceSize size);
    void reset(GpuContextImpl& ctx);
    void flush(GpuContextImpl& ctx);
};

// Descriptor pools for one frame's bind groups, reset when the next frame starts.
struct DescriptorArena {
    std::vector<vk::DescriptorPool> pools;
    std::size_t current = 0;

    VkDescriptorSet allocate(GpuContextImpl& ctx, VkDescriptorSetLayout layout, const char* label);
    void reset(GpuContextImpl& ctx);
};

// One drawing prepared outside a render pass: uploads recorded, bind group written.
struct PreparedDraw {
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    std::uint32_t vertices = 0;
    // Limits the draw to the pixels that can change; the rest of the pass stays unscissored.
    std::optional<VkRect2D> scissor;
};

// Texels of an RGBA raster with non-zero alpha: columns x0..x1 - 1, rows y0..y1 - 1;
// empty when the raster is fully transparent.
struct InkBox {
    std::uint32_t x0 = 0;
    std::uint32_t y0 = 0;
    std::uint32_t x1 = 0;
    std::uint32_t y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

InkBox find_ink_box(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

// Ink boxes of recently drawn rasters. Weak references: a raster that is gone (and any
// new one at its address) is measured again.
struct InkBoxCache {
    struct Entry {
        std::weak_ptr<const std::vector<std::uint8_t>> raster;
        const std::vector<std::uint8_t>* address = nullptr;
        InkBox box;
    };
    std::vector<Entry> entries;  // most recently used last

    InkBox box_of(const std::shared_ptr<const std::vector<std::uint8_t>>& raster, std::uint32_t width,
                  std::uint32_t height);
};

// Whole canvas pixels that a draw of the part a0..a1 x b0..b1 of a layer's quad (quad
// coordinates, -0.5..0.5) can touch: its bounding box and one more pixel on each side,
// within the canvas. None when the placement is not a number.
std::optional<VkRect2D> quad_pixel_bounds(std::uint32_t canvas_width, std::uint32_t canvas_height,
                                          const LayerPlacement& placement, double a0, double a1, double b0, double b1);

// The canvas pixels outside which a draw of the layer's quad samples only fully transparent
// texels (and so leaves every pixel as it was); none when that is most of the quad anyway.
std::optional<VkRect2D> ink_scissor(std::uint32_t canvas_width, std::uint32_t canvas_height,
                                    const LayerPlacement& placement, const std::array<float, 4>& uv_rect,
                                    std::uint32_t raster_width, std::uint32_t raster_height, const InkBox& ink);

// What a pass does with its target first: clear it, keep it, or neither, because its draws
// cover every pixel (the clear would only be written over).
enum class LoadOp { Clear, Load, Overwrite };

// The bytes of a uniform block, as they go to the GPU.
template <typename Block>
requires std::is_trivially_copyable_v<Block> std::span<const std::uint8_t> bytes_of(const Block& block) {
    return {reinterpret_cast<const std::uint8_t*>(&block), sizeof block};
}

struct CompositorImpl {
    GpuContextImpl* ctx = nullptr;

    vk::DescriptorSetLayout solid_bind;
    vk::DescriptorSetLayout blit_bind;
    vk::DescriptorSetLayout yuv_bind;
    vk::DescriptorSetLayout rgba_to_yuv_bind;
    vk::DescriptorSetLayout rgba_over_groups_bind;  // rgba_to_yuv_bind, the column groups and their blend
    vk::DescriptorSetLayout effect_bind;
    vk::DescriptorSetLayout group_bind;

    vk::PipelineLayout solid_layout;
    vk::PipelineLayout blit_layout;
    vk::PipelineLayout yuv_layout;
    vk::PipelineLayout effect_layout;
    vk::PipelineLayout transition_layout;
    vk::PipelineLayout composite_layout;
    vk::PipelineLayout rgba_to_yuv_layout;
    vk::PipelineLayout rgba_over_groups_layout;
    vk::PipelineLayout group_layout;

    // Render passes differ only in the load operation of the one colour attachment, so
    // every pipeline and framebuffer works with both.
    vk::RenderPass clear_pass;
    vk::RenderPass load_pass;
    vk::RenderPass overwrite_pass;  // neither cleared nor kept

    vk::Pipeline solid_pipeline;
    vk::Pipeline blit_pipeline;
    vk::Pipeline yuv_pipeline;
    vk::Pipeline yuv_opaque_pipeline;  // yuv_pipeline without blending, for opacity 1
    vk::Pipeline composite_pipeline;
    vk::Pipeline rgba_to_yuv_pipeline;
    vk::Pipeline rgba_over_groups_pipeline;  // the conversion blending a blur's groups over the canvas
    // The same, blurring the row groups down the columns first.
    vk::Pipeline rgba_column_groups_pipeline;
    // By group size: 4, and 8 where the device draws to eight targets at once.
    std::map<std::uint32_t, GroupPrograms> group_programs;
    EffectRegistry effects;
    TransitionRegistry transitions;

    vk::Sampler sampler;        // "layer_sampler"
    vk::Sampler texel_sampler;  // "texel_sampler": nearest, for taps on texel centres
    vk::Buffer rgba_to_yuv_params;

    UploadPool upload_pool;
    std::optional<CachedTarget> target;
    std::optional<ScratchTargets> scratch;
    std::optional<GroupTargets> groups;
    // Group targets replaced while a frame was recorded (another blur of the frame had
    // another radius): its commands still use them, so they go when the next frame starts.
    std::vector<GroupTargets> retired_groups;
    std::optional<YuvPlanes> yuv_planes;

    InkBoxCache ink_boxes;
    // The part of the canvas passes may change: render areas, clears and every draw are
    // kept inside it. The whole target when unset.
    std::optional<VkRect2D> clip;
    // Scissor of the open render pass without a draw's own limit.
    VkRect2D pass_scissor{{0, 0}, {0, 0}};

    // The last pass of an effect chain or a transition blends straight onto the canvas.
    // Off, each result goes to a scratch target and is composited from there (kept to
    // compare against).
    bool fuse_last_pass = true;
    // A YUV picture drawn texel for texel reads its luma through the nearest sampler. Off,
    // through the filtering one (kept to compare against).
    bool luma_texels = true;
    // Blur passes over a layer that covers part of the canvas draw only where the blurred
    // layer can reach. Off, every effect pass draws the whole target (kept to compare against).
    bool limit_effect_area = true;
    // A wipe or slide draws each side only where its pass reads it. Off, both sides whole
    // (kept to compare against).
    bool limit_transition_sides = true;
    // A lone blur of a whole-number radius blurs a group of pixels a fragment. Off, one (kept
    // to compare against).
    bool grouped_blur = true;
    // The pixels in a group: the largest size in group_programs.
    std::uint32_t group_size = 4;
    // A YUV frame whose top layer is a blur in groups leaves that layer's composite to the
    // conversion, which blends the groups over the canvas as it reads it. Off, the composite
    // pass draws it (kept to compare against).
    bool blend_blur_in_conversion = true;
    // With groups of max_group_size, an even radius and a canvas of whole 8 x 2 blocks, the
    // conversion also does the blur's pass down the columns (rgba_to_yuv.comp, COLUMN_GROUPS).
    // Off, the column pass draws (kept to compare against).
    bool blur_columns_in_conversion = true;
    // Set while a YUV frame's layers are drawn: its top layer may leave its composite to the
    // conversion (and then says so in deferred_blur).
    bool defer_top_blur = false;
    // Whether the layer being drawn is the frame's top layer.
    bool drawing_top_layer = false;
    struct DeferredBlur {
        float opacity = 1.0f;
        bool canvas_is_background = false;  // nothing drawn on the canvas yet: it is the background
        std::array<float, 4> background{};
        bool row_groups = false;  // the pass down the columns is left to the conversion too
    };
    std::optional<DeferredBlur> deferred_blur;
    // Pixels the effect passes drew since the frame began.
    std::uint64_t frame_effect_pixels = 0;
    // Render passes recorded since the frame began.
    std::uint32_t frame_passes = 0;

    FrameArena arena;
    DescriptorArena descriptors;
    vk::CommandPool command_pool;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    vk::Fence fence;

    explicit CompositorImpl(GpuContextImpl& context);
    CompositorImpl(const CompositorImpl&) = delete;
    CompositorImpl& operator=(const CompositorImpl&) = delete;
    ~CompositorImpl();

    // Largest canvas the device holds (the YUV path also needs its planes as storage).
    bool canvas_fits(std::uint32_t width, std::uint32_t height, bool yuv_planes) const;
    void ensure_target(std::uint32_t width, std::uint32_t height);
    void ensure_scratch(std::uint32_t width, std::uint32_t height);
    void ensure_yuv_planes(std::uint32_t width, std::uint32_t height);
    void ensure_groups(std::uint32_t width, std::uint32_t height, std::uint32_t radius);

    // Starts recording a frame: reclaims the previous frame's arenas and opens the command buffer.
    void begin_commands(const char* label);
    // Submits what was recorded and blocks until the GPU has finished it.
    void submit_and_wait();

    void render_layers_into(const CompositeCanvas& canvas, std::span<const CompositeLayer> layers);

    // Layer drawing, split because uploads and barriers cannot be recorded inside a pass.
    std::optional<PreparedDraw> prepare_layer(std::uint32_t canvas_width, std::uint32_t canvas_height,
                                              const CompositeLayer& layer, float opacity);
    void begin_pass(vk::Image& target, LoadOp load, const std::array<float, 4>& clear_color, const char* label);
    void end_pass();
    void draw(const PreparedDraw& prepared);

    // Runs the effects over scratch_orig and composites the result onto the canvas at the
    // opacity, clearing the canvas to the background first if asked. `layer_area`: the
    // pixels of scratch_orig outside which it is transparent, or none when unknown.
    void effect_chain_onto_canvas(const CompositeCanvas& canvas, std::span<const LayerEffect> effects, bool clear_first,
                                  float opacity, std::optional<VkRect2D> layer_area);
    void composite_view_to_target(const CompositeCanvas& canvas, vk::Image& scratch_view, bool clear_first,
                                  float opacity);
    // The chain's blur in groups of group_size pixels, composited onto the canvas as
    // effect_chain_onto_canvas does; false (nothing recorded) when the chain is not one blur
    // of a whole-number radius whose group targets the device holds.
    bool grouped_blur_onto_canvas(const CompositeCanvas& canvas, std::span<const LayerEffect> effects, bool clear_first,
                                  float opacity, std::optional<VkRect2D> layer_area);
    // Whether an effect changes anything: known to the registry, and not one whose
    // parameters leave every pixel as it was (a blur of radius 0).
    bool has_effect(const LayerEffect& effect) const;
    bool has_effects(const CompositeLayer& layer) const;

    // A uniform block of this frame, filled with `bytes`.
    FrameArena::Slice uniform(std::span<const std::uint8_t> bytes);
};

// The visible part of each row of a plane, rows top first, without the stride's padding.
std::vector<std::uint8_t> tight_plane(std::span<const std::uint8_t> plane, std::uint32_t row_width,
                                      std::uint32_t row_count, std::uint32_t stride);

// The YUV program's chroma coefficients for the picture's matrix and range (see yuv_blit.glsl).
std::array<float, 4> chroma_coefficients(const Yuv& yuv);

// Placement uniform block (48 bytes) of a layer on a canvas, with the given opacity.
std::array<float, 12> placement_uniforms(std::uint32_t canvas_width, std::uint32_t canvas_height,
                                         const LayerPlacement& placement, const std::array<float, 4>& uv_rect,
                                         float opacity, float full_range_flag);

// Refuses YUV planes too short for their rows and strides, and layers larger than the
// device's textures, before any GPU work.
std::expected<void, CompositorError> check_layer_storage(std::span<const CompositeLayer> layers);

}  // namespace morvane::compositor

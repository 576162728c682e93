// The two compositing calls: RGBA read-back and the GPU conversion to YUV 4:2:0.

#include "readback.hpp"
#include "compositor_impl.hpp"
#include "morvane/compositor/compositor.hpp"
#include "morvane/support/log.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

namespace morvane::compositor {

namespace log = morvane::support::log;

namespace {

constexpr std::string_view log_target = "morvane_compositor::readback";

// GPU failures past validation (out of memory, lost device) leave no frame to hand back.
CompositorError gpu_failure(CompositorImpl& impl, const vk::VulkanFailure& failure) {
    // Uploads recorded for the failed frame may never have run.
    impl.upload_pool.resident.clear();
    log::error(log_target, "GPU work failed",
               {log::field("error", fmt::format("{}: {}", failure.what, vk::result_text(failure.result)))});
    return CompositorError::buffer_map_failed();
}

std::expected<void, CompositorError> check_input(CompositorImpl& impl, const CompositeCanvas& canvas,
                                                 std::span<const CompositeLayer> layers, bool yuv) {
    if (auto valid = validate_layers(canvas.width, canvas.height, layers); !valid) {
        return valid;
    }
    if (!impl.canvas_fits(canvas.width, canvas.height, yuv)) {
        return std::unexpected(CompositorError::invalid_canvas(canvas.width, canvas.height));
    }
    return check_layer_storage(layers);
}

// A studio-range YUV picture in the read-back's matrix, of the canvas's size, drawn texel
// for texel (its opacity and effects aside), on a canvas of whole 8 x 2 blocks.
const Yuv* canvas_picture(const CompositeCanvas& canvas, const CompositeLayer* layer) {
    if (layer == nullptr || canvas.width % 8 != 0 || canvas.height % 2 != 0) {
        return nullptr;
    }
    const auto* yuv = std::get_if<Yuv>(&layer->content);
    if (yuv == nullptr || yuv->full_range || yuv->matrix != canvas.yuv_matrix || yuv->width != canvas.width ||
        yuv->height != canvas.height || !fills_canvas_exactly(*layer, canvas.width, canvas.height)) {
        return nullptr;
    }
    return yuv;
}

// A bottom layer whose composite can be computed straight from YUV samples: an opaque
// canvas picture without effects (its own samples: a conversion to RGB and back would only
// add rounding), or a cross-fade between two canvas pictures (the fade is linear, and so
// is the conversion, so the mix of the samples is the mix of the colours). Wherever nothing
// above it lands, the frame is taken from it directly.
struct DirectBase {
    const Yuv* from = nullptr;
    const Yuv* to = nullptr;  // none: `from` alone
    float progress = 0.0f;
};

std::optional<DirectBase> direct_base(const CompositorImpl& impl, const CompositeCanvas& canvas,
                                      std::span<const CompositeLayer> layers) {
    if (layers.empty()) {
        return std::nullopt;
    }
    const CompositeLayer& layer = layers.front();
    if (const auto* transition = std::get_if<Transition>(&layer.content)) {
        // The sides are drawn without their own opacity and effects.
        const Yuv* from = canvas_picture(canvas, transition->from.get());
        const Yuv* to = canvas_picture(canvas, transition->to.get());
        if (transition->kind != "crossfade" || from == nullptr || to == nullptr ||
            !(transition->progress >= 0.0f && transition->progress <= 1.0f)) {
            return std::nullopt;
        }
        return DirectBase{from, to, transition->progress};
    }
    const Yuv* picture = canvas_picture(canvas, &layer);
    if (picture == nullptr || impl.has_effects(layer) || !(layer.placement.opacity >= 1.0f)) {
        return std::nullopt;
    }
    return DirectBase{picture, nullptr, 0.0f};
}

// The base's samples as tightly packed planes.
support::Yuv420pImage base_planes(const DirectBase& base, std::uint32_t width, std::uint32_t height) {
    support::Yuv420pImage image;
    image.width = width;
    image.height = height;
    const auto plane = [&](const std::vector<std::uint8_t>& a, std::uint32_t a_stride,
                           const std::vector<std::uint8_t>* b, std::uint32_t b_stride, std::uint32_t row_width,
                           std::uint32_t rows) {
        if (b == nullptr) {
            return tight_plane(a, row_width, rows, a_stride);
        }
        // a + (b - a) * p, rounded, with p in 16-bit fixed point (0 and 1 exactly).
        const auto w = static_cast<std::uint32_t>(std::lround(double{base.progress} * 65536.0));
        std::vector<std::uint8_t> out(std::size_t{row_width} * rows);
        for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint8_t* pa = a.data() + std::size_t{r} * a_stride;
            const std::uint8_t* pb = b->data() + std::size_t{r} * b_stride;
            std::uint8_t* po = out.data() + std::size_t{r} * row_width;
            for (std::uint32_t x = 0; x < row_width; ++x) {
                po[x] = static_cast<std::uint8_t>((pa[x] * (65536u - w) + pb[x] * w + 32768u) >> 16);
            }
        }
        return out;
    };
    const Yuv& a = *base.from;
    const Yuv* b = base.to;
    image.y = plane(a.y, a.y_stride, b ? &b->y : nullptr, b ? b->y_stride : 0, width, height);
    image.u = plane(a.u, a.u_stride, b ? &b->u : nullptr, b ? b->u_stride : 0, width / 2, height / 2);
    image.v = plane(a.v, a.v_stride, b ? &b->v : nullptr, b ? b->v_stride : 0, width / 2, height / 2);
    return image;
}

// The canvas pixels the layers can change, as one rectangle (empty when they draw nothing);
// none when that cannot be bounded (effects and transitions may reach anywhere).
std::optional<VkRect2D> changed_region(CompositorImpl& impl, std::uint32_t width, std::uint32_t height,
                                       std::span<const CompositeLayer> layers) {
    std::uint32_t x0 = width, y0 = height, x1 = 0, y1 = 0;
    const auto add = [&](const VkRect2D& r) {
        if (r.extent.width == 0 || r.extent.height == 0) {
            return;
        }
        const auto rx = static_cast<std::uint32_t>(r.offset.x);
        const auto ry = static_cast<std::uint32_t>(r.offset.y);
        x0 = std::min(x0, rx);
        y0 = std::min(y0, ry);
        x1 = std::max(x1, rx + r.extent.width);
        y1 = std::max(y1, ry + r.extent.height);
    };
    for (const CompositeLayer& layer : layers) {
        if (std::holds_alternative<Adjustment>(layer.content)) {
            if (impl.has_effects(layer)) {
                return std::nullopt;
            }
            continue;  // draws nothing
        }
        if (impl.has_effects(layer) || std::holds_alternative<Transition>(layer.content)) {
            return std::nullopt;
        }
        std::optional<VkRect2D> bounds;
        if (const auto* rgba = std::get_if<Rgba>(&layer.content)) {
            const InkBox ink = impl.ink_boxes.box_of(rgba->data, rgba->width, rgba->height);
            if (ink.empty()) {
                continue;
            }
            bounds = ink_scissor(width, height, layer.placement, layer.uv_rect, rgba->width, rgba->height, ink);
        }
        if (!bounds) {
            bounds = quad_pixel_bounds(width, height, layer.placement, -0.5, 0.5, -0.5, 0.5);
        }
        if (!bounds) {
            return std::nullopt;
        }
        add(*bounds);
    }
    if (x1 <= x0 || y1 <= y0) {
        return VkRect2D{{0, 0}, {0, 0}};
    }
    return VkRect2D{{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0)}, {x1 - x0, y1 - y0}};
}

// The rectangle grown to whole 8 x 2 blocks (the canvas is made of them).
VkRect2D to_whole_blocks(const VkRect2D& r) {
    const auto x0 = static_cast<std::uint32_t>(r.offset.x) / 8 * 8;
    const auto y0 = static_cast<std::uint32_t>(r.offset.y) / 2 * 2;
    const std::uint32_t x1 = (static_cast<std::uint32_t>(r.offset.x) + r.extent.width + 7) / 8 * 8;
    const std::uint32_t y1 = (static_cast<std::uint32_t>(r.offset.y) + r.extent.height + 1) / 2 * 2;
    return VkRect2D{{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0)}, {x1 - x0, y1 - y0}};
}

// Lets a YUV frame's top blur leave its composite to the conversion while the layers are
// drawn, and no longer however the drawing ends.
struct DeferScope {
    CompositorImpl& impl;
    DeferScope(CompositorImpl& i, bool defer) : impl(i) {
        impl.defer_top_blur = defer;
        impl.deferred_blur.reset();
    }
    ~DeferScope() { impl.defer_top_blur = false; }
    DeferScope(const DeferScope&) = delete;
    DeferScope& operator=(const DeferScope&) = delete;
};

// Restores the compositor's clip however the frame ends.
struct ClipScope {
    CompositorImpl& impl;
    ClipScope(CompositorImpl& i, std::optional<VkRect2D> clip) : impl(i) { impl.clip = clip; }
    ~ClipScope() { impl.clip.reset(); }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;
};

}  // namespace

std::expected<void, CompositorError> map_read_buffer(
    GpuContextImpl& ctx, vk::Buffer& buffer, const std::function<void(std::span<const std::uint8_t>)>& consumer) {
    // The buffer stays mapped for its life; the GPU work that filled it has completed
    // (every submission is waited for), so only non-coherent memory needs invalidating.
    if (buffer.mapped == nullptr) {
        return std::unexpected(CompositorError::buffer_map_failed());
    }
    try {
        vk::invalidate_for_host(ctx, buffer);
    } catch (const vk::VulkanFailure&) {
        return std::unexpected(CompositorError::buffer_map_failed());
    }
    consumer(std::span(static_cast<const std::uint8_t*>(buffer.mapped), buffer.size));
    return {};
}

std::expected<RgbaFrame, CompositorError> Compositor::composite(GpuContext&, const CompositeCanvas& canvas,
                                                                std::span<const CompositeLayer> layers) {
    CompositorImpl& impl = *impl_;
    if (auto valid = check_input(impl, canvas, layers, false); !valid) {
        return std::unexpected(valid.error());
    }
    try {
        impl.ensure_target(canvas.width, canvas.height);
        CachedTarget& target = *impl.target;
        impl.begin_commands("composite_encoder");
        impl.render_layers_into(canvas, layers);

        vk::use_image(impl.cmd, target.texture, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT,
                      VK_ACCESS_2_TRANSFER_READ_BIT);
        vk::use_buffer(impl.cmd, target.readback, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT);
        VkBufferImageCopy region{};
        region.bufferOffset = 0;
        region.bufferRowLength = target.padded_bytes_per_row / 4;  // in texels
        region.bufferImageHeight = canvas.height;
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {canvas.width, canvas.height, 1};
        vkCmdCopyImageToBuffer(impl.cmd, target.texture.image.get(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                               target.readback.buffer.get(), 1, &region);
        vk::use_buffer(impl.cmd, target.readback, VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT);
        impl.submit_and_wait();

        RgbaFrame frame;
        frame.width = canvas.width;
        frame.height = canvas.height;
        const std::size_t row_bytes = std::size_t{canvas.width} * 4;
        // Rows are appended to reserved space: zero-filling a new frame first
        // would write every byte twice, once per frame of playback.
        frame.data.reserve(row_bytes * canvas.height);
        auto mapped = map_read_buffer(*impl.ctx, target.readback, [&](std::span<const std::uint8_t> bytes) {
            if (target.padded_bytes_per_row == row_bytes) {
                const auto size = static_cast<std::ptrdiff_t>(row_bytes * canvas.height);
                frame.data.insert(frame.data.end(), bytes.begin(), bytes.begin() + size);
                return;
            }
            for (std::uint32_t r = 0; r < canvas.height; ++r) {
                const auto row =
                    bytes.begin() + static_cast<std::ptrdiff_t>(std::size_t{r} * target.padded_bytes_per_row);
                frame.data.insert(frame.data.end(), row, row + static_cast<std::ptrdiff_t>(row_bytes));
            }
        });
        if (!mapped) {
            return std::unexpected(mapped.error());
        }
        return frame;
    } catch (const vk::VulkanFailure& failure) {
        return std::unexpected(gpu_failure(impl, failure));
    }
}

std::expected<support::Yuv420pImage, CompositorError> Compositor::composite_yuv420p(
    GpuContext&, const CompositeCanvas& canvas, std::span<const CompositeLayer> layers) {
    CompositorImpl& impl = *impl_;
    if (auto valid = check_input(impl, canvas, layers, true); !valid) {
        return std::unexpected(valid.error());
    }
    const std::uint32_t W = canvas.width;
    const std::uint32_t H = canvas.height;
    const std::size_t luma_count = std::size_t{W} * H;
    // Integer halves: an odd last column or row has no chroma sample of its own.
    const std::size_t chroma_count = std::size_t{W / 2} * (H / 2);

    // A bottom layer computed straight from YUV samples: only the part the layers above it
    // can change is composited, when that is at most half the canvas; the rest is the base.
    std::optional<DirectBase> base = direct_base(impl, canvas, layers);
    std::optional<VkRect2D> region;
    if (base) {
        region = changed_region(impl, W, H, layers.subspan(1));
        if (region && std::uint64_t{region->extent.width} * region->extent.height * 2 <= luma_count) {
            region = to_whole_blocks(*region);
        } else {
            region.reset();
            base.reset();
        }
    }
    support::Yuv420pImage image;
    image.width = W;
    image.height = H;
    if (base) {
        image = base_planes(*base, W, H);
        if (region->extent.width == 0 || region->extent.height == 0) {
            return image;
        }
    }

    try {
        impl.ensure_target(W, H);
        GpuContextImpl& ctx = *impl.ctx;
        impl.ensure_yuv_planes(W, H);
        YuvPlanes& planes = *impl.yuv_planes;
        const bool whole_blocks = W % 8 == 0 && H % 2 == 0;
        const VkRect2D converted = region.value_or(VkRect2D{{0, 0}, {W, H}});

        // One command buffer, one submission and one wait per frame: the layers, the
        // conversion into the host-visible planes, and nothing to copy afterwards.
        impl.begin_commands("composite_yuv_encoder");
        {
            const ClipScope scope(impl, region);
            const DeferScope defer(impl, impl.blend_blur_in_conversion);
            impl.render_layers_into(canvas, layers);
        }
        const std::optional<CompositorImpl::DeferredBlur> deferred = std::exchange(impl.deferred_blur, std::nullopt);
        // The conversion's program: blending a deferred top blur's groups, or the canvas alone.
        const VkDescriptorSetLayout conversion_bind =
            deferred ? impl.rgba_over_groups_bind.get() : impl.rgba_to_yuv_bind.get();
        const VkPipelineLayout conversion_layout =
            deferred ? impl.rgba_over_groups_layout.get() : impl.rgba_to_yuv_layout.get();
        const VkPipeline conversion = deferred && deferred->row_groups ? impl.rgba_column_groups_pipeline.get()
                                      : deferred                       ? impl.rgba_over_groups_pipeline.get()
                                                                       : impl.rgba_to_yuv_pipeline.get();

        const support::FixedRgbToYuv rows = support::fixed_rgb_to_yuv(canvas.yuv_matrix);
        const auto word = [](std::int32_t value) { return static_cast<std::uint32_t>(value); };
        const std::uint32_t params[20] = {W,
                                          H,
                                          W,
                                          W / 2,
                                          static_cast<std::uint32_t>(converted.offset.x),
                                          static_cast<std::uint32_t>(converted.offset.y),
                                          converted.extent.width / 8,
                                          converted.extent.height / 2,
                                          word(rows.luma[0]),
                                          word(rows.luma[1]),
                                          word(rows.luma[2]),
                                          0,
                                          word(rows.cb[0]),
                                          word(rows.cb[1]),
                                          word(rows.cb[2]),
                                          0,
                                          word(rows.cr[0]),
                                          word(rows.cr[1]),
                                          word(rows.cr[2]),
                                          0};
        vk::use_buffer(impl.cmd, impl.rgba_to_yuv_params, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT);
        vkCmdUpdateBuffer(impl.cmd, impl.rgba_to_yuv_params.buffer.get(), 0, sizeof(params), params);
        vk::use_buffer(impl.cmd, impl.rgba_to_yuv_params, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                       VK_ACCESS_2_UNIFORM_READ_BIT);

        VkDescriptorSet set =
            impl.descriptors.allocate(ctx, conversion_bind, deferred ? "rgba_over_groups_bind" : "rgba_to_yuv_bind");
        VkDescriptorImageInfo canvas_info{VK_NULL_HANDLE, impl.target->texture.view.get(),
                                          VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        VkDescriptorBufferInfo buffers[4] = {
            {planes.y.buffer.get(), 0, VK_WHOLE_SIZE},
            {planes.u.buffer.get(), 0, VK_WHOLE_SIZE},
            {planes.v.buffer.get(), 0, VK_WHOLE_SIZE},
            {impl.rgba_to_yuv_params.buffer.get(), 0, sizeof(params)},
        };
        VkWriteDescriptorSet writes[7]{};
        for (std::uint32_t i = 0; i < 7; ++i) {
            writes[i] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            writes[i].dstSet = set;
            writes[i].dstBinding = i;
            writes[i].descriptorCount = 1;
        }
        writes[0].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        writes[0].pImageInfo = &canvas_info;
        for (std::uint32_t i = 1; i < 4; ++i) {
            writes[i].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
            writes[i].pBufferInfo = &buffers[i - 1];
        }
        writes[4].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        writes[4].pBufferInfo = &buffers[3];
        // A deferred top blur: its column groups and how they blend over the canvas.
        VkDescriptorImageInfo groups_info{VK_NULL_HANDLE, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        VkDescriptorBufferInfo blend_info{};
        if (deferred) {
            struct OverGroups {
                std::array<std::int32_t, 4> shape;
                std::array<float, 4> blend;
                std::array<float, 4> background;
            };
            const GroupTargets& groups = *impl.groups;
            const OverGroups over{{static_cast<std::int32_t>(groups.radius), std::countr_zero(groups.size),
                                   deferred->canvas_is_background ? 1 : 0, 0},
                                  {deferred->opacity, 1.0f / static_cast<float>(groups.radius), 0.0f, 0.0f},
                                  deferred->background};
            const auto slice = impl.uniform(bytes_of(over));
            vk::Image& read = deferred->row_groups ? impl.groups->across : impl.groups->down;
            groups_info.imageView = read.view.get();
            blend_info = {slice.buffer, slice.offset, slice.size};
            writes[5].descriptorType = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
            writes[5].pImageInfo = &groups_info;
            writes[6].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
            writes[6].pBufferInfo = &blend_info;
            vk::use_image(impl.cmd, read, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                          VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
        }
        vkUpdateDescriptorSets(ctx.device, deferred ? 7 : 5, writes, 0, nullptr);

        vk::use_image(impl.cmd, impl.target->texture, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                      VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
        for (vk::Buffer* plane : {&planes.y, &planes.u, &planes.v}) {
            vk::use_buffer(impl.cmd, *plane, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                           VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
        }
        // One invocation per 8 x 2 block of the converted part when the canvas is made of
        // whole blocks, otherwise one per output word: the luma words, then the chroma words
        // (each writing its U and V word); for a blur left in its row groups, one per eight
        // columns and pair of slots of its column groups. Spread over rows of workgroups so
        // that no dimension exceeds the smallest limit every device supports.
        const std::uint64_t invocations =
            deferred && deferred->row_groups
                ? std::uint64_t{W / 8} * (group_slots(H, impl.groups->radius, impl.groups->size) / 2)
            : whole_blocks ? std::uint64_t{converted.extent.width / 8} * (converted.extent.height / 2)
                           : (luma_count + 3) / 4 + (chroma_count + 3) / 4;
        const std::uint64_t groups = (invocations + 63) / 64;
        const std::uint32_t groups_x = static_cast<std::uint32_t>(std::min<std::uint64_t>(groups, 32768));
        const std::uint32_t groups_y = static_cast<std::uint32_t>((groups + groups_x - 1) / groups_x);
        ctx.begin_pass_label(impl.cmd, "rgba_to_yuv_pass");
        vkCmdBindPipeline(impl.cmd, VK_PIPELINE_BIND_POINT_COMPUTE, conversion);
        vkCmdBindDescriptorSets(impl.cmd, VK_PIPELINE_BIND_POINT_COMPUTE, conversion_layout, 0, 1, &set, 0, nullptr);
        vkCmdDispatch(impl.cmd, groups_x, groups_y, 1);
        ctx.end_pass_label(impl.cmd);
        for (vk::Buffer* plane : {&planes.y, &planes.u, &planes.v}) {
            vk::use_buffer(impl.cmd, *plane, VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT);
        }
        impl.submit_and_wait();

        // Each plane's converted rows (their converted columns only, over a base picture).
        const auto read_plane = [&](vk::Buffer& plane, std::vector<std::uint8_t>& out, std::uint32_t row_width,
                                    std::uint32_t rows, std::uint32_t x0, std::uint32_t y0, std::uint32_t columns,
                                    std::uint32_t row_count) {
            return map_read_buffer(ctx, plane, [&](std::span<const std::uint8_t> bytes) {
                if (!base) {
                    out.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t{row_width} * rows);
                    return;
                }
                for (std::uint32_t r = y0; r < y0 + row_count; ++r) {
                    const std::size_t at = std::size_t{r} * row_width + x0;
                    std::memcpy(out.data() + at, bytes.data() + at, columns);
                }
            });
        };
        const auto x0 = static_cast<std::uint32_t>(converted.offset.x);
        const auto y0 = static_cast<std::uint32_t>(converted.offset.y);
        const std::uint32_t cw = converted.extent.width;
        const std::uint32_t ch = converted.extent.height;
        for (auto mapped : {read_plane(planes.y, image.y, W, H, x0, y0, cw, ch),
                            read_plane(planes.u, image.u, W / 2, H / 2, x0 / 2, y0 / 2, cw / 2, ch / 2),
                            read_plane(planes.v, image.v, W / 2, H / 2, x0 / 2, y0 / 2, cw / 2, ch / 2)}) {
            if (!mapped) {
                return std::unexpected(mapped.error());
            }
        }
        return image;
    } catch (const vk::VulkanFailure& failure) {
        return std::unexpected(gpu_failure(impl, failure));
    }
}

}  // namespace morvane::compositor

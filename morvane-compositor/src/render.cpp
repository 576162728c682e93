// Layer render passes: plain runs, effect chains on the scratch pair, the adjustment copy,
// transitions and premultiplied compositing onto the canvas.

#include "compositor_impl.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace morvane::compositor {

namespace {

constexpr std::array<float, 4> transparent{0.0f, 0.0f, 0.0f, 0.0f};

bool is_plain(const CompositeLayer& layer) {
    return std::holds_alternative<Yuv>(layer.content) || std::holds_alternative<Rgba>(layer.content) ||
           std::holds_alternative<Solid>(layer.content);
}

// Full-canvas placement: the unit quad exactly on the canvas, texture top row at the top.
std::array<float, 12> full_canvas_placement(float opacity) {
    return {2.0f, -0.0f, -0.0f, -2.0f, 0.0f, 0.0f, opacity, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f};
}

// Where a pass's result goes: a scratch target, or straight onto the canvas at an opacity.
struct PassOutput {
    bool onto_canvas = false;
    float opacity = 0.0f;
};

// The effect programs' parameter block. Distances are counted in pixels of the canvas at
// its full size; `reduction` tells a program how many of those one pixel it draws covers.
std::array<float, 20> effect_params(const CompositeCanvas& canvas, const std::array<float, 8>& slots, float pass_index,
                                    float pass_count, PassOutput output) {
    const float w = static_cast<float>(canvas.effect_width());
    const float h = static_cast<float>(canvas.effect_height());
    const float across = w / static_cast<float>(canvas.width);
    const float down = h / static_cast<float>(canvas.height);
    return {w,
            h,
            1.0f / w,
            1.0f / h,
            slots[0],
            slots[1],
            slots[2],
            slots[3],
            slots[4],
            slots[5],
            slots[6],
            slots[7],
            pass_index,
            pass_count,
            output.onto_canvas ? 1.0f : 0.0f,
            output.opacity,
            across,
            down,
            1.0f / across,
            1.0f / down};
}

// A distance in full-size pixels as pixels of the canvas drawn on, across and down.
std::array<double, 2> on_canvas(const CompositeCanvas& canvas, double distance) {
    return {distance * canvas.width / canvas.effect_width(), distance * canvas.height / canvas.effect_height()};
}

bool whole(double v) { return v == std::floor(v); }

std::array<float, 4> background_of(const CompositeCanvas& canvas) {
    return {canvas.background[0] / 255.0f, canvas.background[1] / 255.0f, canvas.background[2] / 255.0f, 1.0f};
}

struct DescriptorWrites {
    std::vector<VkWriteDescriptorSet> writes;
    std::vector<std::unique_ptr<VkDescriptorImageInfo>> images;
    std::vector<std::unique_ptr<VkDescriptorBufferInfo>> buffers;
    VkDescriptorSet set;

    explicit DescriptorWrites(VkDescriptorSet s) : set(s) {}

    void image(std::uint32_t binding, VkImageView view) {
        images.push_back(std::make_unique<VkDescriptorImageInfo>(
            VkDescriptorImageInfo{VK_NULL_HANDLE, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL}));
        add(binding, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE).pImageInfo = images.back().get();
    }
    void sampler(std::uint32_t binding, VkSampler s) {
        images.push_back(std::make_unique<VkDescriptorImageInfo>(
            VkDescriptorImageInfo{s, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED}));
        add(binding, VK_DESCRIPTOR_TYPE_SAMPLER).pImageInfo = images.back().get();
    }
    void buffer(std::uint32_t binding, VkDescriptorType type, VkBuffer b, VkDeviceSize offset, VkDeviceSize range) {
        buffers.push_back(std::make_unique<VkDescriptorBufferInfo>(VkDescriptorBufferInfo{b, offset, range}));
        add(binding, type).pBufferInfo = buffers.back().get();
    }
    void commit(VkDevice device) {
        vkUpdateDescriptorSets(device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
    }

private:
    VkWriteDescriptorSet& add(std::uint32_t binding, VkDescriptorType type) {
        VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        w.dstSet = set;
        w.dstBinding = binding;
        w.descriptorCount = 1;
        w.descriptorType = type;
        writes.push_back(w);
        return writes.back();
    }
};

void sample_in_fragment(VkCommandBuffer cmd, vk::Image& image) {
    vk::use_image(cmd, image, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT,
                  VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
}

// The part two rectangles share; none when they do not overlap.
std::optional<VkRect2D> intersection(const VkRect2D& a, const VkRect2D& b) {
    const std::int64_t x0 = std::max(a.offset.x, b.offset.x);
    const std::int64_t y0 = std::max(a.offset.y, b.offset.y);
    const std::int64_t x1 =
        std::min<std::int64_t>(std::int64_t{a.offset.x} + a.extent.width, std::int64_t{b.offset.x} + b.extent.width);
    const std::int64_t y1 =
        std::min<std::int64_t>(std::int64_t{a.offset.y} + a.extent.height, std::int64_t{b.offset.y} + b.extent.height);
    if (x1 <= x0 || y1 <= y0) {
        return std::nullopt;
    }
    return VkRect2D{{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0)},
                    {static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)}};
}

// The parts of a transition's two sides its pass reads at this progress, with two pixels
// to spare around the filtered reads: a wipe reads each side on its own side of the edge, a
// slide the part of each side that is in view. Other kinds (and a progress that is not a
// number) read both sides whole.
struct SideAreas {
    std::optional<VkRect2D> from;
    std::optional<VkRect2D> to;
};

SideAreas transition_side_areas(std::string_view kind, float progress, std::uint32_t width, std::uint32_t height) {
    if (!std::isfinite(progress)) {
        return {};
    }
    const double p = std::clamp(double{progress}, 0.0, 1.0);
    const auto span = [](double lo, double hi, std::uint32_t size) {
        const auto first = static_cast<std::uint32_t>(std::clamp(std::floor(lo) - 2.0, 0.0, double(size)));
        const auto end = static_cast<std::uint32_t>(std::clamp(std::ceil(hi) + 2.0, 0.0, double(size)));
        return std::pair{first, end - first};
    };
    const auto columns = [&](double lo, double hi) {
        const auto [first, count] = span(lo * width, hi * width, width);
        return VkRect2D{{static_cast<std::int32_t>(first), 0}, {count, height}};
    };
    const auto rows = [&](double lo, double hi) {
        const auto [first, count] = span(lo * height, hi * height, height);
        return VkRect2D{{0, static_cast<std::int32_t>(first)}, {width, count}};
    };
    if (kind == "wipe_left") return {columns(0.0, 1.0 - p), columns(1.0 - p, 1.0)};
    if (kind == "wipe_right") return {columns(p, 1.0), columns(0.0, p)};
    if (kind == "wipe_up") return {rows(0.0, 1.0 - p), rows(1.0 - p, 1.0)};
    if (kind == "wipe_down") return {rows(p, 1.0), rows(0.0, p)};
    if (kind == "slide") return {columns(p, 1.0), columns(0.0, p)};
    return {};
}

}  // namespace

std::vector<std::uint8_t> tight_plane(std::span<const std::uint8_t> plane, std::uint32_t row_width,
                                      std::uint32_t row_count, std::uint32_t stride) {
    std::vector<std::uint8_t> out(std::size_t{row_width} * row_count);
    for (std::uint32_t i = 0; i < row_count; ++i) {
        std::memcpy(out.data() + std::size_t{i} * row_width, plane.data() + std::size_t{i} * stride, row_width);
    }
    return out;
}

std::array<float, 4> chroma_coefficients(const Yuv& yuv) {
    // BT.601 keeps the constants it always had, so its pictures stay exactly as they were.
    if (yuv.matrix == support::YuvMatrix::Bt601) {
        return yuv.full_range ? std::array<float, 4>{1.402f, 0.344136f, 0.714136f, 1.772f}
                              : std::array<float, 4>{409.0f, 100.0f, 208.0f, 516.0f};
    }
    const support::YuvToRgb c = support::yuv_to_rgb(yuv.matrix);
    const double scale = yuv.full_range ? 1.0 : support::kStudioChromaScale * 256.0;
    return {static_cast<float>(c.cr_red * scale), static_cast<float>(c.cb_green * scale),
            static_cast<float>(c.cr_green * scale), static_cast<float>(c.cb_blue * scale)};
}

std::array<float, 12> placement_uniforms(std::uint32_t canvas_width, std::uint32_t canvas_height,
                                         const LayerPlacement& placement, const std::array<float, 4>& uv_rect,
                                         float opacity, float full_range_flag) {
    const float W = static_cast<float>(canvas_width);
    const float H = static_cast<float>(canvas_height);
    const float w = placement.size[0];
    const float h = placement.size[1];
    const float c = std::cos(placement.rotation);
    const float s = std::sin(placement.rotation);
    return {2.0f * w * c / W,
            -2.0f * w * s / H,
            -2.0f * h * s / W,
            -2.0f * h * c / H,
            2.0f * placement.center[0] / W - 1.0f,
            1.0f - 2.0f * placement.center[1] / H,
            opacity,
            full_range_flag,
            uv_rect[0],
            uv_rect[1],
            uv_rect[2],
            uv_rect[3]};
}

std::expected<void, CompositorError> check_layer_storage(std::span<const CompositeLayer> layers) {
    for (const CompositeLayer& layer : layers) {
        if (const auto* yuv = std::get_if<Yuv>(&layer.content)) {
            const auto fits = [](const std::vector<std::uint8_t>& plane, std::uint64_t rows, std::uint64_t stride,
                                 std::uint64_t row_width) {
                return rows == 0 || plane.size() >= (rows - 1) * stride + row_width;
            };
            if (yuv->width > max_texture_side || yuv->height > max_texture_side ||
                !fits(yuv->y, yuv->height, yuv->y_stride, yuv->width) ||
                !fits(yuv->u, yuv->height / 2, yuv->u_stride, yuv->width / 2) ||
                !fits(yuv->v, yuv->height / 2, yuv->v_stride, yuv->width / 2)) {
                return std::unexpected(CompositorError::invalid_yuv_layer(yuv->width, yuv->height));
            }
        } else if (const auto* rgba = std::get_if<Rgba>(&layer.content)) {
            if (rgba->width > max_texture_side || rgba->height > max_texture_side) {
                return std::unexpected(CompositorError::rgba_size_mismatch(
                    rgba->data ? rgba->data->size() : 0, std::uint64_t{max_texture_side} * max_texture_side * 4));
            }
        } else if (const auto* transition = std::get_if<Transition>(&layer.content)) {
            for (const auto* side : {transition->from.get(), transition->to.get()}) {
                if (side != nullptr) {
                    if (auto checked = check_layer_storage(std::span(side, 1)); !checked) {
                        return checked;
                    }
                }
            }
        }
    }
    return {};
}

InkBox find_ink_box(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    const std::size_t row_bytes = std::size_t{width} * 4;
    const auto inked = [&](std::uint32_t x, std::uint32_t y) {
        return rgba[y * row_bytes + std::size_t{x} * 4 + 3] != 0;
    };
    const auto row_has_ink = [&](std::uint32_t y) {
        // Eight bytes (two pixels) at a time; the alpha bytes are the top byte of each half.
        const std::uint8_t* row = rgba.data() + y * row_bytes;
        std::size_t i = 0;
        for (; i + 8 <= row_bytes; i += 8) {
            std::uint64_t pair;
            std::memcpy(&pair, row + i, 8);
            if ((pair & 0xFF000000FF000000ull) != 0) {
                return true;
            }
        }
        return i < row_bytes && row[i + 3] != 0;
    };
    InkBox box;
    while (box.y0 < height && !row_has_ink(box.y0)) {
        ++box.y0;
    }
    if (box.y0 == height) {
        return InkBox{};
    }
    box.y1 = height;
    while (box.y1 > box.y0 && !row_has_ink(box.y1 - 1)) {
        --box.y1;
    }
    // Each row only needs looking at outside the columns found so far.
    box.x0 = width;
    box.x1 = 0;
    for (std::uint32_t y = box.y0; y < box.y1; ++y) {
        for (std::uint32_t x = 0; x < box.x0; ++x) {
            if (inked(x, y)) {
                box.x0 = x;
                break;
            }
        }
        for (std::uint32_t x = width; x > box.x1; --x) {
            if (inked(x - 1, y)) {
                box.x1 = x;
                break;
            }
        }
    }
    return box;
}

InkBox InkBoxCache::box_of(const std::shared_ptr<const std::vector<std::uint8_t>>& raster, std::uint32_t width,
                           std::uint32_t height) {
    constexpr std::size_t capacity = 16;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->address == raster.get() && it->raster.lock() == raster) {
            Entry entry = std::move(*it);
            entries.erase(it);
            entries.push_back(std::move(entry));
            return entries.back().box;
        }
    }
    if (entries.size() == capacity) {
        entries.erase(entries.begin());
    }
    entries.push_back(Entry{raster, raster.get(), find_ink_box(*raster, width, height)});
    return entries.back().box;
}

std::optional<VkRect2D> ink_scissor(std::uint32_t canvas_width, std::uint32_t canvas_height,
                                    const LayerPlacement& placement, const std::array<float, 4>& uv_rect,
                                    std::uint32_t raster_width, std::uint32_t raster_height, const InkBox& ink) {
    // A bilinear sample reaches at most one texel from its coordinate; two texels of margin
    // leave room for rounding. Ink at an edge of the raster also lies under every
    // coordinate beyond that edge (clamp to edge), so that side is not limited.
    constexpr double margin = 2.0;
    constexpr double unbounded = 1e30;
    const auto texel_range = [&](std::uint32_t first, std::uint32_t end, std::uint32_t size) {
        const double lo = first == 0 ? -unbounded : (first - margin) / size;
        const double hi = end == size ? unbounded : (end + margin) / size;
        return std::pair{lo, hi};
    };
    // Quad coordinates (-0.5..0.5) whose texture coordinate t0 + (t1 - t0)(a + 0.5) lies in [lo, hi].
    const auto quad_range = [](std::pair<double, double> range, double t0, double t1) {
        if (t1 == t0) {
            return std::pair{-0.5, 0.5};
        }
        double a = (range.first - t0) / (t1 - t0) - 0.5;
        double b = (range.second - t0) / (t1 - t0) - 0.5;
        if (a > b) {
            std::swap(a, b);
        }
        return std::pair{std::clamp(a, -0.5, 0.5), std::clamp(b, -0.5, 0.5)};
    };
    const auto [a0, a1] = quad_range(texel_range(ink.x0, ink.x1, raster_width), uv_rect[0], uv_rect[2]);
    const auto [b0, b1] = quad_range(texel_range(ink.y0, ink.y1, raster_height), uv_rect[1], uv_rect[3]);
    // Most of the quad is not worth limiting; a crop that is not a number (and, below, a
    // placement that is not) is drawn as it comes.
    if (!((a1 - a0) * (b1 - b0) <= 0.75)) {
        return std::nullopt;
    }
    return quad_pixel_bounds(canvas_width, canvas_height, placement, a0, a1, b0, b1);
}

std::optional<VkRect2D> quad_pixel_bounds(std::uint32_t canvas_width, std::uint32_t canvas_height,
                                          const LayerPlacement& placement, double a0, double a1, double b0, double b1) {
    constexpr double unbounded = 1e30;
    const double w = placement.size[0];
    const double h = placement.size[1];
    const double c = std::cos(static_cast<double>(placement.rotation));
    const double s = std::sin(static_cast<double>(placement.rotation));
    double min_x = unbounded, max_x = -unbounded, min_y = unbounded, max_y = -unbounded;
    for (const double a : {a0, a1}) {
        for (const double b : {b0, b1}) {
            const double x = placement.center[0] + w * c * a - h * s * b;
            const double y = placement.center[1] + w * s * a + h * c * b;
            if (!std::isfinite(x) || !std::isfinite(y)) {
                return std::nullopt;
            }
            min_x = std::min(min_x, x);
            max_x = std::max(max_x, x);
            min_y = std::min(min_y, y);
            max_y = std::max(max_y, y);
        }
    }
    // Whole pixels around those corners, one more on each side, within the canvas.
    const auto clamp_to = [](double v, std::uint32_t size) {
        return static_cast<std::uint32_t>(std::clamp(v, 0.0, static_cast<double>(size)));
    };
    const std::uint32_t x0 = clamp_to(std::floor(min_x) - 1.0, canvas_width);
    const std::uint32_t x1 = clamp_to(std::ceil(max_x) + 1.0, canvas_width);
    const std::uint32_t y0 = clamp_to(std::floor(min_y) - 1.0, canvas_height);
    const std::uint32_t y1 = clamp_to(std::ceil(max_y) + 1.0, canvas_height);
    return VkRect2D{{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0)},
                    {x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0}};
}

bool fills_canvas_exactly(const CompositeLayer& layer, std::uint32_t canvas_width, std::uint32_t canvas_height) {
    const LayerPlacement& p = layer.placement;
    const float w = static_cast<float>(canvas_width);
    const float h = static_cast<float>(canvas_height);
    return p.center[0] * 2.0f == w && p.center[1] * 2.0f == h && p.size[0] == w && p.size[1] == h &&
           p.rotation == 0.0f && layer.uv_rect == std::array<float, 4>{0.0f, 0.0f, 1.0f, 1.0f};
}

FrameArena::Slice CompositorImpl::uniform(std::span<const std::uint8_t> bytes) {
    FrameArena::Slice slice = arena.allocate(*ctx, bytes.size());
    std::memcpy(slice.data, bytes.data(), bytes.size());
    return slice;
}

std::optional<PreparedDraw> CompositorImpl::prepare_layer(std::uint32_t canvas_width, std::uint32_t canvas_height,
                                                          const CompositeLayer& layer, float opacity) {
    if (const auto* solid = std::get_if<Solid>(&layer.content)) {
        std::array<float, 16> block{};
        for (int i = 0; i < 4; ++i) {
            block[i] = static_cast<float>(solid->rgba[i]) / 255.0f;
        }
        const auto placement =
            placement_uniforms(canvas_width, canvas_height, layer.placement, layer.uv_rect, opacity, 0.0f);
        // Bytes 16-63 of the solid block share the placement block's layout.
        std::copy(placement.begin(), placement.end(), block.begin() + 4);
        const auto slice = uniform(bytes_of(block));
        VkDescriptorSet set = descriptors.allocate(*ctx, solid_bind.get(), "solid_bind");
        DescriptorWrites w(set);
        w.buffer(0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, slice.buffer, slice.offset, slice.size);
        w.commit(ctx->device);
        return PreparedDraw{solid_pipeline.get(), solid_layout.get(), set, 6};
    }

    // Rows first_row .. first_row + rows - 1 of the texture, filled by `fill` tightly packed;
    // the other rows are left undefined.
    const auto upload_rows = [&](vk::Image& texture, std::uint32_t bytes_per_row, std::uint32_t first_row,
                                 std::uint32_t rows, const auto& fill) {
        const VkDeviceSize size = VkDeviceSize{bytes_per_row} * rows;
        FrameArena::Slice staging = arena.allocate(*ctx, size);
        fill(staging.data);
        vk::use_image(cmd, texture, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_COPY_BIT,
                      VK_ACCESS_2_TRANSFER_WRITE_BIT, /*discard_contents=*/true);
        VkBufferImageCopy region{};
        region.bufferOffset = staging.offset;
        region.bufferRowLength = 0;  // tightly packed
        region.bufferImageHeight = 0;
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageOffset = {0, static_cast<std::int32_t>(first_row), 0};
        region.imageExtent = {texture.width, rows, 1};
        vkCmdCopyBufferToImage(cmd, staging.buffer, texture.image.get(), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                               &region);
        sample_in_fragment(cmd, texture);
    };
    const auto upload = [&](vk::Image& texture, std::uint32_t bytes_per_row, std::uint32_t rows, const auto& fill) {
        upload_rows(texture, bytes_per_row, 0, rows, fill);
    };

    if (const auto* rgba = std::get_if<Rgba>(&layer.content)) {
        // Texels with zero alpha leave the target as it was (straight and premultiplied
        // src-over alike), so a raster without ink draws nothing, and a mostly empty one
        // (a title on a canvas-sized raster) is drawn only where its ink can land. The quad
        // itself is unchanged, so every pixel drawn gets exactly the value it had before.
        const InkBox ink = ink_boxes.box_of(rgba->data, rgba->width, rgba->height);
        if (ink.empty()) {
            return std::nullopt;
        }
        const auto scissor =
            ink_scissor(canvas_width, canvas_height, layer.placement, layer.uv_rect, rgba->width, rgba->height, ink);
        if (scissor && (scissor->extent.width == 0 || scissor->extent.height == 0)) {
            return std::nullopt;  // the ink lies outside the canvas
        }
        vk::Image& texture = upload_pool.acquire(*ctx, VK_FORMAT_R8G8B8A8_UNORM, rgba->width, rgba->height);
        auto& resident = upload_pool.resident[&texture];
        if (resident.lock() != rgba->data) {
            upload(texture, rgba->width * 4, rgba->height,
                   [&](std::uint8_t* dst) { std::memcpy(dst, rgba->data->data(), rgba->data->size()); });
            resident = rgba->data;
        } else {
            sample_in_fragment(cmd, texture);
        }
        const auto block =
            placement_uniforms(canvas_width, canvas_height, layer.placement, layer.uv_rect, opacity, 0.0f);
        const auto slice = uniform(bytes_of(block));
        VkDescriptorSet set = descriptors.allocate(*ctx, blit_bind.get(), "blit_bind");
        DescriptorWrites w(set);
        w.image(0, texture.view.get());
        w.sampler(1, sampler.get());
        w.buffer(2, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, slice.buffer, slice.offset, slice.size);
        w.commit(ctx->device);
        return PreparedDraw{blit_pipeline.get(), blit_layout.get(), set, 6, scissor};
    }

    if (const auto* yuv = std::get_if<Yuv>(&layer.content)) {
        const std::uint32_t cw = yuv->width / 2;
        const std::uint32_t ch = yuv->height / 2;
        vk::Image& y_tex = upload_pool.acquire(*ctx, VK_FORMAT_R8_UNORM, yuv->width, yuv->height);
        // Both chroma planes go up interleaved in one two-channel texture: one filtered read
        // per pixel gives both, with the same weights for each channel as two reads would.
        vk::Image& uv_tex = upload_pool.acquire(*ctx, VK_FORMAT_R8G8_UNORM, cw, ch);
        // Planes go up tightly packed: the visible part of each row, without stride padding.
        const auto tight_into = [](const std::vector<std::uint8_t>& plane, std::uint32_t row_width, std::uint32_t first,
                                   std::uint32_t rows, std::uint32_t stride) {
            return [&plane, row_width, first, rows, stride](std::uint8_t* dst) {
                for (std::uint32_t i = 0; i < rows; ++i) {
                    std::memcpy(dst + std::size_t{i} * row_width, plane.data() + std::size_t{first + i} * stride,
                                row_width);
                }
            };
        };
        const auto interleaved_into = [yuv, cw](std::uint32_t first, std::uint32_t rows) {
            return [yuv, cw, first, rows](std::uint8_t* dst) {
                for (std::uint32_t i = 0; i < rows; ++i) {
                    const std::uint8_t* u = yuv->u.data() + std::size_t{first + i} * yuv->u_stride;
                    const std::uint8_t* v = yuv->v.data() + std::size_t{first + i} * yuv->v_stride;
                    std::uint8_t* row = dst + std::size_t{i} * cw * 2;
                    for (std::uint32_t x = 0; x < cw; ++x) {
                        row[2 * x] = u[x];
                        row[2 * x + 1] = v[x];
                    }
                }
            };
        };
        // A picture drawn texel for texel under a clip is only sampled in the clip's rows and
        // their neighbours (chroma reaches one row further), so only those rows go up.
        std::uint32_t first = 0;
        std::uint32_t end = yuv->height;
        if (clip && fills_canvas_exactly(layer, canvas_width, canvas_height)) {
            const auto top = static_cast<std::uint32_t>(clip->offset.y);
            first = (top >= 4 ? top - 4 : 0u) / 2 * 2;
            end = std::min(yuv->height, (top + clip->extent.height + 4 + 1) / 2 * 2);
        }
        const std::uint32_t chroma_first = std::min(first / 2, ch);
        const std::uint32_t chroma_end = std::min(end / 2, ch);
        upload_rows(y_tex, yuv->width, first, end - first,
                    tight_into(yuv->y, yuv->width, first, end - first, yuv->y_stride));
        if (chroma_end > chroma_first) {
            upload_rows(uv_tex, cw * 2, chroma_first, chroma_end - chroma_first,
                        interleaved_into(chroma_first, chroma_end - chroma_first));
        } else {
            upload(uv_tex, cw * 2, ch, interleaved_into(0, ch));
        }
        const auto placed = placement_uniforms(canvas_width, canvas_height, layer.placement, layer.uv_rect, opacity,
                                               yuv->full_range ? 1.0f : 0.0f);
        const auto chroma = chroma_coefficients(*yuv);
        std::array<float, 16> block{};
        std::copy(placed.begin(), placed.end(), block.begin());
        std::copy(chroma.begin(), chroma.end(), block.begin() + placed.size());
        const auto slice = uniform(bytes_of(block));
        VkDescriptorSet set = descriptors.allocate(*ctx, yuv_bind.get(), "yuv_bind");
        DescriptorWrites w(set);
        // Drawn texel for texel, every luma read lies on a texel centre, where a filtered
        // read gives the texel itself: lavapipe then fetches one texel instead of four.
        const bool texel_for_texel = luma_texels && yuv->width == canvas_width && yuv->height == canvas_height &&
                                     fills_canvas_exactly(layer, canvas_width, canvas_height);
        w.image(0, y_tex.view.get());
        w.image(1, uv_tex.view.get());
        w.sampler(2, texel_for_texel ? texel_sampler.get() : sampler.get());
        w.sampler(3, sampler.get());
        w.buffer(4, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, slice.buffer, slice.offset, slice.size);
        w.commit(ctx->device);
        // Opacity is the fragments' alpha; at 1 or above (the target clamps it) src-over
        // gives exactly the source colour and alpha 1.
        const bool opaque = opacity >= 1.0f;
        return PreparedDraw{opaque ? yuv_opaque_pipeline.get() : yuv_pipeline.get(), yuv_layout.get(), set, 6};
    }

    return std::nullopt;  // adjustment and transition layers draw nothing themselves
}

void CompositorImpl::begin_pass(vk::Image& target_image, LoadOp load, const std::array<float, 4>& clear_color,
                                const char* label) {
    vk::use_image(cmd, target_image, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                  VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                  VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                  /*discard_contents=*/load != LoadOp::Load);
    ctx->begin_pass_label(cmd, label);
    ++frame_passes;
    VkClearValue clear{};
    std::memcpy(clear.color.float32, clear_color.data(), sizeof(float) * 4);
    VkRenderPassBeginInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    // Group targets (one attachment per layer) are never kept, and drawn without a clip.
    const bool grouped = target_image.layers > 1;
    if (grouped) {
        const GroupPrograms& programs = group_programs.at(target_image.layers);
        info.renderPass = load == LoadOp::Overwrite ? programs.overwrite_pass.get() : programs.pass.get();
    } else {
        info.renderPass = load == LoadOp::Clear  ? clear_pass.get()
                          : load == LoadOp::Load ? load_pass.get()
                                                 : overwrite_pass.get();
    }
    info.framebuffer = target_image.framebuffer.get();
    // The clip (for canvas-sized targets) bounds the clear as well as the draws.
    const VkRect2D area = clip && !grouped ? *clip : VkRect2D{{0, 0}, {target_image.width, target_image.height}};
    info.renderArea = area;
    std::array<VkClearValue, max_group_size> clears;
    clears.fill(clear);
    info.clearValueCount = load == LoadOp::Clear || (grouped && load != LoadOp::Overwrite) ? target_image.layers : 0;
    info.pClearValues = clears.data();
    vkCmdBeginRenderPass(cmd, &info, VK_SUBPASS_CONTENTS_INLINE);
    // Flipped viewport: clip-space y points up, as the placement maths assumes.
    VkViewport viewport{0.0f,
                        static_cast<float>(target_image.height),
                        static_cast<float>(target_image.width),
                        -static_cast<float>(target_image.height),
                        0.0f,
                        1.0f};
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    pass_scissor = area;
    vkCmdSetScissor(cmd, 0, 1, &pass_scissor);
}

void CompositorImpl::end_pass() {
    vkCmdEndRenderPass(cmd);
    ctx->end_pass_label(cmd);
}

void CompositorImpl::draw(const PreparedDraw& prepared) {
    if (prepared.scissor) {
        // The draw's own limit within the pass's.
        const std::optional<VkRect2D> both = intersection(*prepared.scissor, pass_scissor);
        if (!both) {
            return;  // nothing of the draw lies inside the pass
        }
        vkCmdSetScissor(cmd, 0, 1, &*both);
    }
    vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prepared.pipeline);
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, prepared.layout, 0, 1, &prepared.set, 0, nullptr);
    vkCmdDraw(cmd, prepared.vertices, 1, 0, 0);
    if (prepared.scissor) {
        vkCmdSetScissor(cmd, 0, 1, &pass_scissor);
    }
}

bool CompositorImpl::has_effect(const LayerEffect& effect) const {
    if (!effects.passes.contains(effect.name)) {
        return false;  // unknown effects are skipped
    }
    // Radius 0 (and below, which the program clamps to 0) puts all nine taps on the pixel
    // itself, and their weights sum to one.
    return !(effect.name == blur_effect && effect.params[0] <= 0.0f);
}

bool CompositorImpl::has_effects(const CompositeLayer& layer) const {
    return std::any_of(layer.effects.begin(), layer.effects.end(),
                       [this](const LayerEffect& effect) { return has_effect(effect); });
}

namespace {

// The rectangle grown by `reach` pixels both ways along the axis (0 across, 1 down), within
// the canvas.
VkRect2D grown_along(const VkRect2D& r, std::size_t axis, double reach, std::uint32_t width, std::uint32_t height) {
    const double first_in = axis == 0 ? r.offset.x : r.offset.y;
    const double size_in = axis == 0 ? r.extent.width : r.extent.height;
    const double lo = first_in - reach;
    const double hi = first_in + size_in + reach;
    const double size = axis == 0 ? width : height;
    const auto first = static_cast<std::uint32_t>(std::clamp(lo, 0.0, size));
    const auto end = static_cast<std::uint32_t>(std::clamp(hi, 0.0, size));
    VkRect2D out = r;
    if (axis == 0) {
        out.offset.x = static_cast<std::int32_t>(first);
        out.extent.width = end - first;
    } else {
        out.offset.y = static_cast<std::int32_t>(first);
        out.extent.height = end - first;
    }
    return out;
}

}  // namespace

bool CompositorImpl::grouped_blur_onto_canvas(const CompositeCanvas& canvas, std::span<const LayerEffect> effect_list,
                                              bool clear_first, float opacity, std::optional<VkRect2D> layer_area) {
    // Under a clip the passes would have to keep to canvas rows and columns that the groups
    // do not line up with; the one-pixel passes serve that (small) case.
    if (!grouped_blur || clip) {
        return false;
    }
    const LayerEffect* blur = nullptr;
    for (const LayerEffect& effect : effect_list) {
        if (!has_effect(effect)) {
            continue;
        }
        if (blur != nullptr || effect.name != blur_effect) {
            return false;
        }
        blur = &effect;
    }
    // A whole-number radius in the canvas's own pixels, the same across and down, puts every
    // tap on a pixel (has_effect leaves only radii above 0).
    if (blur == nullptr) {
        return false;
    }
    const auto [radius, radius_down] = on_canvas(canvas, blur->params[0]);
    if (!(radius <= static_cast<double>(max_texture_side)) || radius != radius_down) {
        return false;
    }
    // A radius that is not whole (a reduced canvas's) sums whole-pixel offsets within reach,
    // in groups of neighbouring pixels: slots one pixel apart.
    const bool kernel = !whole(radius);
    if (kernel && !(4.0 * radius < static_cast<double>(kernel_reach))) {
        return false;
    }
    const std::uint32_t W = canvas.width;
    const std::uint32_t H = canvas.height;
    const auto r = kernel ? 1u : static_cast<std::uint32_t>(radius);
    const std::uint32_t max_side = std::min(ctx->properties.limits.maxImageDimension2D, max_texture_side);
    const std::uint32_t size = group_size;
    if (group_slots(W, r, size) > max_side || group_slots(H, r, size) > max_side) {
        return false;
    }
    ensure_groups(W, H, r);

    // As with the one-pixel passes, each pass draws only where the blurred layer can reach
    // (every target is still cleared whole, so the rest reads as transparent).
    const double reach = kernel ? kernel_reach + 2.0 : 4.0 * r + 2.0;
    const std::optional<VkRect2D> area = limit_effect_area ? layer_area : std::nullopt;
    const VkRect2D whole{{0, 0}, {W, H}};
    const VkRect2D across_area = area ? grown_along(*area, 0, reach, W, H) : whole;
    const VkRect2D down_area = area ? grown_along(across_area, 1, reach, W, H) : whole;
    frame_effect_pixels += std::uint64_t{across_area.extent.width} * across_area.extent.height +
                           std::uint64_t{down_area.extent.width} * down_area.extent.height;
    // The slots of the groups that hold pixels first..first + size - 1 of an axis.
    const auto slot_range = [r, size](std::int32_t first, std::uint32_t count) {
        if (count == 0) {
            return std::pair<std::int32_t, std::uint32_t>{0, 0};
        }
        const auto group_first = static_cast<std::uint32_t>(first) / (size * r);
        const auto group_last = (static_cast<std::uint32_t>(first) + count - 1) / (size * r);
        return std::pair{static_cast<std::int32_t>(group_first * r), (group_last - group_first + 1) * r};
    };
    VkRect2D across_slots = across_area;
    std::tie(across_slots.offset.x, across_slots.extent.width) =
        slot_range(across_area.offset.x, across_area.extent.width);
    VkRect2D down_slots = down_area;
    std::tie(down_slots.offset.y, down_slots.extent.height) = slot_range(down_area.offset.y, down_area.extent.height);

    struct Params {
        std::array<std::int32_t, 4> size;
        std::array<float, 4> blend;
        // Offsets -kernel_reach..kernel_reach: each of the nine taps shares its weight between
        // the pixels either side of it by its distance to them, as a filtered read would.
        std::array<float, (2 * kernel_reach + 4) / 4 * 4> kernel;
    };
    Params params{{static_cast<std::int32_t>(W), static_cast<std::int32_t>(H), static_cast<std::int32_t>(r), 0},
                  {opacity, 1.0f / static_cast<float>(r), 0.0f, 0.0f},
                  {}};
    if (kernel) {
        constexpr std::array<double, 5> w{0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162};
        for (int i = -4; i <= 4; ++i) {
            const double at = i * radius;
            const double below = std::floor(at);
            const double part = at - below;
            const auto k = static_cast<std::size_t>(static_cast<int>(below) + static_cast<int>(kernel_reach));
            const double weight = w[static_cast<std::size_t>(std::abs(i))];
            params.kernel[k] += static_cast<float>(weight * (1.0 - part));
            if (part > 0.0) {
                params.kernel[k + 1] += static_cast<float>(weight * part);
            }
        }
    }
    const auto slice = uniform(bytes_of(params));
    const auto bind = [&](vk::Image& source) {
        VkDescriptorSet set = descriptors.allocate(*ctx, group_bind.get(), "group_bind");
        DescriptorWrites w(set);
        w.image(0, source.view.get());
        w.buffer(1, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, slice.buffer, slice.offset, slice.size);
        w.commit(ctx->device);
        sample_in_fragment(cmd, source);
        return set;
    };
    GroupTargets& targets = *groups;
    const auto run = [&](vk::Image& source, vk::Image& into, VkPipeline pipeline, const VkRect2D& slots,
                         const char* label) {
        VkDescriptorSet set = bind(source);
        const bool everywhere = slots.offset.x == 0 && slots.offset.y == 0 && slots.extent.width == into.width &&
                                slots.extent.height == into.height;
        begin_pass(into, everywhere ? LoadOp::Overwrite : LoadOp::Clear, transparent, label);
        draw(PreparedDraw{pipeline, group_layout.get(), set, 3, slots});
        end_pass();
    };
    const GroupPrograms& programs = group_programs.at(size);
    run(scratch->orig, targets.across, (kernel ? programs.across_kernel : programs.across).get(), across_slots,
        "blur_groups_across");
    if (!kernel && defer_top_blur && drawing_top_layer && blur_columns_in_conversion && size == max_group_size &&
        r % 2 == 0 && W % 8 == 0 && H % 2 == 0) {
        // The YUV conversion that follows blurs the row groups down the columns and blends
        // the result over the canvas as it reads it.
        deferred_blur = DeferredBlur{opacity, clear_first, background_of(canvas), true};
        return true;
    }
    run(targets.across, targets.down, (kernel ? programs.down_kernel : programs.down).get(), down_slots,
        "blur_groups_down");
    if (defer_top_blur && drawing_top_layer) {
        // The YUV conversion that follows blends the groups over the canvas as it reads it.
        deferred_blur = DeferredBlur{opacity, clear_first, background_of(canvas)};
        return true;
    }
    VkDescriptorSet set = bind(targets.down);
    begin_pass(target->texture, clear_first ? LoadOp::Clear : LoadOp::Load, background_of(canvas),
               "blur_groups_composite");
    draw(PreparedDraw{programs.composite.get(), group_layout.get(), set, 3, down_area});
    end_pass();
    return true;
}

void CompositorImpl::effect_chain_onto_canvas(const CompositeCanvas& canvas, std::span<const LayerEffect> effect_list,
                                              bool clear_first, float opacity, std::optional<VkRect2D> layer_area) {
    if (grouped_blur_onto_canvas(canvas, effect_list, clear_first, opacity, layer_area)) {
        return;
    }
    struct Pass {
        const LayerEffect* effect;
        std::size_t index;
        std::size_t count;
        std::size_t pipeline;
        bool texel_centres;
    };
    std::vector<Pass> passes;
    for (const LayerEffect& effect : effect_list) {
        if (!has_effect(effect)) {
            continue;
        }
        const auto found = effects.passes.find(effect.name);
        // Lavapipe reads one texel through a nearest sampler where a linear one weighs four.
        const auto slot = effects.whole_pixel_slot.find(effect.name);
        const auto pixels = slot != effects.whole_pixel_slot.end()
                                ? std::optional(on_canvas(canvas, effect.params[slot->second]))
                                : std::nullopt;
        const bool texel_centres = pixels && whole((*pixels)[0]) && whole((*pixels)[1]);
        for (std::size_t i = 0; i < found->second.size(); ++i) {
            passes.push_back(Pass{&effect, i, found->second.size(), found->second[i], texel_centres});
        }
    }
    // Where the pass results can be other than transparent: a blur spreads the layer by its
    // taps' reach along its axis (a filtered tap reads one texel further, and one more
    // allows for rounding); other effects may move pixels anywhere. Every pass still clears
    // its whole target, so what lies outside reads as transparent, as it would have been.
    std::optional<VkRect2D> area = limit_effect_area ? layer_area : std::nullopt;
    vk::Image* source = &scratch->orig;
    bool toggle = true;
    for (std::size_t k = 0; k < passes.size(); ++k) {
        const Pass& pass = passes[k];
        const bool onto_canvas = fuse_last_pass && k + 1 == passes.size();
        const double radius = on_canvas(canvas, std::max(double{pass.effect->params[0]}, 0.0))[pass.index == 0 ? 0 : 1];
        if (area && pass.effect->name == blur_effect && std::isfinite(radius)) {
            area = grown_along(*area, pass.index, std::ceil(4.0 * radius) + 2.0, canvas.width, canvas.height);
        } else {
            area.reset();
        }
        frame_effect_pixels += area ? std::uint64_t{area->extent.width} * area->extent.height
                                    : std::uint64_t{canvas.width} * canvas.height;
        const auto params =
            effect_params(canvas, pass.effect->params, static_cast<float>(pass.index), static_cast<float>(pass.count),
                          PassOutput{onto_canvas, onto_canvas ? opacity : 0.0f});
        const auto slice = uniform(bytes_of(params));
        VkDescriptorSet set = descriptors.allocate(*ctx, effect_bind.get(), "effect_bind");
        DescriptorWrites w(set);
        w.image(0, source->view.get());
        w.image(1, scratch->orig.view.get());
        w.sampler(2, pass.texel_centres ? texel_sampler.get() : sampler.get());
        w.buffer(3, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, slice.buffer, slice.offset, slice.size);
        w.commit(ctx->device);
        sample_in_fragment(cmd, *source);
        sample_in_fragment(cmd, scratch->orig);
        if (onto_canvas) {
            begin_pass(target->texture, clear_first ? LoadOp::Clear : LoadOp::Load, background_of(canvas),
                       "effect_onto_canvas");
            draw(PreparedDraw{effects.onto_canvas[pass.pipeline].get(), effect_layout.get(), set, 3, area});
            end_pass();
            return;
        }
        vk::Image& target_image = toggle ? scratch->a : scratch->b;
        begin_pass(target_image, LoadOp::Clear, transparent, "effect_pass");
        draw(PreparedDraw{effects.pipelines[pass.pipeline].get(), effect_layout.get(), set, 3, area});
        end_pass();
        source = &target_image;
        toggle = !toggle;
    }
    // No pass ran (or none may draw onto the canvas): the layer as it stands.
    composite_view_to_target(canvas, *source, clear_first, opacity);
}

void CompositorImpl::composite_view_to_target(const CompositeCanvas& canvas, vk::Image& scratch_view, bool clear_first,
                                              float opacity) {
    const auto slice = uniform(bytes_of(full_canvas_placement(opacity)));
    VkDescriptorSet set = descriptors.allocate(*ctx, blit_bind.get(), "composite_bind");
    DescriptorWrites w(set);
    w.image(0, scratch_view.view.get());
    w.sampler(1, sampler.get());
    w.buffer(2, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, slice.buffer, slice.offset, slice.size);
    w.commit(ctx->device);
    sample_in_fragment(cmd, scratch_view);
    begin_pass(target->texture, clear_first ? LoadOp::Clear : LoadOp::Load, background_of(canvas), "effect_composite");
    draw(PreparedDraw{composite_pipeline.get(), composite_layout.get(), set, 6});
    end_pass();
}

void CompositorImpl::render_layers_into(const CompositeCanvas& canvas, std::span<const CompositeLayer> layers) {
    const std::uint32_t W = canvas.width;
    const std::uint32_t H = canvas.height;
    upload_pool.reset_cursors();
    const bool needs_scratch = std::any_of(layers.begin(), layers.end(), [this](const CompositeLayer& l) {
        return has_effects(l) || std::holds_alternative<Transition>(l.content);
    });
    if (needs_scratch) {
        ensure_scratch(W, H);
    }
    const std::array<float, 4> background = background_of(canvas);
    vk::Image& canvas_image = target->texture;

    if (layers.empty()) {
        begin_pass(canvas_image, LoadOp::Clear, background, "composite_clear");
        end_pass();
        return;
    }

    bool first = true;
    std::size_t h = 0;
    while (h < layers.size()) {
        const CompositeLayer& layer = layers[h];
        if (is_plain(layer) && !has_effects(layer)) {
            // A run of plain layers shares one pass; their uploads are recorded before it.
            std::size_t end = h;
            while (end < layers.size() && is_plain(layers[end]) && !has_effects(layers[end])) {
                ++end;
            }
            std::vector<PreparedDraw> draws;
            for (std::size_t i = h; i < end; ++i) {
                if (auto prepared = prepare_layer(W, H, layers[i], layers[i].placement.opacity)) {
                    draws.push_back(*prepared);
                }
            }
            begin_pass(canvas_image, first ? LoadOp::Clear : LoadOp::Load, background, "composite_pass");
            for (const auto& d : draws) {
                draw(d);
            }
            end_pass();
            h = end;
        } else if (is_plain(layer)) {
            // Drawn alone over transparent, its pixels land premultiplied in scratch_orig,
            // within its draw's limit or its quad.
            auto prepared = prepare_layer(W, H, layer, 1.0f);
            // An opaque picture over the whole canvas writes every pixel: no clear needed.
            const bool everywhere = prepared && !clip && !prepared->scissor &&
                                    prepared->pipeline == yuv_opaque_pipeline.get() &&
                                    fills_canvas_exactly(layer, W, H);
            begin_pass(scratch->orig, everywhere ? LoadOp::Overwrite : LoadOp::Clear, transparent, "effect_orig");
            std::optional<VkRect2D> layer_area;
            if (prepared) {
                draw(*prepared);
                layer_area = prepared->scissor ? prepared->scissor
                                               : quad_pixel_bounds(W, H, layer.placement, -0.5, 0.5, -0.5, 0.5);
            } else {
                layer_area = VkRect2D{{0, 0}, {0, 0}};
            }
            end_pass();
            drawing_top_layer = h + 1 == layers.size();
            effect_chain_onto_canvas(canvas, layer.effects, first, layer.placement.opacity, layer_area);
            ++h;
        } else if (std::holds_alternative<Adjustment>(layer.content)) {
            if (first) {
                begin_pass(canvas_image, LoadOp::Clear, background, "composite_clear");
                end_pass();
            }
            // Without an effect that changes anything, the copy would be composited back
            // over itself: nothing to do.
            if (has_effects(layer)) {
                const auto slice = uniform(bytes_of(full_canvas_placement(1.0f)));
                VkDescriptorSet set = descriptors.allocate(*ctx, blit_bind.get(), "adjustment_copy_bind");
                DescriptorWrites w(set);
                w.image(0, canvas_image.view.get());
                w.sampler(1, sampler.get());
                w.buffer(2, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, slice.buffer, slice.offset, slice.size);
                w.commit(ctx->device);
                sample_in_fragment(cmd, canvas_image);
                begin_pass(scratch->orig, LoadOp::Clear, transparent, "adjustment_copy_pass");
                draw(PreparedDraw{composite_pipeline.get(), composite_layout.get(), set, 6});
                end_pass();
                drawing_top_layer = h + 1 == layers.size();
                effect_chain_onto_canvas(canvas, layer.effects, false, layer.placement.opacity, std::nullopt);
            }
            ++h;
        } else if (const auto* transition = std::get_if<Transition>(&layer.content)) {
            // The sides are drawn without their own opacity and effects, each only where the
            // transition reads it (the rest of its target is cleared, as it reads nothing there).
            const SideAreas areas = limit_transition_sides
                                        ? transition_side_areas(transition->kind, transition->progress, W, H)
                                        : SideAreas{};
            const auto draw_side = [&](const CompositeLayer* side, vk::Image& into, std::optional<VkRect2D> area) {
                std::optional<PreparedDraw> prepared;
                if (side != nullptr) {
                    prepared = prepare_layer(W, H, *side, 1.0f);
                }
                if (prepared && area) {
                    prepared->scissor = prepared->scissor ? intersection(*prepared->scissor, *area) : area;
                    if (!prepared->scissor) {
                        prepared.reset();  // nothing of the side is read
                    }
                }
                begin_pass(into, LoadOp::Clear, transparent, "transition_side");
                if (prepared) {
                    draw(*prepared);
                }
                end_pass();
            };
            draw_side(transition->from.get(), scratch->orig, areas.from);
            draw_side(transition->to.get(), scratch->a, areas.to);
            const auto found = transitions.index.find(transition->kind);
            if (found != transitions.index.end()) {
                const PassOutput output{fuse_last_pass, fuse_last_pass ? 1.0f : 0.0f};
                const auto params =
                    effect_params(canvas, {transition->progress, 0, 0, 0, 0, 0, 0, 0}, 0.0f, 1.0f, output);
                const auto slice = uniform(bytes_of(params));
                VkDescriptorSet set = descriptors.allocate(*ctx, effect_bind.get(), "transition_bind");
                DescriptorWrites w(set);
                w.image(0, scratch->a.view.get());
                w.image(1, scratch->orig.view.get());
                w.sampler(2, sampler.get());
                w.buffer(3, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, slice.buffer, slice.offset, slice.size);
                w.commit(ctx->device);
                sample_in_fragment(cmd, scratch->a);
                sample_in_fragment(cmd, scratch->orig);
                if (output.onto_canvas) {
                    begin_pass(canvas_image, first ? LoadOp::Clear : LoadOp::Load, background, "transition_blend");
                    draw(PreparedDraw{transitions.onto_canvas[found->second].get(), transition_layout.get(), set, 3});
                    end_pass();
                } else {
                    begin_pass(scratch->b, LoadOp::Clear, transparent, "transition_blend");
                    draw(PreparedDraw{transitions.pipelines[found->second].get(), transition_layout.get(), set, 3});
                    end_pass();
                    composite_view_to_target(canvas, scratch->b, first, 1.0f);
                }
            } else {
                // Unknown kind: the incoming side alone.
                composite_view_to_target(canvas, scratch->a, first, 1.0f);
            }
            ++h;
        } else {
            ++h;
        }
        first = false;
    }
}

}  // namespace morvane::compositor

// The two compositing calls: RGBA read-back and the GPU conversion to YUV 4:2:0.

#include "compositor_impl.hpp"
#include "morvane/compositor/compositor.hpp"
#include "morvane/support/log.hpp"
#include "readback.hpp"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <fmt/format.h>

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

}  // namespace

std::expected<void, CompositorError> map_read_buffer(GpuContextImpl& ctx, vk::Buffer& buffer,
                                                     const std::function<void(std::span<const std::uint8_t>)>& consumer) {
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
        frame.data.assign(row_bytes * canvas.height, 0);
        auto mapped = map_read_buffer(*impl.ctx, target.readback, [&](std::span<const std::uint8_t> bytes) {
            for (std::uint32_t r = 0; r < canvas.height; ++r) {
                std::memcpy(frame.data.data() + r * row_bytes,
                            bytes.data() + std::size_t{r} * target.padded_bytes_per_row, row_bytes);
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

std::expected<Yuv420pImage, CompositorError> Compositor::composite_yuv420p(GpuContext&, const CompositeCanvas& canvas,
                                                                           std::span<const CompositeLayer> layers) {
    CompositorImpl& impl = *impl_;
    if (auto valid = check_input(impl, canvas, layers, true); !valid) {
        return std::unexpected(valid.error());
    }
    try {
        impl.ensure_target(canvas.width, canvas.height);
        GpuContextImpl& ctx = *impl.ctx;
        const std::uint32_t W = canvas.width;
        const std::uint32_t H = canvas.height;
        const std::size_t luma_count = std::size_t{W} * H;
        // Integer halves: an odd last column or row has no chroma sample of its own.
        const std::size_t chroma_count = std::size_t{W / 2} * (H / 2);
        impl.ensure_yuv_planes(W, H);
        YuvPlanes& planes = *impl.yuv_planes;

        // One command buffer, one submission and one wait per frame: the layers, the
        // conversion into the host-visible planes, and nothing to copy afterwards.
        impl.begin_commands("composite_yuv_encoder");
        impl.render_layers_into(canvas, layers);

        const std::uint32_t params[4] = {W, H, W, W / 2};
        vk::use_buffer(impl.cmd, impl.rgba_to_yuv_params, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT);
        vkCmdUpdateBuffer(impl.cmd, impl.rgba_to_yuv_params.buffer.get(), 0, sizeof(params), params);
        vk::use_buffer(impl.cmd, impl.rgba_to_yuv_params, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                       VK_ACCESS_2_UNIFORM_READ_BIT);

        VkDescriptorSet set = impl.descriptors.allocate(ctx, impl.rgba_to_yuv_bind.get(), "rgba_to_yuv_bind");
        VkDescriptorImageInfo canvas_info{VK_NULL_HANDLE, impl.target->texture.view.get(),
                                          VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
        VkDescriptorBufferInfo buffers[4] = {
            {planes.y.buffer.get(), 0, VK_WHOLE_SIZE},
            {planes.u.buffer.get(), 0, VK_WHOLE_SIZE},
            {planes.v.buffer.get(), 0, VK_WHOLE_SIZE},
            {impl.rgba_to_yuv_params.buffer.get(), 0, 16},
        };
        VkWriteDescriptorSet writes[5]{};
        for (std::uint32_t i = 0; i < 5; ++i) {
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
        vkUpdateDescriptorSets(ctx.device, 5, writes, 0, nullptr);

        vk::use_image(impl.cmd, impl.target->texture, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                      VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT);
        for (vk::Buffer* plane : {&planes.y, &planes.u, &planes.v}) {
            vk::use_buffer(impl.cmd, *plane, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                           VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
        }
        // One invocation per 8 x 2 block when the canvas is made of whole blocks, otherwise
        // one per output word: the luma words, then the chroma words (each writing its U and
        // V word). Spread over rows of workgroups so that no dimension exceeds the smallest
        // limit every device supports.
        const bool whole_blocks = W % 8 == 0 && H % 2 == 0;
        const std::uint64_t invocations = whole_blocks ? std::uint64_t{W / 8} * (H / 2)
                                                       : (luma_count + 3) / 4 + (chroma_count + 3) / 4;
        const std::uint64_t groups = (invocations + 63) / 64;
        const std::uint32_t groups_x = static_cast<std::uint32_t>(std::min<std::uint64_t>(groups, 32768));
        const std::uint32_t groups_y = static_cast<std::uint32_t>((groups + groups_x - 1) / groups_x);
        ctx.begin_pass_label(impl.cmd, "rgba_to_yuv_pass");
        vkCmdBindPipeline(impl.cmd, VK_PIPELINE_BIND_POINT_COMPUTE, impl.rgba_to_yuv_pipeline.get());
        vkCmdBindDescriptorSets(impl.cmd, VK_PIPELINE_BIND_POINT_COMPUTE, impl.rgba_to_yuv_layout.get(), 0, 1, &set, 0,
                                nullptr);
        vkCmdDispatch(impl.cmd, groups_x, groups_y, 1);
        ctx.end_pass_label(impl.cmd);
        for (vk::Buffer* plane : {&planes.y, &planes.u, &planes.v}) {
            vk::use_buffer(impl.cmd, *plane, VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT);
        }
        impl.submit_and_wait();

        Yuv420pImage image;
        image.width = W;
        image.height = H;
        for (auto [plane, count, out] : {std::tuple{&planes.y, luma_count, &image.y},
                                         std::tuple{&planes.u, chroma_count, &image.u},
                                         std::tuple{&planes.v, chroma_count, &image.v}}) {
            auto mapped = map_read_buffer(ctx, *plane, [&, count = count, out = out](std::span<const std::uint8_t> bytes) {
                out->assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
            });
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

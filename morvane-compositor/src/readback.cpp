// The two compositing calls: RGBA read-back and the GPU conversion to YUV 4:2:0.

#include "compositor_impl.hpp"
#include "morvane/compositor/compositor.hpp"
#include "morvane/support/log.hpp"
#include "readback.hpp"

#include <cstring>
#include <fmt/format.h>

namespace morvane::compositor {

namespace log = morvane::support::log;

namespace {

constexpr std::string_view log_target = "morvane_compositor::readback";

// GPU failures past validation (out of memory, lost device) leave no frame to hand back.
CompositorError gpu_failure(const vk::VulkanFailure& failure) {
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

std::expected<std::vector<std::uint8_t>, CompositorError> read_storage_u8(CompositorImpl& impl, vk::Buffer& storage,
                                                                          std::size_t count) {
    GpuContextImpl& ctx = *impl.ctx;
    vk::Buffer readback = vk::create_buffer(ctx, std::max<VkDeviceSize>(count * 4, 4), VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                            vk::HostAccess::Read, "storage_readback");
    impl.begin_commands("storage_copy");
    if (count > 0) {
        vk::use_buffer(impl.cmd, storage, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_READ_BIT);
        vk::use_buffer(impl.cmd, readback, VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT);
        VkBufferCopy region{0, 0, count * 4};
        vkCmdCopyBuffer(impl.cmd, storage.buffer.get(), readback.buffer.get(), 1, &region);
        vk::use_buffer(impl.cmd, readback, VK_PIPELINE_STAGE_2_HOST_BIT, VK_ACCESS_2_HOST_READ_BIT);
    }
    impl.submit_and_wait();
    std::vector<std::uint8_t> out(count, 0);
    auto mapped = map_read_buffer(ctx, readback, [&](std::span<const std::uint8_t> bytes) {
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = bytes[i * 4];  // low byte of a little-endian u32 holding 0-255
        }
    });
    if (!mapped) {
        return std::unexpected(mapped.error());
    }
    return out;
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
        return std::unexpected(gpu_failure(failure));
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
        const VkBufferUsageFlags storage_usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
        // Storage bindings cannot be empty; a 1-pixel-high canvas has no chroma, so keep 4 bytes.
        vk::Buffer y_out = vk::create_buffer(ctx, luma_count * 4, storage_usage, vk::HostAccess::None, "y_out");
        vk::Buffer u_out =
            vk::create_buffer(ctx, std::max<std::size_t>(chroma_count, 1) * 4, storage_usage, vk::HostAccess::None, "u_out");
        vk::Buffer v_out =
            vk::create_buffer(ctx, std::max<std::size_t>(chroma_count, 1) * 4, storage_usage, vk::HostAccess::None, "v_out");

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
            {y_out.buffer.get(), 0, VK_WHOLE_SIZE},
            {u_out.buffer.get(), 0, VK_WHOLE_SIZE},
            {v_out.buffer.get(), 0, VK_WHOLE_SIZE},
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
        for (vk::Buffer* plane : {&y_out, &u_out, &v_out}) {
            vk::use_buffer(impl.cmd, *plane, VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                           VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT);
        }
        ctx.begin_pass_label(impl.cmd, "rgba_to_yuv_pass");
        vkCmdBindPipeline(impl.cmd, VK_PIPELINE_BIND_POINT_COMPUTE, impl.rgba_to_yuv_pipeline.get());
        vkCmdBindDescriptorSets(impl.cmd, VK_PIPELINE_BIND_POINT_COMPUTE, impl.rgba_to_yuv_layout.get(), 0, 1, &set, 0,
                                nullptr);
        vkCmdDispatch(impl.cmd, (W + 7) / 8, (H + 7) / 8, 1);
        ctx.end_pass_label(impl.cmd);
        impl.submit_and_wait();

        Yuv420pImage image;
        image.width = W;
        image.height = H;
        for (auto [plane, count, out] : {std::tuple{&y_out, luma_count, &image.y},
                                         std::tuple{&u_out, chroma_count, &image.u},
                                         std::tuple{&v_out, chroma_count, &image.v}}) {
            auto bytes = read_storage_u8(impl, *plane, count);
            if (!bytes) {
                return std::unexpected(bytes.error());
            }
            *out = std::move(*bytes);
        }
        return image;
    } catch (const vk::VulkanFailure& failure) {
        return std::unexpected(gpu_failure(failure));
    }
}

}  // namespace morvane::compositor

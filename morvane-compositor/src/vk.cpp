/*
 * Creates GPU buffers and images, gives them memory, and records the barriers that order their
 * uses. Creation makes the handle, asks the device what memory it needs, allocates and binds it,
 * then maps a host-accessed buffer or builds the image's view. A new buffer or image goes straight
 * into its owning wrapper, so a later failure thrown by `check` releases it. After that, use_image
 * and use_buffer compare a new access with the AccessState kept in the resource, record a barrier
 * if one is needed and update that state, so they must be called in the order in which the GPU
 * will run the commands.
 */
#include "vk.hpp"

#include "context_impl.hpp"

#include <fmt/format.h>

namespace morvane::compositor::vk {

// Anything but VK_SUCCESS throws, including positive status codes such as VK_TIMEOUT. `what` is
// stored as a pointer, not copied, so it has to outlive the exception; string literals do.
void check(VkResult result, const char* what) {
    if (result != VK_SUCCESS) {
        throw VulkanFailure{result, what};
    }
}

std::string result_text(VkResult result) {
    switch (result) {
        case VK_ERROR_OUT_OF_HOST_MEMORY: return "out of host memory";
        case VK_ERROR_OUT_OF_DEVICE_MEMORY: return "out of device memory";
        case VK_ERROR_INITIALIZATION_FAILED: return "initialization failed";
        case VK_ERROR_DEVICE_LOST: return "device lost";
        case VK_ERROR_MEMORY_MAP_FAILED: return "memory map failed";
        case VK_ERROR_LAYER_NOT_PRESENT: return "layer not present";
        case VK_ERROR_EXTENSION_NOT_PRESENT: return "extension not present";
        case VK_ERROR_FEATURE_NOT_PRESENT: return "feature not present";
        case VK_ERROR_INCOMPATIBLE_DRIVER: return "incompatible driver";
        case VK_ERROR_TOO_MANY_OBJECTS: return "too many objects";
        // Codes without a text keep their number: VK_SUCCESS would read "VkResult 0", VK_TIMEOUT
        // "VkResult 2".
        default: return fmt::format("VkResult {}", static_cast<int>(result));
    }
}

namespace {

// Makes one dedicated allocation for one resource, which is why the callers bind at offset 0. The
// chosen type index is handed back because create_buffer has to look up the properties it really
// got.
Memory allocate(GpuContextImpl& ctx, const VkMemoryRequirements& requirements, VkMemoryPropertyFlags required,
                VkMemoryPropertyFlags preferred, std::uint32_t* type_index) {
    const std::uint32_t type = ctx.memory_type(requirements.memoryTypeBits, required, preferred);
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = requirements.size;
    info.memoryTypeIndex = type;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    check(vkAllocateMemory(ctx.device, &info, nullptr, &memory), "vkAllocateMemory");
    *type_index = type;
    return Memory(ctx.device, memory);
}

// Decides whether an access needs its results made available to later ones. A bit outside this
// mask counts as a read, and reads may follow one another without a barrier.
bool is_write(VkAccessFlags2 access) {
    constexpr VkAccessFlags2 writes = VK_ACCESS_2_SHADER_WRITE_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT |
                                      VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_2_TRANSFER_WRITE_BIT |
                                      VK_ACCESS_2_HOST_WRITE_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    return (access & writes) != 0;
}

}  // namespace

// `size` must be above zero, as Vulkan requires. `host` selects the memory properties and whether
// the buffer gets mapped.
Buffer create_buffer(GpuContextImpl& ctx, VkDeviceSize size, VkBufferUsageFlags usage, HostAccess host,
                     const char* label) {
    Buffer out;
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VkBuffer buffer = VK_NULL_HANDLE;
    check(vkCreateBuffer(ctx.device, &info, nullptr, &buffer), "vkCreateBuffer");
    out.buffer = BufferHandle(ctx.device, buffer);
    out.size = size;
    ctx.name(VK_OBJECT_TYPE_BUFFER, buffer, label);

    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(ctx.device, buffer, &requirements);
    VkMemoryPropertyFlags required = 0;
    VkMemoryPropertyFlags preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    // Host visibility is required, since memory without it cannot be mapped; coherence is a mere
    // preference, because flush_host_writes covers its absence.
    if (host == HostAccess::Write) {
        required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        preferred = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    } else if (host == HostAccess::Read) {
        required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        // Cached memory makes CPU reads fast; uncached reads can be very slow.
        preferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    }
    std::uint32_t type = 0;
    out.memory = allocate(ctx, requirements, required, preferred, &type);
    check(vkBindBufferMemory(ctx.device, buffer, out.memory.get(), 0), "vkBindBufferMemory");
    // Read from the type actually chosen, as a preferred property may not have been available. The
    // flush and invalidate helpers rely on this flag.
    out.coherent = (ctx.memory_properties.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
    if (host != HostAccess::None) {
        // A failed mapping is reported when the buffer's contents are needed.
        if (vkMapMemory(ctx.device, out.memory.get(), 0, VK_WHOLE_SIZE, 0, &out.mapped) != VK_SUCCESS) {
            out.mapped = nullptr;
        }
    }
    return out;
}

Image create_image(GpuContextImpl& ctx, VkFormat format, std::uint32_t width, std::uint32_t height,
                   VkImageUsageFlags usage, const char* label, std::uint32_t layers) {
    Image out;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {width, height, 1};
    info.mipLevels = 1;
    info.arrayLayers = layers;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkImage image = VK_NULL_HANDLE;
    check(vkCreateImage(ctx.device, &info, nullptr, &image), "vkCreateImage");
    out.image = ImageHandle(ctx.device, image);
    ctx.name(VK_OBJECT_TYPE_IMAGE, image, label);

    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(ctx.device, image, &requirements);
    std::uint32_t type = 0;
    out.memory = allocate(ctx, requirements, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, &type);
    // Memory has to be bound before create_view runs below, because Vulkan does not allow a view
    // of an image without memory.
    check(vkBindImageMemory(ctx.device, image, out.memory.get(), 0), "vkBindImageMemory");

    // create_view takes the format from `out`, so this has to be set before the call.
    out.format = format;
    out.width = width;
    out.height = height;
    out.layers = layers;
    out.view = create_view(ctx, out, 0, layers, label);
    return out;
}

ImageView create_view(GpuContextImpl& ctx, const Image& image, std::uint32_t first_layer, std::uint32_t layer_count,
                      const char* label) {
    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = image.image.get();
    // The type follows the layers viewed, not those the image has: one layer of a four-layer image
    // gives a plain 2D view, two or more give an array view.
    info.viewType = layer_count > 1 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
    info.format = image.format;
    info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, first_layer, layer_count};
    VkImageView view = VK_NULL_HANDLE;
    check(vkCreateImageView(ctx.device, &info, nullptr, &view), "vkCreateImageView");
    ctx.name(VK_OBJECT_TYPE_IMAGE_VIEW, view, label);
    return ImageView(ctx.device, view);
}

void flush_host_writes(GpuContextImpl& ctx, const Buffer& buffer) {
    if (!buffer.coherent) {
        VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
        range.memory = buffer.memory.get();
        // With the offset left at 0, the whole-size range avoids having to round to the device's
        // nonCoherentAtomSize.
        range.size = VK_WHOLE_SIZE;
        check(vkFlushMappedMemoryRanges(ctx.device, 1, &range), "vkFlushMappedMemoryRanges");
    }
}

// Call it after the GPU's work has finished and before the host reads; otherwise the CPU may see
// stale cache contents.
void invalidate_for_host(GpuContextImpl& ctx, const Buffer& buffer) {
    if (!buffer.coherent) {
        VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
        range.memory = buffer.memory.get();
        range.size = VK_WHOLE_SIZE;
        check(vkInvalidateMappedMemoryRanges(ctx.device, 1, &range), "vkInvalidateMappedMemoryRanges");
    }
}

void use_image(VkCommandBuffer cmd, Image& image, VkImageLayout layout, VkPipelineStageFlags2 stage,
               VkAccessFlags2 access, bool discard_contents) {
    AccessState& s = image.state;
    // A layout change or a discard needs a barrier even between two reads. Otherwise the stages
    // add up: sampled in the fragment stage and then in compute, the image holds both, and a later
    // write waits for both.
    if (s.layout == layout && !is_write(s.access) && !is_write(access) && !discard_contents) {
        s.stage |= stage;
        s.access |= access;
        return;
    }
    VkImageMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    // An untouched image has nothing to wait for, but still needs the barrier to leave the
    // undefined layout.
    barrier.srcStageMask = s.stage == VK_PIPELINE_STAGE_2_NONE ? VK_PIPELINE_STAGE_2_TOP_OF_PIPE_BIT : s.stage;
    // After reads there is no data to make available, so waiting for their stages is enough.
    barrier.srcAccessMask = is_write(s.access) ? s.access : VK_ACCESS_2_NONE;
    barrier.dstStageMask = stage;
    barrier.dstAccessMask = access;
    // An old layout of UNDEFINED lets the driver drop the pixels, so pass discard_contents only
    // when nothing old is read afterwards.
    barrier.oldLayout = discard_contents ? VK_IMAGE_LAYOUT_UNDEFINED : s.layout;
    barrier.newLayout = layout;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image.image.get();
    // One state describes the whole image, so the transition covers all its layers together.
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, image.layers};
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.imageMemoryBarrierCount = 1;
    dependency.pImageMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(cmd, &dependency);
    s = AccessState{stage, access, layout};
}

void use_buffer(VkCommandBuffer cmd, Buffer& buffer, VkPipelineStageFlags2 stage, VkAccessFlags2 access) {
    AccessState& s = buffer.state;
    if (!is_write(s.access) && !is_write(access)) {
        s.stage |= stage;
        s.access |= access;
        return;
    }
    // A buffer has no layout to change, so its first use, even a write, needs no barrier.
    if (s.stage != VK_PIPELINE_STAGE_2_NONE) {
        VkBufferMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER_2};
        barrier.srcStageMask = s.stage;
        barrier.srcAccessMask = is_write(s.access) ? s.access : VK_ACCESS_2_NONE;
        barrier.dstStageMask = stage;
        barrier.dstAccessMask = access;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.buffer = buffer.buffer.get();
        barrier.offset = 0;
        barrier.size = VK_WHOLE_SIZE;
        VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
        dependency.bufferMemoryBarrierCount = 1;
        dependency.pBufferMemoryBarriers = &barrier;
        vkCmdPipelineBarrier2(cmd, &dependency);
    }
    s = AccessState{stage, access, VK_IMAGE_LAYOUT_UNDEFINED};
}

}  // namespace morvane::compositor::vk

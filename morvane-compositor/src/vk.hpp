#pragma once
// Small owning wrappers and helpers over the Vulkan C API, shared by the compositor's
// sources. Kept to the C header: the C++ bindings cost seconds per translation unit.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <string>
#include <utility>

namespace morvane::compositor {
struct GpuContextImpl;
}

namespace morvane::compositor::vk {

// Owns one device-level handle and destroys it with its device.
template <class T, void (*Destroy)(VkDevice, T, const VkAllocationCallbacks*)>
class Owned {
public:
    Owned() = default;
    Owned(VkDevice device, T handle) : device_(device), handle_(handle) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : device_(other.device_), handle_(std::exchange(other.handle_, VK_NULL_HANDLE)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            reset();
            device_ = other.device_;
            handle_ = std::exchange(other.handle_, VK_NULL_HANDLE);
        }
        return *this;
    }
    ~Owned() { reset(); }

    void reset() {
        if (handle_ != VK_NULL_HANDLE) {
            Destroy(device_, handle_, nullptr);
            handle_ = VK_NULL_HANDLE;
        }
    }
    T get() const { return handle_; }
    explicit operator bool() const { return handle_ != VK_NULL_HANDLE; }

private:
    VkDevice device_ = VK_NULL_HANDLE;
    T handle_ = VK_NULL_HANDLE;
};

using ShaderModule = Owned<VkShaderModule, vkDestroyShaderModule>;
using Pipeline = Owned<VkPipeline, vkDestroyPipeline>;
using PipelineLayout = Owned<VkPipelineLayout, vkDestroyPipelineLayout>;
using DescriptorSetLayout = Owned<VkDescriptorSetLayout, vkDestroyDescriptorSetLayout>;
using DescriptorPool = Owned<VkDescriptorPool, vkDestroyDescriptorPool>;
using Sampler = Owned<VkSampler, vkDestroySampler>;
using RenderPass = Owned<VkRenderPass, vkDestroyRenderPass>;
using Framebuffer = Owned<VkFramebuffer, vkDestroyFramebuffer>;
using ImageView = Owned<VkImageView, vkDestroyImageView>;
using ImageHandle = Owned<VkImage, vkDestroyImage>;
using BufferHandle = Owned<VkBuffer, vkDestroyBuffer>;
using Memory = Owned<VkDeviceMemory, vkFreeMemory>;
using CommandPool = Owned<VkCommandPool, vkDestroyCommandPool>;
using Fence = Owned<VkFence, vkDestroyFence>;

// Failure of a Vulkan call the compositor cannot recover from (out of memory, device lost).
// Caught at the compositor's boundary.
struct VulkanFailure {
    VkResult result;
    const char* what;
};

// Throws VulkanFailure unless the call succeeded.
void check(VkResult result, const char* what);

std::string result_text(VkResult result);

// The last access of a resource, for the barrier before its next use.
struct AccessState {
    VkPipelineStageFlags2 stage = VK_PIPELINE_STAGE_2_NONE;
    VkAccessFlags2 access = VK_ACCESS_2_NONE;
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;  // images only
};

struct Buffer {
    BufferHandle buffer;
    Memory memory;
    VkDeviceSize size = 0;
    void* mapped = nullptr;  // host-visible buffers stay mapped
    bool coherent = true;
    AccessState state;
};

struct Image {
    ImageHandle image;
    Memory memory;
    ImageView view;
    Framebuffer framebuffer;  // render targets only
    VkFormat format = VK_FORMAT_UNDEFINED;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t layers = 1;  // more than one: `view` sees them all as an array
    AccessState state;
};

enum class HostAccess { None, Write, Read };

Buffer create_buffer(GpuContextImpl& ctx, VkDeviceSize size, VkBufferUsageFlags usage, HostAccess host,
                     const char* label);

Image create_image(GpuContextImpl& ctx, VkFormat format, std::uint32_t width, std::uint32_t height,
                   VkImageUsageFlags usage, const char* label, std::uint32_t layers = 1);

// A view of `layer_count` of the image's layers from `first_layer` (an array view when more than one).
ImageView create_view(GpuContextImpl& ctx, const Image& image, std::uint32_t first_layer, std::uint32_t layer_count,
                      const char* label);

// Makes the host's writes visible (non-coherent memory) before the GPU reads them.
void flush_host_writes(GpuContextImpl& ctx, const Buffer& buffer);
// Makes the GPU's writes visible to the host after a completed submission.
void invalidate_for_host(GpuContextImpl& ctx, const Buffer& buffer);

// Records the barrier an image needs before being used at (stage, access) in `layout`.
// Consecutive reads in one layout need no barrier; their stages accumulate instead.
void use_image(VkCommandBuffer cmd, Image& image, VkImageLayout layout, VkPipelineStageFlags2 stage,
               VkAccessFlags2 access, bool discard_contents = false);
void use_buffer(VkCommandBuffer cmd, Buffer& buffer, VkPipelineStageFlags2 stage, VkAccessFlags2 access);

}  // namespace morvane::compositor::vk

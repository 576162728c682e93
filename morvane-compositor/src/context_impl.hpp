#pragma once
// What a GPU context holds; visible to the compositor's sources and its tests.

#include "vk.hpp"

#include <atomic>
#include <cstdint>

namespace morvane::compositor {

struct GpuContextImpl {
    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    VkPhysicalDevice physical_device = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    std::uint32_t queue_family = 0;
    VkPhysicalDeviceProperties properties{};
    VkPhysicalDeviceMemoryProperties memory_properties{};

    PFN_vkSetDebugUtilsObjectNameEXT set_object_name = nullptr;
    PFN_vkCmdBeginDebugUtilsLabelEXT begin_label = nullptr;
    PFN_vkCmdEndDebugUtilsLabelEXT end_label = nullptr;
    PFN_vkDestroyDebugUtilsMessengerEXT destroy_messenger = nullptr;

    // Warnings and errors reported by a validation layer, when one is active. They are
    // logged as they come; the count lets tests fail on any of them.
    std::atomic<std::uint64_t> validation_messages{0};

    GpuContextImpl() = default;
    GpuContextImpl(const GpuContextImpl&) = delete;
    GpuContextImpl& operator=(const GpuContextImpl&) = delete;
    ~GpuContextImpl();

    // Attaches a fixed debug label to a GPU object (shown by validation messages and tools).
    void name(VkObjectType type, std::uint64_t handle, const char* label) const;
    template <class T>
    void name(VkObjectType type, T handle, const char* label) const {
        name(type, reinterpret_cast<std::uint64_t>(handle), label);
    }
    void begin_pass_label(VkCommandBuffer cmd, const char* label) const;
    void end_pass_label(VkCommandBuffer cmd) const;

    // Index of a memory type allowed by `type_bits` with all of `required`, preferring one
    // that also has `preferred`.
    std::uint32_t memory_type(std::uint32_t type_bits, VkMemoryPropertyFlags required,
                              VkMemoryPropertyFlags preferred) const;
};

}  // namespace morvane::compositor

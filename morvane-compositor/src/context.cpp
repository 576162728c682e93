/*
 * Sets up Vulkan without a window and holds the pieces that the rest of the compositor works
 * through. Setup runs in a fixed order: instance, debug messenger and debug functions, choice of
 * physical device, then one logical device with one queue for both graphics and compute. Each
 * handle is stored in a heap-allocated GpuContextImpl as soon as it exists, so a return at any
 * step lets its destructor release what was made so far. Debug names, pass labels and message
 * reporting depend on an optional instance extension and turn into no-ops without it.
 */
#include "morvane/compositor/context.hpp"

#include "context_impl.hpp"
#include "morvane/support/log.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace morvane::compositor {

namespace log = morvane::support::log;

namespace {

constexpr std::string_view log_target = "morvane_compositor::context";

// Called by Vulkan in the middle of another Vulkan call, on whichever thread made that call.
// `user` is the GpuContextImpl set as pUserData during setup. Validation and performance messages
// are counted in it and logged as errors or warnings; messages with neither type bit are only
// logged at debug level and leave the count alone.
VKAPI_ATTR VkBool32 VKAPI_CALL on_debug_message(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                VkDebugUtilsMessageTypeFlagsEXT types,
                                                const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
    auto* ctx = static_cast<GpuContextImpl*>(user);
    const char* text = data != nullptr && data->pMessage != nullptr ? data->pMessage : "";
    const bool from_validation =
        (types & (VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT)) !=
        0;
    if (from_validation && ctx != nullptr) {
        // Atomic because several threads may report at once. Relaxed order is enough to lose no
        // increment, as the count guards no other data.
        ctx->validation_messages.fetch_add(1, std::memory_order_relaxed);
    }
    if (!from_validation) {
        // The loader's own notes (layers added from the environment, drivers not found).
        log::debug(log_target, "Vulkan loader message", {log::field("text", text)});
    } else if ((severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) != 0) {
        log::error(log_target, "GPU validation message", {log::field("text", text)});
    } else {
        log::warn(log_target, "GPU validation message", {log::field("text", text)});
    }
    // VK_FALSE lets the Vulkan call that caused the message carry on; VK_TRUE would make it abort.
    return VK_FALSE;
}

bool has_extension(const std::vector<VkExtensionProperties>& list, const char* name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const VkExtensionProperties& p) { return std::strcmp(p.extensionName, name) == 0; });
}

// Higher is better: the high-performance preference puts discrete GPUs first and a CPU
// device (lavapipe) last, but a CPU device is still usable.
int preference(VkPhysicalDeviceType type) {
    switch (type) {
        case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return 4;
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return 3;
        case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
        case VK_PHYSICAL_DEVICE_TYPE_CPU: return 1;
        // Devices of other types score 0, which still beats the -1 of an empty Candidate, so such
        // a device is taken when it is the only one that qualifies.
        default: return 0;
    }
}

// The best device so far and the queue family to use on it. A null device means that nothing
// qualified, which is what the caller tests.
struct Candidate {
    VkPhysicalDevice device = VK_NULL_HANDLE;
    std::uint32_t queue_family = 0;
    int score = -1;
};

// Returns the highest-scoring device that offers Vulkan 1.3, synchronization2 and a queue family
// with both graphics and compute; a device lacking one of these is skipped whatever its type.
Candidate pick_device(VkInstance instance) {
    std::uint32_t count = 0;
    if (vkEnumeratePhysicalDevices(instance, &count, nullptr) != VK_SUCCESS || count == 0) {
        return {};
    }
    std::vector<VkPhysicalDevice> devices(count);
    // Errors are negative result codes. VK_INCOMPLETE is positive and passes: the handles written
    // so far are valid, and the resize below drops the unused tail.
    if (vkEnumeratePhysicalDevices(instance, &count, devices.data()) < 0) {
        return {};
    }
    devices.resize(count);
    Candidate best;
    for (VkPhysicalDevice device : devices) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(device, &properties);
        // Tested before the feature query, because the Vulkan 1.3 feature structure chained there
        // may only be used with a device of that version.
        if (properties.apiVersion < VK_API_VERSION_1_3) {
            continue;
        }
        VkPhysicalDeviceVulkan13Features features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
        VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
        features.pNext = &features13;
        vkGetPhysicalDeviceFeatures2(device, &features);
        // Device creation later turns this feature on and would fail on a device without it.
        if (features13.synchronization2 != VK_TRUE) {
            continue;
        }
        std::uint32_t family_count = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(device, &family_count, nullptr);
        std::vector<VkQueueFamilyProperties> families(family_count);
        vkGetPhysicalDeviceQueueFamilyProperties(device, &family_count, families.data());
        for (std::uint32_t i = 0; i < family_count; ++i) {
            const VkQueueFlags needed = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
            // Both bits must be in one family, as a single queue runs draws and compute work
            // alike. The first such family is taken and the search on this device ends.
            if ((families[i].queueFlags & needed) == needed) {
                const int score = preference(properties.deviceType);
                // Strictly greater, so among equals the first enumerated stays. With an integrated
                // GPU (3), a discrete one (4) and a second discrete one (4), the middle one wins.
                if (score > best.score) {
                    best = Candidate{device, i, score};
                }
                break;
            }
        }
    }
    return best;
}

}  // namespace

// Tears down in reverse order of creation: the device needs the instance, and so does the
// messenger, which stays until the device is gone so that messages from its destruction are still
// reported. The null checks matter for a context abandoned halfway through setup. Objects made
// from the device must be destroyed before this runs.
GpuContextImpl::~GpuContextImpl() {
    if (device != VK_NULL_HANDLE) {
        // A device may not be destroyed while its queue still has work running.
        vkDeviceWaitIdle(device);
        vkDestroyDevice(device, nullptr);
    }
    if (messenger != VK_NULL_HANDLE && destroy_messenger != nullptr) {
        destroy_messenger(instance, messenger, nullptr);
    }
    if (instance != VK_NULL_HANDLE) {
        vkDestroyInstance(instance, nullptr);
    }
}

// Attaches a label that validation messages and capture tools show for the object. `type` must
// match the kind of handle passed, since the handle itself arrives as a plain integer.
void GpuContextImpl::name(VkObjectType type, std::uint64_t handle, const char* label) const {
    if (set_object_name == nullptr || handle == 0) {
        return;
    }
    VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
    info.objectType = type;
    info.objectHandle = handle;
    info.pObjectName = label;
    set_object_name(device, &info);
}

// Opens a named region in the command buffer, to be closed by end_pass_label on the same nesting
// level.
void GpuContextImpl::begin_pass_label(VkCommandBuffer cmd, const char* label) const {
    if (begin_label != nullptr) {
        VkDebugUtilsLabelEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_LABEL_EXT};
        info.pLabelName = label;
        begin_label(cmd, &info);
    }
}

void GpuContextImpl::end_pass_label(VkCommandBuffer cmd) const {
    if (end_label != nullptr) {
        end_label(cmd);
    }
}

// Picks the index of a memory type allowed by `type_bits`, where bit i stands for type i. The
// first round wants required and preferred flags together, the second settles for the required
// ones. With type_bits 0b110, type 1 having only the required flags and type 2 having both, the
// result is 2; if neither had the preferred flags it would be 1. Throws when even the second round
// finds nothing.
std::uint32_t GpuContextImpl::memory_type(std::uint32_t type_bits, VkMemoryPropertyFlags required,
                                          VkMemoryPropertyFlags preferred) const {
    for (const VkMemoryPropertyFlags wanted : {required | preferred, required}) {
        for (std::uint32_t i = 0; i < memory_properties.memoryTypeCount; ++i) {
            if ((type_bits & (1u << i)) != 0 && (memory_properties.memoryTypes[i].propertyFlags & wanted) == wanted) {
                return i;
            }
        }
    }
    throw vk::VulkanFailure{VK_ERROR_OUT_OF_DEVICE_MEMORY, "no suitable memory type"};
}

// The special members are defined here, where GpuContextImpl is a complete type, as unique_ptr
// needs that to delete it.
GpuContext::GpuContext(std::unique_ptr<GpuContextImpl> impl) : impl_(std::move(impl)) {}
GpuContext::GpuContext(GpuContext&&) noexcept = default;
GpuContext& GpuContext::operator=(GpuContext&&) noexcept = default;
GpuContext::~GpuContext() = default;

// Reports no_adapter when there is no instance or no suitable device, and request_device when the
// chosen device cannot be opened.
std::expected<GpuContext, CompositorError> GpuContext::new_headless_blocking() {
    auto impl = std::make_unique<GpuContextImpl>();

    std::uint32_t extension_count = 0;
    std::vector<VkExtensionProperties> extensions;
    // A failed query is not fatal: the list stays empty and setup goes on without the optional
    // extensions.
    if (vkEnumerateInstanceExtensionProperties(nullptr, &extension_count, nullptr) == VK_SUCCESS) {
        extensions.resize(extension_count);
        if (vkEnumerateInstanceExtensionProperties(nullptr, &extension_count, extensions.data()) < 0) {
            extensions.clear();
        }
        // The second call may return fewer entries than the first announced. The minimum trims
        // those, and keeps the list empty after the clear above.
        extensions.resize(std::min<std::size_t>(extensions.size(), extension_count));
    }
    std::vector<const char*> enabled;
    const bool debug_utils = has_extension(extensions, VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    if (debug_utils) {
        enabled.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    }
    // Lets layered implementations (MoltenVK) be enumerated as well: every backend enabled.
    VkInstanceCreateFlags flags = 0;
    if (has_extension(extensions, VK_KHR_PORTABILITY_ENUMERATION_EXTENSION_NAME)) {
        enabled.push_back(VK_KHR_PORTABILITY_ENUMERATION_EXTENSION_NAME);
        // This flag is only valid together with the extension enabled just above.
        flags |= VK_INSTANCE_CREATE_ENUMERATE_PORTABILITY_BIT_KHR;
    }

    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "morvane";
    app.pEngineName = "morvane-compositor";
    app.apiVersion = VK_API_VERSION_1_3;

    VkDebugUtilsMessengerCreateInfoEXT messenger_info{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messenger_info.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messenger_info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                                 VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                                 VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    messenger_info.pfnUserCallback = on_debug_message;
    // The raw pointer stays valid when the context is moved, because moving the unique_ptr leaves
    // the object at its heap address.
    messenger_info.pUserData = impl.get();

    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.flags = flags;
    info.pApplicationInfo = &app;
    info.enabledExtensionCount = static_cast<std::uint32_t>(enabled.size());
    info.ppEnabledExtensionNames = enabled.data();
    // Chained here, the settings also cover vkCreateInstance and vkDestroyInstance, during which
    // the messenger created below does not exist. The structure belongs to the extension, so it is
    // left out when that is not enabled.
    info.pNext = debug_utils ? &messenger_info : nullptr;
    if (VkResult r = vkCreateInstance(&info, nullptr, &impl->instance); r != VK_SUCCESS) {
        // Reset so that the destructor does not try to destroy an instance that was never created.
        impl->instance = VK_NULL_HANDLE;
        log::debug(log_target, "no Vulkan instance", {log::field("result", vk::result_text(r))});
        return std::unexpected(CompositorError::no_adapter());
    }
    // Extension functions have to be looked up through the instance. Any that come back null are
    // skipped by the helpers that use them.
    if (debug_utils) {
        auto create_messenger = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(impl->instance, "vkCreateDebugUtilsMessengerEXT"));
        impl->destroy_messenger = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(impl->instance, "vkDestroyDebugUtilsMessengerEXT"));
        // Failing to create the messenger costs only the messages, so setup continues without it.
        if (create_messenger != nullptr &&
            create_messenger(impl->instance, &messenger_info, nullptr, &impl->messenger) != VK_SUCCESS) {
            impl->messenger = VK_NULL_HANDLE;
        }
        impl->set_object_name = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
            vkGetInstanceProcAddr(impl->instance, "vkSetDebugUtilsObjectNameEXT"));
        impl->begin_label = reinterpret_cast<PFN_vkCmdBeginDebugUtilsLabelEXT>(
            vkGetInstanceProcAddr(impl->instance, "vkCmdBeginDebugUtilsLabelEXT"));
        impl->end_label = reinterpret_cast<PFN_vkCmdEndDebugUtilsLabelEXT>(
            vkGetInstanceProcAddr(impl->instance, "vkCmdEndDebugUtilsLabelEXT"));
    }

    const Candidate candidate = pick_device(impl->instance);
    if (candidate.device == VK_NULL_HANDLE) {
        return std::unexpected(CompositorError::no_adapter());
    }
    impl->physical_device = candidate.device;
    impl->queue_family = candidate.queue_family;
    vkGetPhysicalDeviceProperties(candidate.device, &impl->properties);
    vkGetPhysicalDeviceMemoryProperties(candidate.device, &impl->memory_properties);

    // Vulkan reads the priority through a pointer, so it must live until vkCreateDevice returns.
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue_info{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue_info.queueFamilyIndex = candidate.queue_family;
    queue_info.queueCount = 1;
    queue_info.pQueuePriorities = &priority;
    // Barriers are recorded with the synchronization2 commands; nothing else optional is used.
    VkPhysicalDeviceVulkan13Features features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    features13.synchronization2 = VK_TRUE;
    VkDeviceCreateInfo device_info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    device_info.pNext = &features13;
    device_info.queueCreateInfoCount = 1;
    device_info.pQueueCreateInfos = &queue_info;
    if (VkResult r = vkCreateDevice(candidate.device, &device_info, nullptr, &impl->device); r != VK_SUCCESS) {
        impl->device = VK_NULL_HANDLE;
        return std::unexpected(CompositorError::request_device(vk::result_text(r)));
    }
    // Index 0 is the one queue requested above. It belongs to the device and needs no destruction
    // of its own.
    vkGetDeviceQueue(impl->device, candidate.queue_family, 0, &impl->queue);
    impl->name(VK_OBJECT_TYPE_DEVICE, impl->device, "morvane-compositor");
    log::debug(log_target, "GPU device ready",
               {log::field("device", impl->properties.deviceName),
                log::field("max_texture_side", impl->properties.limits.maxImageDimension2D)});
    return GpuContext(std::move(impl));
}

}  // namespace morvane::compositor

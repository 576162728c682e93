// Compositor set-up: layouts, pipelines, registries, sampler, upload pool and targets.

#include "morvane/compositor/compositor.hpp"

#include "compositor_impl.hpp"
#include "morvane/compositor/registry.hpp"
#include "morvane/support/log.hpp"
#include "programs.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cstring>

namespace morvane::compositor {

namespace log = morvane::support::log;

namespace {

using programs::Stage;

// Looks up the SPIR-V of one stage of a named program and wraps it in a module that the caller
// owns. An empty lookup throws VulkanFailure, as a failed Vulkan call does through vk::check, so
// Compositor::create reports both in the same way. Vulkan needs a module only while a pipeline is
// being created, so callers keep these as locals and let them go afterwards.
vk::ShaderModule make_module(GpuContextImpl& ctx, std::string_view program, Stage stage, const char* label) {
    const auto code = programs::spirv(program, stage);
    if (code.empty()) {
        throw vk::VulkanFailure{VK_ERROR_INITIALIZATION_FAILED, "missing shader program"};
    }
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // Vulkan wants the size in bytes although pCode points to 32-bit words, hence size_bytes() and
    // not size().
    info.codeSize = code.size_bytes();
    info.pCode = code.data();
    VkShaderModule module = VK_NULL_HANDLE;
    vk::check(vkCreateShaderModule(ctx.device, &info, nullptr, &module), "vkCreateShaderModule");
    ctx.name(VK_OBJECT_TYPE_SHADER_MODULE, module, label);
    return vk::ShaderModule(ctx.device, module);
}

// One descriptor of a set layout. It has no binding number, because make_bind_layout takes that
// from its position in the list.
struct Binding {
    VkDescriptorType type;
    VkShaderStageFlags stages;
};

// Numbers the bindings 0, 1, 2 and so on in list order, one descriptor each. The order of a list
// is therefore part of the contract with the shader programs: in blit_bind the image is binding 0,
// the sampler 1 and the uniform buffer 2, and swapping two entries would renumber them without any
// error here.
vk::DescriptorSetLayout make_bind_layout(GpuContextImpl& ctx, std::initializer_list<Binding> bindings,
                                         const char* label) {
    std::vector<VkDescriptorSetLayoutBinding> list;
    std::uint32_t index = 0;
    for (const Binding& b : bindings) {
        list.push_back(VkDescriptorSetLayoutBinding{index++, b.type, 1, b.stages, nullptr});
    }
    VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = static_cast<std::uint32_t>(list.size());
    info.pBindings = list.data();
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    vk::check(vkCreateDescriptorSetLayout(ctx.device, &info, nullptr, &layout), "vkCreateDescriptorSetLayout");
    ctx.name(VK_OBJECT_TYPE_DESCRIPTOR_SET_LAYOUT, layout, label);
    return vk::DescriptorSetLayout(ctx.device, layout);
}

// The layout has the one descriptor set, at set 0, and no push constants, so a program gets all
// its parameters through the bindings of `bind`.
vk::PipelineLayout make_pipeline_layout(GpuContextImpl& ctx, const vk::DescriptorSetLayout& bind, const char* label) {
    VkDescriptorSetLayout set_layout = bind.get();
    VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = 1;
    info.pSetLayouts = &set_layout;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    vk::check(vkCreatePipelineLayout(ctx.device, &info, nullptr, &layout), "vkCreatePipelineLayout");
    ctx.name(VK_OBJECT_TYPE_PIPELINE_LAYOUT, layout, label);
    return vk::PipelineLayout(ctx.device, layout);
}

// Builds a single-subpass render pass with `attachment_count` identical colour attachments in
// canvas_format. Passes that differ only in `load` are compatible under Vulkan's rules, so a
// pipeline or framebuffer made with one also works with the others; a different attachment count
// breaks that.
vk::RenderPass make_render_pass(GpuContextImpl& ctx, VkAttachmentLoadOp load, const char* label,
                                std::uint32_t attachment_count = 1) {
    // The attachment stays in the colour-attachment layout for the whole pass; the barriers
    // recorded before and after each pass do every layout change and memory dependency.
    VkAttachmentDescription attachment{};
    attachment.format = canvas_format;
    attachment.samples = VK_SAMPLE_COUNT_1_BIT;
    attachment.loadOp = load;
    attachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachment.initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    attachment.finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    const std::vector<VkAttachmentDescription> attachments(attachment_count, attachment);
    std::vector<VkAttachmentReference> color;
    for (std::uint32_t i = 0; i < attachment_count; ++i) {
        // Reference i names attachment i, so fragment output location i writes to the i-th view of
        // the framebuffer.
        color.push_back({i, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
    }
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = attachment_count;
    subpass.pColorAttachments = color.data();
    VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    info.attachmentCount = attachment_count;
    info.pAttachments = attachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    VkRenderPass pass = VK_NULL_HANDLE;
    vk::check(vkCreateRenderPass(ctx.device, &info, nullptr, &pass), "vkCreateRenderPass");
    ctx.name(VK_OBJECT_TYPE_RENDER_PASS, pass, label);
    return vk::RenderPass(ctx.device, pass);
}

// How a fragment combines with the target. StraightOver takes colour not yet multiplied by alpha,
// PremultipliedOver takes colour that already is, and None replaces the target, alpha included.
// Picking the wrong one of the first two multiplies by alpha twice or not at all, which shows as
// dark or bright edges.
enum class Blend { StraightOver, PremultipliedOver, None };

// Builds a triangle-list pipeline whose fixed state is the same for each caller; the programs,
// layout, pass, blend and attachment count are what vary. `attachment_count` must equal the colour
// attachment count of `pass`. The pipeline can also be used in any pass compatible with `pass`,
// which is why those built here against clear_pass can draw in load_pass and overwrite_pass too.
vk::Pipeline make_render_pipeline(GpuContextImpl& ctx, VkRenderPass pass, VkPipelineLayout layout,
                                  VkShaderModule vertex, VkShaderModule fragment, Blend blend, const char* label,
                                  std::uint32_t attachment_count = 1) {
    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vertex;
    stages[0].pName = "main";
    stages[1] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fragment;
    stages[1].pName = "main";

    // Left empty on purpose: no vertex buffers are bound, so the vertex program has to derive its
    // positions from the vertex index and its bound resources.
    VkPipelineVertexInputStateCreateInfo vertex_input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // Only the counts are fixed here. The rectangles are dynamic state, so the pointers stay null.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    // With culling off, the winding order of the triangles does not matter, so a mirrored
    // placement still draws.
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;

    VkPipelineColorBlendAttachmentState attachment{};
    // A zeroed mask would write no channel at all, so it is set even when blending is off.
    attachment.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    if (blend != Blend::None) {
        attachment.blendEnable = VK_TRUE;
        // Straight colour is weighted by its own alpha here, while alpha itself always has factor
        // one. A source of colour 1.0 and alpha 0.5 over a transparent target gives colour 1.0 *
        // 0.5 = 0.5 and alpha 0.5 + 0 * 0.5 = 0.5, so what lands in the target is premultiplied. A
        // premultiplied source already holds 0.5 and uses factor one to reach the same result.
        attachment.srcColorBlendFactor = blend == Blend::StraightOver ? VK_BLEND_FACTOR_SRC_ALPHA : VK_BLEND_FACTOR_ONE;
        attachment.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        attachment.colorBlendOp = VK_BLEND_OP_ADD;
        attachment.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
        attachment.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        attachment.alphaBlendOp = VK_BLEND_OP_ADD;
    }
    // Each attachment gets the same blend state; Vulkan requires that unless the independentBlend
    // feature is enabled.
    const std::vector<VkPipelineColorBlendAttachmentState> attachments(attachment_count, attachment);
    VkPipelineColorBlendStateCreateInfo color_blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    color_blend.attachmentCount = attachment_count;
    color_blend.pAttachments = attachments.data();
    // Viewport and scissor must be set in the command buffer before drawing. In return the
    // pipelines do not depend on the canvas size and outlive each change of target.
    const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamic_states;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &vertex_input;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pColorBlendState = &color_blend;
    info.pDynamicState = &dynamic;
    info.layout = layout;
    info.renderPass = pass;
    info.subpass = 0;
    VkPipeline pipeline = VK_NULL_HANDLE;
    vk::check(vkCreateGraphicsPipelines(ctx.device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline),
              "vkCreateGraphicsPipelines");
    ctx.name(VK_OBJECT_TYPE_PIPELINE, pipeline, label);
    return vk::Pipeline(ctx.device, pipeline);
}

// Turns effect_table() into pipelines. Each distinct program is compiled once, in two variants
// held at the same index: `pipelines` overwrites its target, `onto_canvas` blends premultiplied
// output over it. An effect is then a list of such indices in the order its passes run, and
// effects that share a program share the index.
EffectRegistry build_effect_registry(GpuContextImpl& ctx, VkRenderPass pass, VkPipelineLayout layout,
                                     VkShaderModule header_vertex) {
    EffectRegistry registry;
    // The keys are views into the effect table's strings; the map is only used while the registry
    // is being built.
    std::map<std::string_view, std::size_t> compiled;  // program -> pipeline index
    for (const EffectTableRow& row : effect_table()) {
        std::vector<std::size_t> pass_list;
        for (std::string_view program : row.pass_programs) {
            auto found = compiled.find(program);
            if (found == compiled.end()) {
                vk::ShaderModule fragment = make_module(ctx, program, Stage::Fragment, "effect_pass");
                // The two vectors must grow together, because a single index is stored for both.
                registry.pipelines.push_back(make_render_pipeline(ctx, pass, layout, header_vertex, fragment.get(),
                                                                  Blend::None, "effect_pipeline"));
                registry.onto_canvas.push_back(make_render_pipeline(ctx, pass, layout, header_vertex, fragment.get(),
                                                                    Blend::PremultipliedOver,
                                                                    "effect_onto_canvas_pipeline"));
                // Taken after the push, so the first program gets index 0 and the second index 1.
                // A later row that names the first program again finds 0 and compiles nothing.
                found = compiled.emplace(program, registry.pipelines.size() - 1).first;
            }
            pass_list.push_back(found->second);
        }
        // emplace keeps the existing entry when a name occurs twice, so the first row of a name
        // wins.
        registry.passes.emplace(std::string(row.name), std::move(pass_list));
        // Effects without such a slot get no entry, so a missing key means that nearest reads are
        // not offered for that effect.
        if (row.whole_pixel_slot) {
            registry.whole_pixel_slot.emplace(std::string(row.name), *row.whole_pixel_slot);
        }
    }
    return registry;
}

// Does for transitions what build_effect_registry does for effects, but with one program per row
// and no sharing: two rows naming the same program would compile it twice. `index` maps a name to
// the position that both `pipelines` and `onto_canvas` use.
TransitionRegistry build_transition_registry(GpuContextImpl& ctx, VkRenderPass pass, VkPipelineLayout layout,
                                             VkShaderModule header_vertex) {
    TransitionRegistry registry;
    for (const TransitionTableRow& row : transition_table()) {
        vk::ShaderModule fragment = make_module(ctx, row.program, Stage::Fragment, "transition_pass");
        registry.pipelines.push_back(
            make_render_pipeline(ctx, pass, layout, header_vertex, fragment.get(), Blend::None, "transition_pipeline"));
        registry.onto_canvas.push_back(make_render_pipeline(ctx, pass, layout, header_vertex, fragment.get(),
                                                            Blend::PremultipliedOver,
                                                            "transition_onto_canvas_pipeline"));
        // Computed after both pushes, so size() - 1 is the position of the pair just added.
        registry.index.emplace(std::string(row.name), registry.pipelines.size() - 1);
    }
    return registry;
}

// A framebuffer of the image's size whose attachments are `views` (the image's own view
// when none are given).
vk::Framebuffer make_framebuffer(GpuContextImpl& ctx, VkRenderPass pass, const vk::Image& image, const char* label,
                                 std::span<const VkImageView> views = {}) {
    // A named local, because `views` may point at it until vkCreateFramebuffer returns.
    const VkImageView own = image.view.get();
    if (views.empty()) {
        views = std::span(&own, 1);
    }
    VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    // The pass only fixes compatibility: the framebuffer can be used with any pass that has the
    // same attachments apart from load and store operations and layouts.
    info.renderPass = pass;
    info.attachmentCount = static_cast<std::uint32_t>(views.size());
    info.pAttachments = views.data();
    info.width = image.width;
    info.height = image.height;
    // One layer even for array images: their layers are attached as separate single-layer views
    // and not through layered rendering.
    info.layers = 1;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    vk::check(vkCreateFramebuffer(ctx.device, &info, nullptr, &framebuffer), "vkCreateFramebuffer");
    ctx.name(VK_OBJECT_TYPE_FRAMEBUFFER, framebuffer, label);
    return vk::Framebuffer(ctx.device, framebuffer);
}

// Makes an image that one pass can draw to and a later one can sample, and stores its framebuffer
// inside it so that both are moved and released together. The framebuffer refers to the view's
// handle and not to the vk::Image object, so returning or moving the image leaves it valid.
vk::Image make_render_target(GpuContextImpl& ctx, VkRenderPass pass, std::uint32_t width, std::uint32_t height,
                             VkImageUsageFlags extra_usage, const char* label) {
    vk::Image image =
        vk::create_image(ctx, canvas_format, width, height,
                         VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | extra_usage, label);
    image.framebuffer = make_framebuffer(ctx, pass, image, label);
    return image;
}

}  // namespace

// Creates everything that does not depend on the canvas size; targets, planes and group images
// come later from the ensure_* methods. The order follows the dependencies: modules and bind
// layouts first, then render passes, then pipelines. A failing step throws, and since the
// constructor has not finished, ~CompositorImpl does not run; the members built so far are
// released by their own destructors.
CompositorImpl::CompositorImpl(GpuContextImpl& context) : ctx(&context) {
    GpuContextImpl& c = context;
    const VkShaderStageFlags vf = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
    const VkShaderStageFlags fs = VK_SHADER_STAGE_FRAGMENT_BIT;
    const VkShaderStageFlags cs = VK_SHADER_STAGE_COMPUTE_BIT;

    // Program modules of the base programs.
    vk::ShaderModule solid_vs = make_module(c, "solid", Stage::Vertex, "solid");
    vk::ShaderModule solid_fs = make_module(c, "solid", Stage::Fragment, "solid");
    vk::ShaderModule blit_vs = make_module(c, "blit", Stage::Vertex, "blit");
    vk::ShaderModule blit_fs = make_module(c, "blit", Stage::Fragment, "blit");
    vk::ShaderModule yuv_vs = make_module(c, "yuv_blit", Stage::Vertex, "yuv_blit");
    vk::ShaderModule yuv_fs = make_module(c, "yuv_blit", Stage::Fragment, "yuv_blit");
    vk::ShaderModule to_yuv_cs = make_module(c, "rgba_to_yuv", Stage::Compute, "rgba_to_yuv");
    vk::ShaderModule over_groups_cs = make_module(c, "rgba_to_yuv_over_groups", Stage::Compute, "rgba_to_yuv");
    vk::ShaderModule column_groups_cs = make_module(c, "rgba_to_yuv_column_groups", Stage::Compute, "rgba_to_yuv");

    // Bind-group layouts, all bindings in set 0.
    solid_bind = make_bind_layout(c, {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, vf}}, "solid_bind");
    // Also the set layout of the composite pipeline further down, so a change here has to suit
    // both programs.
    blit_bind = make_bind_layout(c,
                                 {{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, fs},
                                  {VK_DESCRIPTOR_TYPE_SAMPLER, fs},
                                  {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, vf}},
                                 "blit_bind");
    // Luma, interleaved chroma, the luma sampler, the chroma sampler, the placement.
    yuv_bind = make_bind_layout(c,
                                {{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, fs},
                                 {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, fs},
                                 {VK_DESCRIPTOR_TYPE_SAMPLER, fs},
                                 {VK_DESCRIPTOR_TYPE_SAMPLER, fs},
                                 {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, vf}},
                                "yuv_bind");
    // Binding order for the compute conversion: source image, three storage buffers, then the
    // parameters.
    rgba_to_yuv_bind = make_bind_layout(c,
                                        {{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, cs},
                                         {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, cs},
                                         {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, cs},
                                         {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, cs},
                                         {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, cs}},
                                        "rgba_to_yuv_bind");
    // Bindings 0 to 4 repeat rgba_to_yuv_bind; 5 and 6 add a second image and a second uniform
    // buffer. Both group conversions, rgba_over_groups_pipeline and rgba_column_groups_pipeline,
    // use this layout.
    rgba_over_groups_bind = make_bind_layout(c,
                                             {{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, cs},
                                              {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, cs},
                                              {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, cs},
                                              {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, cs},
                                              {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, cs},
                                              {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, cs},
                                              {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, cs}},
                                             "rgba_over_groups_bind");

    // Three compatible passes that differ in what happens to the old contents: this one clears
    // them.
    clear_pass = make_render_pass(c, VK_ATTACHMENT_LOAD_OP_CLEAR, "clear_pass");
    // Keeps the contents, for drawing on top of what is already in the target.
    load_pass = make_render_pass(c, VK_ATTACHMENT_LOAD_OP_LOAD, "load_pass");
    // Leaves the old contents undefined, so it suits only draws that write each pixel of the
    // target without reading it, which saves the clear or load.
    overwrite_pass = make_render_pass(c, VK_ATTACHMENT_LOAD_OP_DONT_CARE, "overwrite_pass");

    // Render pipelines.
    solid_layout = make_pipeline_layout(c, solid_bind, "solid_layout");
    solid_pipeline = make_render_pipeline(c, clear_pass.get(), solid_layout.get(), solid_vs.get(), solid_fs.get(),
                                          Blend::StraightOver, "solid_pipeline");
    blit_layout = make_pipeline_layout(c, blit_bind, "blit_layout");
    blit_pipeline = make_render_pipeline(c, clear_pass.get(), blit_layout.get(), blit_vs.get(), blit_fs.get(),
                                         Blend::StraightOver, "blit_pipeline");
    yuv_layout = make_pipeline_layout(c, yuv_bind, "yuv_layout");
    yuv_pipeline = make_render_pipeline(c, clear_pass.get(), yuv_layout.get(), yuv_vs.get(), yuv_fs.get(),
                                        Blend::StraightOver, "yuv_pipeline");
    // The same program without blending, for fully opaque YUV layers: their fragments have
    // alpha 1, so src-over would give exactly the source, and skipping the blend (reading
    // the target back) is a large part of a full-frame video layer's cost on CPU drivers.
    yuv_opaque_pipeline = make_render_pipeline(c, clear_pass.get(), yuv_layout.get(), yuv_vs.get(), yuv_fs.get(),
                                               Blend::None, "yuv_opaque_pipeline");

    // Two images, one sampler and the parameters, read by the fragment stage alone. Effects and
    // transitions share this shape.
    effect_bind = make_bind_layout(c,
                                   {{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, fs},
                                    {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, fs},
                                    {VK_DESCRIPTOR_TYPE_SAMPLER, fs},
                                    {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, fs}},
                                   "effect_bind");
    // The vertex stage of all effect and transition passes, so a change to its outputs affects
    // each of their fragment programs.
    vk::ShaderModule header_vs = make_module(c, "effect_header", Stage::Vertex, "effect_header");
    effect_layout = make_pipeline_layout(c, effect_bind, "effect_layout");
    effects = build_effect_registry(c, clear_pass.get(), effect_layout.get(), header_vs.get());
    transition_layout = make_pipeline_layout(c, effect_bind, "transition_layout");
    transitions = build_transition_registry(c, clear_pass.get(), transition_layout.get(), header_vs.get());

    // The blur in groups: texels read by their coordinates, so no sampler.
    group_bind = make_bind_layout(c, {{VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, fs}, {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, fs}},
                                  "group_bind");
    group_layout = make_pipeline_layout(c, group_bind, "group_layout");
    vk::ShaderModule group_vs = make_module(c, "blur_groups", Stage::Vertex, "blur_groups");
    // A group draw needs one attachment and one fragment output per layer, so the smaller limit
    // decides: with 8 attachments but 4 outputs, only the group size of four is built.
    const std::uint32_t most_targets =
        std::min(c.properties.limits.maxColorAttachments, c.properties.limits.maxFragmentOutputAttachments);
    // Ascending order matters: group_size is overwritten on each accepted round and so ends as the
    // largest size the device supports.
    for (const std::uint32_t size : {4u, max_group_size}) {
        if (size > most_targets) {
            continue;  // every device draws to four; eight are optional
        }
        // Builds one pipeline of this group size. The name is assembled from size and stage, so
        // size 4 with "across" looks up "blur_groups4_across"; renaming a program without changing
        // this pattern ends in the missing-program failure of make_module. `attachments` must
        // match the count in `pass`.
        const auto stage = [&](const char* name, VkRenderPass pass, Blend blend, std::uint32_t attachments) {
            const std::string program = fmt::format("blur_groups{}_{}", size, name);
            vk::ShaderModule fragment = make_module(c, program, Stage::Fragment, "blur_groups");
            return make_render_pipeline(c, pass, group_layout.get(), group_vs.get(), fragment.get(), blend,
                                        "blur_groups_pipeline", attachments);
        };
        GroupPrograms programs;
        programs.pass = make_render_pass(c, VK_ATTACHMENT_LOAD_OP_CLEAR, "group_pass", size);
        // Compatible with the clearing pass above, so the same pipelines and framebuffers work in
        // both.
        programs.overwrite_pass = make_render_pass(c, VK_ATTACHMENT_LOAD_OP_DONT_CARE, "group_overwrite_pass", size);
        programs.across = stage("across", programs.pass.get(), Blend::None, size);
        programs.down = stage("down", programs.pass.get(), Blend::None, size);
        // This stage draws to the ordinary single-attachment canvas and not to the group layers,
        // hence clear_pass, one attachment and blending.
        programs.composite = stage("composite", clear_pass.get(), Blend::PremultipliedOver, 1);
        programs.across_kernel = stage("across_kernel", programs.pass.get(), Blend::None, size);
        programs.down_kernel = stage("down_kernel", programs.pass.get(), Blend::None, size);
        group_programs.emplace(size, std::move(programs));
        // ensure_groups reads this to choose the layer count and the matching entry of
        // group_programs.
        group_size = size;
    }

    vk::ShaderModule composite_vs = make_module(c, "composite", Stage::Vertex, "composite");
    vk::ShaderModule composite_fs = make_module(c, "composite", Stage::Fragment, "composite");
    // Reuses the blit bindings, but blends premultiplied colour where the blit pipeline blends
    // straight colour.
    composite_layout = make_pipeline_layout(c, blit_bind, "composite_layout");
    composite_pipeline = make_render_pipeline(c, clear_pass.get(), composite_layout.get(), composite_vs.get(),
                                              composite_fs.get(), Blend::PremultipliedOver, "composite_pipeline");

    // Compute pipeline of the YUV conversion.
    const auto compute_pipeline = [&c](VkShaderModule module, VkPipelineLayout layout, const char* label) {
        // A compute pipeline needs only its one stage and a layout. The module may be released
        // once this returns.
        VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
        info.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
        info.stage.module = module;
        info.stage.pName = "main";
        info.layout = layout;
        VkPipeline pipeline = VK_NULL_HANDLE;
        vk::check(vkCreateComputePipelines(c.device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline),
                  "vkCreateComputePipelines");
        c.name(VK_OBJECT_TYPE_PIPELINE, pipeline, label);
        return vk::Pipeline(c.device, pipeline);
    };
    rgba_to_yuv_layout = make_pipeline_layout(c, rgba_to_yuv_bind, "rgba_to_yuv_layout");
    rgba_to_yuv_pipeline = compute_pipeline(to_yuv_cs.get(), rgba_to_yuv_layout.get(), "rgba_to_yuv_pipeline");
    rgba_over_groups_layout = make_pipeline_layout(c, rgba_over_groups_bind, "rgba_over_groups_layout");
    rgba_over_groups_pipeline =
        compute_pipeline(over_groups_cs.get(), rgba_over_groups_layout.get(), "rgba_over_groups_pipeline");
    // Shares the pipeline layout of the pipeline above, so a descriptor set built for one can be
    // bound for the other.
    rgba_column_groups_pipeline =
        compute_pipeline(column_groups_cs.get(), rgba_over_groups_layout.get(), "rgba_column_groups_pipeline");

    // Samplers clamp to the edge. Every textured draw filters linearly; taps
    // that fall on texel centres read the texel itself through the nearest
    // one: lavapipe's nearest path fetches one texel where the linear one
    // fetches and weighs four.
    const auto make_sampler = [&c](VkFilter filter, const char* name) {
        VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
        info.magFilter = filter;
        info.minFilter = filter;
        info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
        info.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        info.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        info.maxAnisotropy = 1.0f;
        info.minLod = 0.0f;
        info.maxLod = 32.0f;
        VkSampler s = VK_NULL_HANDLE;
        vk::check(vkCreateSampler(c.device, &info, nullptr, &s), "vkCreateSampler");
        c.name(VK_OBJECT_TYPE_SAMPLER, s, name);
        return vk::Sampler(c.device, s);
    };
    sampler = make_sampler(VK_FILTER_LINEAR, "layer_sampler");
    texel_sampler = make_sampler(VK_FILTER_NEAREST, "texel_sampler");

    // 80 bytes of conversion parameters (sizes, region, matrix), written by the GPU before
    // each conversion.
    rgba_to_yuv_params = vk::create_buffer(c, 80, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                           vk::HostAccess::None, "rgba_to_yuv_params");

    const auto& limits = c.properties.limits;
    // One alignment that serves each use of a slice, as a uniform buffer offset or as the source
    // of an image copy. Vulkan's alignment limits are powers of two, so the largest is a multiple
    // of the others: limits of 64 and 4 with the floor of 16 give 64.
    arena.alignment = std::max<VkDeviceSize>(
        {limits.minUniformBufferOffsetAlignment, limits.optimalBufferCopyOffsetAlignment, VkDeviceSize{16}});

    VkCommandPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Without this flag the command buffer could not be reset by itself, which begin_commands does
    // before each recording.
    pool_info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool_info.queueFamilyIndex = c.queue_family;
    VkCommandPool pool = VK_NULL_HANDLE;
    vk::check(vkCreateCommandPool(c.device, &pool_info, nullptr, &pool), "vkCreateCommandPool");
    command_pool = vk::CommandPool(c.device, pool);
    VkCommandBufferAllocateInfo cmd_info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    cmd_info.commandPool = pool;
    cmd_info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    // A single command buffer is recorded again and again, which works because submit_and_wait
    // returns only when the GPU has finished with it. It is freed along with its pool.
    cmd_info.commandBufferCount = 1;
    vk::check(vkAllocateCommandBuffers(c.device, &cmd_info, &cmd), "vkAllocateCommandBuffers");
    // Created unsignalled, as vkQueueSubmit2 requires; submit_and_wait resets it after each wait
    // to restore that state.
    VkFenceCreateInfo fence_info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    VkFence f = VK_NULL_HANDLE;
    vk::check(vkCreateFence(c.device, &fence_info, nullptr, &f), "vkCreateFence");
    fence = vk::Fence(c.device, f);
}

// Waits for the device before the members are destroyed, since Vulkan forbids destroying objects
// that pending commands still use. The context must therefore outlive this object.
CompositorImpl::~CompositorImpl() {
    if (ctx != nullptr && ctx->device != VK_NULL_HANDLE) {
        vkDeviceWaitIdle(ctx->device);
    }
}

// Tells whether a canvas stays within the side limit, the readback buffer limit and, when
// `yuv_planes` is set, the storage binding limit. It allocates nothing, and a zero side passes, so
// callers that need a non-empty canvas must test for that themselves, as Compositor::ensure_target
// does.
bool CompositorImpl::canvas_fits(std::uint32_t width, std::uint32_t height, bool yuv_planes) const {
    const std::uint32_t max_side = std::min(ctx->properties.limits.maxImageDimension2D, max_texture_side);
    if (width > max_side || height > max_side) {
        return false;
    }
    // Bytes per row rounded up to a multiple of 256, the same padding that ensure_target uses: a
    // width of 1000 gives 4000 bytes, padded to 4096. The arithmetic is 64-bit so that large sizes
    // are compared without wrapping.
    const std::uint64_t padded_row = (std::uint64_t{width} * 4 + 255) / 256 * 256;
    if (padded_row * height > max_buffer_bytes) {
        return false;
    }
    if (yuv_planes) {
        const std::uint64_t storage_limit =
            std::min<std::uint64_t>(ctx->properties.limits.maxStorageBufferRange, max_storage_binding_bytes);
        // The YUV path accepts the canvases whose luma plane fits one storage binding at one
        // 32-bit word per sample, so that the accepted sizes stay the same everywhere even
        // though the planes are now packed four samples to a word.
        if (std::uint64_t{width} * height * 4 > storage_limit) {
            return false;
        }
    }
    return true;
}

// Makes sure the canvas image and its readback buffer have exactly this size, reusing them when
// they do. The new pair is built completely before it replaces the old one, so a failure leaves
// the previous target in place. Replacing releases the old images, so no commands still to be run
// may refer to them.
void CompositorImpl::ensure_target(std::uint32_t width, std::uint32_t height) {
    if (target && target->width == width && target->height == height) {
        return;
    }
    CachedTarget fresh;
    // The row pitch in bytes: 64 pixels of 4 bytes fill 256 bytes, so the width is rounded up in
    // steps of 64. A width of 1000 gives 1063 / 64 = 16 steps and 4096 bytes. Code that reads the
    // buffer must step by this value and not by width * 4.
    fresh.padded_bytes_per_row = (width + 63) / 64 * 256;
    fresh.texture =
        make_render_target(*ctx, clear_pass.get(), width, height, VK_IMAGE_USAGE_TRANSFER_SRC_BIT, "composite_target");
    fresh.readback = vk::create_buffer(*ctx, VkDeviceSize{fresh.padded_bytes_per_row} * height,
                                       VK_BUFFER_USAGE_TRANSFER_DST_BIT, vk::HostAccess::Read, "readback");
    fresh.width = width;
    fresh.height = height;
    target = std::move(fresh);
}

// Keeps three sampled render targets of the canvas size for intermediate results. Like
// ensure_target it swaps them in only when all three exist, and the old ones go at that moment, so
// it must not change the size while recorded commands still use them.
void CompositorImpl::ensure_scratch(std::uint32_t width, std::uint32_t height) {
    if (scratch && scratch->width == width && scratch->height == height) {
        return;
    }
    ScratchTargets fresh;
    fresh.orig = make_render_target(*ctx, clear_pass.get(), width, height, 0, "scratch_orig");
    fresh.a = make_render_target(*ctx, clear_pass.get(), width, height, 0, "scratch_a");
    fresh.b = make_render_target(*ctx, clear_pass.get(), width, height, 0, "scratch_b");
    fresh.width = width;
    fresh.height = height;
    scratch = std::move(fresh);
}

// Keeps the two layered images of the grouped blur, one for each direction, with group_size layers
// each. `across` has its width and `down` its height replaced by what group_slots returns for that
// side. The radius goes into that count, so a new radius means new images even when the canvas
// stays the same.
void CompositorImpl::ensure_groups(std::uint32_t width, std::uint32_t height, std::uint32_t radius) {
    const std::uint32_t size = group_size;
    if (groups && groups->width == width && groups->height == height && groups->radius == radius &&
        groups->size == size) {
        return;
    }
    // Several blurs with different radii can be recorded into one command buffer, and the earlier
    // commands still refer to the old images. They are parked here and released by begin_commands
    // after the command buffer has been reset.
    if (groups) {
        retired_groups.push_back(std::move(*groups));
        groups.reset();
    }
    GroupTargets fresh;
    // Creates an image with `size` layers and a framebuffer that attaches each layer as its own
    // colour target.
    const auto make = [&](std::uint32_t w, std::uint32_t h, const char* label) {
        vk::Image image = vk::create_image(
            *ctx, canvas_format, w, h, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, label, size);
        std::vector<VkImageView> views;
        for (std::uint32_t layer = 0; layer < size; ++layer) {
            // The views are owned by `fresh`, since the framebuffer holds only their handles and
            // needs them alive as long as it is used. Both images append to the one list: with
            // size 4, entries 0 to 3 belong to `across` and 4 to 7 to `down`.
            fresh.layer_views.push_back(vk::create_view(*ctx, image, layer, 1, label));
            views.push_back(fresh.layer_views.back().get());
        }
        // The attachment count of the pass must equal the number of views, so the pass comes from
        // the entry for this very group size.
        image.framebuffer = make_framebuffer(*ctx, group_programs.at(size).pass.get(), image, label, views);
        return image;
    };
    fresh.across = make(static_cast<std::uint32_t>(group_slots(width, radius, size)), height, "blur_groups_across");
    fresh.down = make(width, static_cast<std::uint32_t>(group_slots(height, radius, size)), "blur_groups_down");
    fresh.width = width;
    fresh.height = height;
    fresh.radius = radius;
    fresh.size = size;
    groups = std::move(fresh);
}

// Keeps the three host-readable plane buffers that the conversion writes, one byte per sample.
// Chroma halves each side rounded down, so 1920 x 1080 gives 2073600 bytes of luma and 960 * 540 =
// 518400 for each chroma plane.
void CompositorImpl::ensure_yuv_planes(std::uint32_t width, std::uint32_t height) {
    if (yuv_planes && yuv_planes->width == width && yuv_planes->height == height) {
        return;
    }
    // Whole u32 words per plane; storage bindings cannot be empty, so a canvas without
    // chroma (one pixel high or wide) still gets one word.
    const auto plane_bytes = [](std::uint64_t samples) { return std::max<std::uint64_t>((samples + 3) / 4 * 4, 4); };
    const std::uint64_t luma = plane_bytes(std::uint64_t{width} * height);
    const std::uint64_t chroma = plane_bytes(std::uint64_t{width / 2} * (height / 2));
    // This keeps old and new planes from existing side by side, at the price that a failed
    // allocation leaves no planes at all; the next call then starts from nothing.
    yuv_planes.reset();  // release the old planes before allocating the new ones
    YuvPlanes fresh;
    fresh.y = vk::create_buffer(*ctx, luma, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, vk::HostAccess::Read, "y_out");
    fresh.u = vk::create_buffer(*ctx, chroma, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, vk::HostAccess::Read, "u_out");
    fresh.v = vk::create_buffer(*ctx, chroma, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, vk::HostAccess::Read, "v_out");
    fresh.width = width;
    fresh.height = height;
    yuv_planes = std::move(fresh);
}

// Hands out upload images by format and size. The cursor counts how many of a kind were taken
// since reset_cursors, so two layers of the same size get images 0 and 1, and after a reset the
// next gets image 0 again. The list grows only when all its images are taken. The images are held
// through unique_ptr, so a returned reference stays valid when the list grows.
vk::Image& UploadPool::acquire(GpuContextImpl& ctx, VkFormat format, std::uint32_t width, std::uint32_t height) {
    // The flag is up only while this method runs, so finding it set means a nested call, which
    // could change the list and cursor in use here.
    if (borrowed) {
        throw vk::VulkanFailure{VK_ERROR_UNKNOWN, "upload pool used re-entrantly"};
    }
    borrowed = true;
    const Key key{format, width, height};
    auto& list = textures[key];
    std::size_t& cursor = cursors[key];
    if (cursor == list.size()) {
        try {
            list.push_back(std::make_unique<vk::Image>(
                vk::create_image(ctx, format, width, height,
                                 VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, "layer_upload")));
        } catch (...) {
            // Cleared before rethrowing, or each later call would be refused as re-entrant. The
            // cursor has not moved, so the next call tries to create the same image again.
            borrowed = false;
            throw;
        }
    }
    vk::Image& texture = *list[cursor];
    ++cursor;
    borrowed = false;
    return texture;
}

// Makes all pooled images available again without freeing any. Call it only when the GPU is done
// with the previous uploads, since the same images will be overwritten.
void UploadPool::reset_cursors() {
    for (auto& entry : cursors) {
        entry.second = 0;
    }
}

// Carves an aligned slice out of the newest chunk by moving `used` forward; nothing is freed
// singly. The slice names the buffer and offset for the GPU and a mapped pointer for the CPU, and
// stays usable until reset().
FrameArena::Slice FrameArena::allocate(GpuContextImpl& ctx, VkDeviceSize size) {
    // Rounds up to the next multiple: with an alignment of 64, a `used` of 100 gives an offset of
    // 128.
    const VkDeviceSize offset = (used + alignment - 1) / alignment * alignment;
    if (chunks.empty() || offset + size > chunks.back().size) {
        const VkDeviceSize last = chunks.empty() ? 0 : chunks.back().size;
        // At least the request, twice the last chunk and 1 MiB. After a 1 MiB chunk, a request of
        // 100 bytes gets a 2 MiB chunk and one of 3 MiB gets exactly 3 MiB. Older chunks stay,
        // because slices already handed out point into them.
        const VkDeviceSize chunk_size = std::max({size, last * 2, VkDeviceSize{1} << 20});
        chunks.push_back(vk::create_buffer(ctx, chunk_size,
                                           VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                           vk::HostAccess::Write, "frame_arena"));
        if (chunks.back().mapped == nullptr) {
            throw vk::VulkanFailure{VK_ERROR_MEMORY_MAP_FAILED, "frame arena map"};
        }
        // `used` refers to the newest chunk only, so it starts again at zero. The repeated call
        // then fits without fail: its offset is 0 and the chunk holds at least `size` bytes, so
        // the recursion is one level deep.
        used = 0;
        return allocate(ctx, size);
    }
    used = offset + size;
    vk::Buffer& chunk = chunks.back();
    return Slice{chunk.buffer.get(), offset, size, static_cast<std::uint8_t*>(chunk.mapped) + offset};
}

// Starts the arena afresh and invalidates all slices handed out before. It may release buffers, so
// the GPU must have finished the commands that read them.
void FrameArena::reset(GpuContextImpl& ctx) {
    // Grown over several chunks last frame: keep one chunk that holds a whole frame.
    if (chunks.size() > 1) {
        // Chunks of 1 MiB and 2 MiB become one of 3 MiB, so a following frame of the same size
        // needs no growth.
        VkDeviceSize total = 0;
        for (const auto& chunk : chunks) {
            total += chunk.size;
        }
        chunks.clear();
        chunks.push_back(vk::create_buffer(ctx, total,
                                           VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                           vk::HostAccess::Write, "frame_arena"));
        if (chunks.back().mapped == nullptr) {
            throw vk::VulkanFailure{VK_ERROR_MEMORY_MAP_FAILED, "frame arena map"};
        }
    }
    used = 0;
}

// Makes the CPU's writes to all chunks ready for the GPU. It has to run after the last slice is
// filled and before the submit.
void FrameArena::flush(GpuContextImpl& ctx) {
    for (const auto& chunk : chunks) {
        vk::flush_host_writes(ctx, chunk);
    }
}

// Takes a descriptor set from the current pool and moves on to the next pool, creating it if need
// be, when that one is full. Sets are not freed one by one; they last until reset().
VkDescriptorSet DescriptorArena::allocate(GpuContextImpl& ctx, VkDescriptorSetLayout layout, const char* label) {
    for (;;) {
        if (current == pools.size()) {
            // A pool is full as soon as any one count runs out. A yuv_bind set takes two samplers,
            // so 128 of them use up the 256; an rgba_to_yuv_bind set takes three storage buffers,
            // so 16 of them use up the 48. The loop then carries on in another pool.
            const VkDescriptorPoolSize sizes[] = {
                {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 256},
                {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 512},
                {VK_DESCRIPTOR_TYPE_SAMPLER, 256},
                {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 48},
            };
            VkDescriptorPoolCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
            info.maxSets = 256;
            info.poolSizeCount = 4;
            info.pPoolSizes = sizes;
            VkDescriptorPool pool = VK_NULL_HANDLE;
            vk::check(vkCreateDescriptorPool(ctx.device, &info, nullptr, &pool), "vkCreateDescriptorPool");
            pools.emplace_back(ctx.device, pool);
        }
        VkDescriptorSetAllocateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        info.descriptorPool = pools[current].get();
        info.descriptorSetCount = 1;
        info.pSetLayouts = &layout;
        VkDescriptorSet set = VK_NULL_HANDLE;
        const VkResult r = vkAllocateDescriptorSets(ctx.device, &info, &set);
        if (r == VK_SUCCESS) {
            ctx.name(VK_OBJECT_TYPE_DESCRIPTOR_SET, set, label);
            return set;
        }
        // Only these two results mean that the pool is full. Any other failure would not be cured
        // by a further pool, so it is thrown.
        if (r != VK_ERROR_OUT_OF_POOL_MEMORY && r != VK_ERROR_FRAGMENTED_POOL) {
            vk::check(r, "vkAllocateDescriptorSets");
        }
        // Earlier pools are not tried again before reset(), even if they still have room for a
        // smaller set.
        ++current;
    }
}

// Returns all sets to their pools at once and keeps the pools for reuse. Sets handed out earlier
// become invalid, so the commands using them must have finished.
void DescriptorArena::reset(GpuContextImpl& ctx) {
    for (const auto& pool : pools) {
        vkResetDescriptorPool(ctx.device, pool.get(), 0);
    }
    current = 0;
}

// Resets the per-frame counters, arenas and command buffer, then opens the buffer for recording.
// It relies on the previous submit_and_wait having returned, because everything it recycles may
// have been used by those commands. Slices and descriptor sets must be allocated after this call,
// as earlier ones are void.
void CompositorImpl::begin_commands(const char* label) {
    frame_passes = 0;
    frame_effect_pixels = 0;
    arena.reset(*ctx);
    descriptors.reset(*ctx);
    vk::check(vkResetCommandBuffer(cmd, 0), "vkResetCommandBuffer");
    retired_groups.clear();  // no longer used by any commands
    VkCommandBufferBeginInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    // Each recording is submitted once and then recorded anew, which this flag tells the driver.
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vk::check(vkBeginCommandBuffer(cmd, &info), "vkBeginCommandBuffer");
    ctx->name(VK_OBJECT_TYPE_COMMAND_BUFFER, cmd, label);
}

// Closes the recording, runs it and blocks until the GPU has finished. That wait is what lets a
// single command buffer, fence and arena serve all frames, and lets the caller read results or
// start the next begin_commands at once.
void CompositorImpl::submit_and_wait() {
    vk::check(vkEndCommandBuffer(cmd), "vkEndCommandBuffer");
    // Flushed as late as possible, so that parameters written during recording are included, but
    // before the submit that reads them.
    arena.flush(*ctx);
    VkCommandBufferSubmitInfo cmd_info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO};
    cmd_info.commandBuffer = cmd;
    VkSubmitInfo2 submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    submit.commandBufferInfoCount = 1;
    submit.pCommandBufferInfos = &cmd_info;
    VkFence f = fence.get();
    vk::check(vkQueueSubmit2(ctx->queue, 1, &submit, f), "vkQueueSubmit2");
    vk::check(vkWaitForFences(ctx->device, 1, &f, VK_TRUE, UINT64_MAX), "vkWaitForFences");
    // Puts the fence back to unsignalled for the next submit, which may not be given a signalled
    // one.
    vk::check(vkResetFences(ctx->device, 1, &f), "vkResetFences");
}

// ---- public interface ----

Compositor::Compositor(std::unique_ptr<CompositorImpl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defined here because they need the complete CompositorImpl
// type. A moved-from Compositor has no implementation left and may only be assigned to or
// destroyed.
Compositor::Compositor(Compositor&&) noexcept = default;
Compositor& Compositor::operator=(Compositor&&) noexcept = default;
Compositor::~Compositor() = default;

// Runs the whole set-up and turns a VulkanFailure into an error value holding the failed step and
// the result text. Other exceptions, such as std::bad_alloc, pass through to the caller.
std::expected<Compositor, CompositorError> Compositor::create(GpuContext& context) {
    try {
        auto impl = std::make_unique<CompositorImpl>(context.impl());
        log::debug("morvane_compositor::setup", "compositor ready",
                   {log::field("effect_pipelines", impl->effects.pipelines.size()),
                    log::field("transition_pipelines", impl->transitions.pipelines.size())});
        return Compositor(std::move(impl));
    } catch (const vk::VulkanFailure& failure) {
        return std::unexpected(
            CompositorError::request_device(fmt::format("{}: {}", failure.what, vk::result_text(failure.result))));
    }
}

// Checked front of CompositorImpl::ensure_target. An empty or oversized canvas is refused before
// anything is allocated; the YUV limit is not applied here, as `false` is passed for it. A size
// that passes may still fail to allocate, and the caller then gets the same invalid_canvas error.
std::expected<void, CompositorError> Compositor::ensure_target(GpuContext&, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || !impl_->canvas_fits(width, height, false)) {
        return std::unexpected(CompositorError::invalid_canvas(width, height));
    }
    try {
        impl_->ensure_target(width, height);
    } catch (const vk::VulkanFailure& failure) {
        // The returned error is built from the size alone, so the Vulkan cause is recorded only in
        // this log entry.
        log::error("morvane_compositor::setup", "canvas target failed",
                   {log::field("error", fmt::format("{}: {}", failure.what, vk::result_text(failure.result)))});
        return std::unexpected(CompositorError::invalid_canvas(width, height));
    }
    return {};
}

}  // namespace morvane::compositor

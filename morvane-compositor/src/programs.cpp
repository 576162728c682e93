/*
 * Embeds the shader programs in the binary and finds them by name and stage. Each array takes its
 * words from an included file, one table row ties it to its key, and the lookup scans that table
 * and hands out a view of the array. Everything is constant data with static storage, so lookups
 * need no setup, allocate nothing and return views that stay valid for the whole run.
 */
#include "programs.hpp"

#include <array>

namespace morvane::compositor::programs {

namespace {

// The include sits inside the initialiser, so the file must expand to something that can
// initialise an array of 32-bit words. The directive needs a line of its own, which is why the
// semicolon stands apart. The array's length follows from the included words, so a shader can grow
// or shrink without an edit here.
constexpr std::uint32_t solid_vert[] =
#include "solid.vert.inc"
    ;
constexpr std::uint32_t solid_frag[] =
#include "solid.frag.inc"
    ;
constexpr std::uint32_t blit_vert[] =
#include "blit.vert.inc"
    ;
constexpr std::uint32_t blit_frag[] =
#include "blit.frag.inc"
    ;
constexpr std::uint32_t yuv_blit_vert[] =
#include "yuv_blit.vert.inc"
    ;
constexpr std::uint32_t yuv_blit_frag[] =
#include "yuv_blit.frag.inc"
    ;
constexpr std::uint32_t composite_vert[] =
#include "composite.vert.inc"
    ;
constexpr std::uint32_t composite_frag[] =
#include "composite.frag.inc"
    ;
// Compute programs stand alone: their names have no vertex or fragment row in the table.
constexpr std::uint32_t rgba_to_yuv_comp[] =
#include "rgba_to_yuv.comp.inc"
    ;
constexpr std::uint32_t rgba_to_yuv_over_groups_comp[] =
#include "rgba_to_yuv_over_groups.comp.inc"
    ;
constexpr std::uint32_t rgba_to_yuv_column_groups_comp[] =
#include "rgba_to_yuv_column_groups.comp.inc"
    ;
constexpr std::uint32_t effect_header_vert[] =
#include "effect_header.vert.inc"
    ;
// This vertex code is listed under the plain name "blur_groups", while the fragment programs that
// follow have longer names. A caller wanting one of those fragments together with this vertex
// stage has to look up two different names.
constexpr std::uint32_t blur_groups_vert[] =
#include "blur_groups.vert.inc"
    ;
constexpr std::uint32_t blur_groups4_across_frag[] =
#include "blur_groups4_across.frag.inc"
    ;
constexpr std::uint32_t blur_groups4_down_frag[] =
#include "blur_groups4_down.frag.inc"
    ;
constexpr std::uint32_t blur_groups4_composite_frag[] =
#include "blur_groups4_composite.frag.inc"
    ;
constexpr std::uint32_t blur_groups8_across_frag[] =
#include "blur_groups8_across.frag.inc"
    ;
constexpr std::uint32_t blur_groups8_down_frag[] =
#include "blur_groups8_down.frag.inc"
    ;
constexpr std::uint32_t blur_groups8_composite_frag[] =
#include "blur_groups8_composite.frag.inc"
    ;
// The kernel variants are programs with their own names, not further stages of the ones above, so
// choosing between them means asking for a different name.
constexpr std::uint32_t blur_groups4_across_kernel_frag[] =
#include "blur_groups4_across_kernel.frag.inc"
    ;
constexpr std::uint32_t blur_groups4_down_kernel_frag[] =
#include "blur_groups4_down_kernel.frag.inc"
    ;
constexpr std::uint32_t blur_groups8_across_kernel_frag[] =
#include "blur_groups8_across_kernel.frag.inc"
    ;
constexpr std::uint32_t blur_groups8_down_kernel_frag[] =
#include "blur_groups8_down_kernel.frag.inc"
    ;
constexpr std::uint32_t effect_blur_frag[] =
#include "effect_blur.frag.inc"
    ;
constexpr std::uint32_t effect_vignette_frag[] =
#include "effect_vignette.frag.inc"
    ;
constexpr std::uint32_t effect_sharpen_frag[] =
#include "effect_sharpen.frag.inc"
    ;
constexpr std::uint32_t effect_pixelate_frag[] =
#include "effect_pixelate.frag.inc"
    ;
constexpr std::uint32_t effect_glitch_frag[] =
#include "effect_glitch.frag.inc"
    ;
constexpr std::uint32_t effect_chromatic_frag[] =
#include "effect_chromatic.frag.inc"
    ;
constexpr std::uint32_t effect_grain_frag[] =
#include "effect_grain.frag.inc"
    ;
constexpr std::uint32_t effect_glow_frag[] =
#include "effect_glow.frag.inc"
    ;
constexpr std::uint32_t effect_zoom_blur_frag[] =
#include "effect_zoom_blur.frag.inc"
    ;
constexpr std::uint32_t effect_mirror_frag[] =
#include "effect_mirror.frag.inc"
    ;
// The table names carry the "transition_" prefix. A layer's kind such as "crossfade" is not a key
// by itself; looking it up bare gives an empty span.
constexpr std::uint32_t transition_crossfade_frag[] =
#include "transition_crossfade.frag.inc"
    ;
constexpr std::uint32_t transition_dip_to_black_frag[] =
#include "transition_dip_to_black.frag.inc"
    ;
constexpr std::uint32_t transition_dip_to_white_frag[] =
#include "transition_dip_to_white.frag.inc"
    ;
constexpr std::uint32_t transition_wipe_left_frag[] =
#include "transition_wipe_left.frag.inc"
    ;
constexpr std::uint32_t transition_wipe_right_frag[] =
#include "transition_wipe_right.frag.inc"
    ;
constexpr std::uint32_t transition_wipe_up_frag[] =
#include "transition_wipe_up.frag.inc"
    ;
constexpr std::uint32_t transition_wipe_down_frag[] =
#include "transition_wipe_down.frag.inc"
    ;
constexpr std::uint32_t transition_slide_frag[] =
#include "transition_slide.frag.inc"
    ;

// One row of the table. It owns nothing: the name views a string literal and the code views one of
// the arrays above.
struct Entry {
    std::string_view name;
    // Part of the key, since a name can occur twice: "solid" has a vertex row and a fragment row.
    Stage stage;
    // Its size counts 32-bit words, whereas Vulkan's codeSize is in bytes, so 100 words are 400
    // bytes.
    std::span<const std::uint32_t> code;
};

// A new program needs an array, a row and a higher count here. Too many rows fail to compile, but
// too few do not: the leftover entries become empty names with the Vertex stage and no code. The
// compiler doesn't check that a row's name and stage fit its array either, so a mismatched row
// would hand out the wrong shader.
constexpr std::array<Entry, 41> entries{{
    {"solid", Stage::Vertex, solid_vert},
    {"solid", Stage::Fragment, solid_frag},
    {"blit", Stage::Vertex, blit_vert},
    {"blit", Stage::Fragment, blit_frag},
    {"yuv_blit", Stage::Vertex, yuv_blit_vert},
    {"yuv_blit", Stage::Fragment, yuv_blit_frag},
    {"composite", Stage::Vertex, composite_vert},
    {"composite", Stage::Fragment, composite_frag},
    {"rgba_to_yuv", Stage::Compute, rgba_to_yuv_comp},
    {"rgba_to_yuv_over_groups", Stage::Compute, rgba_to_yuv_over_groups_comp},
    {"rgba_to_yuv_column_groups", Stage::Compute, rgba_to_yuv_column_groups_comp},
    {"effect_header", Stage::Vertex, effect_header_vert},
    {"blur_groups", Stage::Vertex, blur_groups_vert},
    {"blur_groups4_across", Stage::Fragment, blur_groups4_across_frag},
    {"blur_groups4_down", Stage::Fragment, blur_groups4_down_frag},
    {"blur_groups4_composite", Stage::Fragment, blur_groups4_composite_frag},
    {"blur_groups8_across", Stage::Fragment, blur_groups8_across_frag},
    {"blur_groups8_down", Stage::Fragment, blur_groups8_down_frag},
    {"blur_groups8_composite", Stage::Fragment, blur_groups8_composite_frag},
    {"blur_groups4_across_kernel", Stage::Fragment, blur_groups4_across_kernel_frag},
    {"blur_groups4_down_kernel", Stage::Fragment, blur_groups4_down_kernel_frag},
    {"blur_groups8_across_kernel", Stage::Fragment, blur_groups8_across_kernel_frag},
    {"blur_groups8_down_kernel", Stage::Fragment, blur_groups8_down_kernel_frag},
    {"effect_blur", Stage::Fragment, effect_blur_frag},
    {"effect_vignette", Stage::Fragment, effect_vignette_frag},
    {"effect_sharpen", Stage::Fragment, effect_sharpen_frag},
    {"effect_pixelate", Stage::Fragment, effect_pixelate_frag},
    {"effect_glitch", Stage::Fragment, effect_glitch_frag},
    {"effect_chromatic", Stage::Fragment, effect_chromatic_frag},
    {"effect_grain", Stage::Fragment, effect_grain_frag},
    {"effect_glow", Stage::Fragment, effect_glow_frag},
    {"effect_zoom_blur", Stage::Fragment, effect_zoom_blur_frag},
    {"effect_mirror", Stage::Fragment, effect_mirror_frag},
    {"transition_crossfade", Stage::Fragment, transition_crossfade_frag},
    {"transition_dip_to_black", Stage::Fragment, transition_dip_to_black_frag},
    {"transition_dip_to_white", Stage::Fragment, transition_dip_to_white_frag},
    {"transition_wipe_left", Stage::Fragment, transition_wipe_left_frag},
    {"transition_wipe_right", Stage::Fragment, transition_wipe_right_frag},
    {"transition_wipe_up", Stage::Fragment, transition_wipe_up_frag},
    {"transition_wipe_down", Stage::Fragment, transition_wipe_down_frag},
    {"transition_slide", Stage::Fragment, transition_slide_frag},
}};

}  // namespace

// Scans the rows in order and returns the first whose name and stage both match, so a duplicate
// key further down would never be reached. Names must match exactly, including case.
std::span<const std::uint32_t> spirv(std::string_view program, Stage stage) {
    for (const auto& entry : entries) {
        if (entry.name == program && entry.stage == stage) {
            return entry.code;
        }
    }
    // An unknown name and a known name without that stage look the same to the caller: asking for
    // the vertex stage of "effect_blur" ends here, just as a misspelt name does.
    return {};
}

std::size_t program_count() { return 25; }

}  // namespace morvane::compositor::programs

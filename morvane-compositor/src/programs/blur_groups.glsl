#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The gaussian blur of a whole-number radius r, GROUP pixels (4 or 8) to a fragment. Along a
// pass's axis the pixels fall into groups of GROUP that lie r apart (q = GROUP r b + r j + m,
// with 0 <= m < r and j < GROUP); one fragment blurs a whole group, whose nine-tap windows
// share all but GROUP + 8 pixels, so each pixel costs 3 (or 2) reads instead of nine. The
// fragment writes pixel j of its group to layer j of a GROUP-layer target, at slot r b + m.
// Taps, weights, the clamp to the edge, the order of the sums and the rounding to 8 bits
// after each pass are those of the one-pixel blur (effect_blur.glsl). One stage per build:
//   ACROSS     the layer (canvas-sized) into groups along the rows;
//   DOWN       the row groups into groups down the columns;
//   COMPOSITE  each canvas pixel from its column group onto the canvas, at the layer opacity.
// With KERNEL the radius need not be whole (a reduced canvas scales the radius by the reduction):
// each tap then weighs the two pixels either side of it, as a filtered read does, so the pass
// is one fixed sum over whole-pixel offsets up to REACH either way. Its groups are GROUP
// neighbouring pixels (radius 1 in the slots), whose windows share all but GROUP + 2 REACH.
// The vertex stage (MORVANE_VERTEX) draws one triangle over the whole target; the fragments
// find their pixels by their window position.

#ifdef MORVANE_VERTEX
void main() {
    vec2 p = vec2(gl_VertexIndex == 1 ? 3.0 : -1.0, gl_VertexIndex == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
#else

layout(set = 0, binding = 1, std140) uniform GroupParams {
    ivec4 size;  // canvas width, canvas height, radius in pixels
    vec4 blend;  // layer opacity, 1 / radius
#ifdef KERNEL
    vec4 kernel[(2 * REACH + 4) / 4];  // the weights of offsets -REACH..REACH
#endif
} p;

const float w[5] = float[](0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162);

#include "group_slots.glsl"

// The slot of pixel `q` on an axis, and its layer.
ivec2 slot_of(int q) {
    return group_slot(q, p.size.z, p.blend.y, GROUP == 8 ? 3 : 2);
}

#ifdef ACROSS
layout(set = 0, binding = 0) uniform texture2D src_tex;  // the layer

vec4 read(int q, ivec2 at, ivec2 column) {
    return texelFetch(src_tex, ivec2(clamp(q, 0, p.size.x - 1), at.y), 0);
}
#endif

#ifdef DOWN
layout(set = 0, binding = 0) uniform texture2DArray src_tex;  // the row groups

vec4 read(int q, ivec2 at, ivec2 column) {
    return texelFetch(src_tex, ivec3(column.x, clamp(q, 0, p.size.y - 1), column.y), 0);
}
#endif

#if defined(ACROSS) || defined(DOWN)
layout(location = 0) out vec4 out_color[GROUP];

void main() {
    ivec2 at = ivec2(gl_FragCoord.xy);
    int r = p.size.z;
#ifdef ACROSS
    int slot = at.x;
    ivec2 column = ivec2(0);
#else
    int slot = at.y;
    ivec2 column = slot_of(at.x);  // where this canvas column's row groups keep it
#endif
    // The group's first pixel; its windows reach four radii either side of the group.
    int first = over_radius(slot, p.blend.y) * (GROUP - 1) * r + slot;
#ifdef KERNEL
    vec4 c[GROUP + 2 * REACH];
    for (int k = 0; k < GROUP + 2 * REACH; k++) {
        c[k] = read(first + k - REACH, at, column);
    }
    for (int j = 0; j < GROUP; j++) {
        vec4 result = vec4(0.0);
        for (int k = 0; k <= 2 * REACH; k++) {
            result += c[j + k] * p.kernel[k >> 2][k & 3];
        }
        out_color[j] = result;
    }
#else
    vec4 c[GROUP + 8];
    for (int k = 0; k < GROUP + 8; k++) {
        c[k] = read(first + (k - 4) * r, at, column);
    }
    for (int j = 0; j < GROUP; j++) {
        vec4 result = c[j + 4] * w[0];
        for (int i = 1; i < 5; i++) {
            result += (c[j + 4 + i] + c[j + 4 - i]) * w[i];
        }
        out_color[j] = result;
    }
#endif
}
#endif

#ifdef COMPOSITE
layout(set = 0, binding = 0) uniform texture2DArray src_tex;  // the column groups
layout(location = 0) out vec4 out_color;

void main() {
    ivec2 at = ivec2(gl_FragCoord.xy);
    ivec2 row = slot_of(at.y);
    out_color = texelFetch(src_tex, ivec3(at.x, row.x, row.y), 0) * p.blend.x;
}
#endif
#endif

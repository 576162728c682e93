#version 450
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_EXT_control_flow_attributes : require
// Canvas RGBA8 to planar YUV 4:2:0, studio range, in the matrix the parameters give (BT.601
// or BT.709), in one dispatch that writes all three planes as tightly packed bytes, four
// samples to each u32 word (the first sample in the low byte). A canvas made of whole 8 x 2 blocks is converted one block per invocation.
// Any other size is converted one output word per invocation: the invocations below the luma word count
// fill y_out, the next ones fill the same word of u_out and v_out together (both need the
// same 2 x 2 average); words run along the planes' rows, and the bytes after the last
// sample of a plane are padding.

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(set = 0, binding = 0) uniform texture2D canvas_tex;
layout(set = 0, binding = 1, std430) buffer YOut { uint y_out[]; };
layout(set = 0, binding = 2, std430) buffer UOut { uint u_out[]; };
layout(set = 0, binding = 3, std430) buffer VOut { uint v_out[]; };
layout(set = 0, binding = 4, std140) uniform RgbaToYuvParams {
    uint width;
    uint height;
    uint y_stride;  // bytes per luma row (the width)
    uint uv_stride; // bytes per chroma row (half the width, rounded down)
    // The blocks to convert, for canvases of whole 8 x 2 blocks: a rectangle of
    // region_columns x region_rows blocks whose top-left pixel is (origin_x, origin_y).
    uint origin_x;
    uint origin_y;
    uint region_columns;
    uint region_rows;
    // The matrix's rows in 8-bit fixed point (R, G, B weights; see support/yuv_matrix.hpp).
    uvec4 luma_row;
    ivec4 cb_row;
    ivec4 cr_row;
} params;

#if defined(OVER_GROUPS) || defined(COLUMN_GROUPS)
// A blurred top layer still in its column groups (see blur_groups.glsl): each pixel is
// blended premultiplied over the canvas here, as its composite pass would have drawn it,
// saving that pass's full-frame write and this pass's read of it.
layout(set = 0, binding = 5) uniform texture2DArray groups_tex;
layout(set = 0, binding = 6, std140) uniform OverGroupsParams {
    ivec4 shape;     // radius, log2 of the group size, 1 when the canvas below is only the background
    vec4 blend;      // layer opacity, 1 / radius
    vec4 background; // the canvas background, 0-1, opaque
} g;

#include "group_slots.glsl"

vec4 canvas_at(uint x, uint y) {
    ivec2 row = group_slot(int(y), g.shape.x, g.blend.y, g.shape.y);
    vec4 top = texelFetch(groups_tex, ivec3(int(x), row.x, row.y), 0) * g.blend.x;
    vec4 below = g.shape.z != 0 ? g.background : texelFetch(canvas_tex, ivec2(x, y), 0);
    return clamp(top + below * (1.0 - top.a), 0.0, 1.0);
}
#else
vec4 canvas_at(uint x, uint y) {
    return texelFetch(canvas_tex, ivec2(x, y), 0);
}
#endif

#ifdef COLUMN_GROUPS
// The blurred top layer still in its row groups: this pass also blurs it down the columns
// (as the column pass of blur_groups.glsl would) and blends it over the canvas, saving the
// column pass's writes and this pass's read of them. GROUP is 8, the radius even.
const float w[5] = float[](0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162);

// The premultiplied value the column pass stores for a pixel, blended over the canvas, in bytes.
vec3 blended_bytes(vec4 blurred, uint x, uint y) {
    // The column pass's 8-bit target rounds to the nearest step.
    vec4 stored = roundEven(clamp(blurred, 0.0, 1.0) * 255.0) * (1.0 / 255.0);
    vec4 top = stored * g.blend.x;
    vec4 below = g.shape.z != 0 ? g.background : texelFetch(canvas_tex, ivec2(x, y), 0);
    return round(clamp(top + below * (1.0 - top.a), 0.0, 1.0).rgb * 255.0);
}
#endif

// The canvas holds 8-bit values; rounding the normalised texel back to its byte keeps
// luma bit-identical with the CPU conversion.
vec3 bytes_at(uint x, uint y) {
    return round(canvas_at(x, y).rgb * 255.0);
}

uint luma_of(vec3 bytes) {
    uvec3 c = uvec3(bytes);
    uvec3 k = params.luma_row.xyz;
    return clamp(((k.r * c.r + k.g * c.g + k.b * c.b + 128u) >> 8) + 16u, 16u, 235u);
}

uint luma_at(uint x, uint y) {
    return luma_of(bytes_at(x, y));
}

// Cb and Cr of the average of a block's pixels.
uvec2 chroma_of(vec3 sum, float count) {
    vec3 m = sum / count;
    // Every term is a multiple of a quarter well below 2^24: the sums are exact in any order.
    vec3 kb = vec3(params.cb_row.xyz);
    vec3 kr = vec3(params.cr_row.xyz);
    float cb = clamp((kb.r * m.r + kb.g * m.g + kb.b * m.b + 128.0) / 256.0 + 128.0, 16.0, 240.0);
    float cr = clamp((kr.r * m.r + kr.g * m.g + kr.b * m.b + 128.0) / 256.0 + 128.0, 16.0, 240.0);
    return uvec2(uint(cb), uint(cr));
}

// The chroma sample whose block has its top-left pixel at (x, y): the exact average of the
// block's pixels that lie inside the canvas.
uvec2 chroma_at(uint x, uint y) {
    vec3 sum = bytes_at(x, y);
    float count = 1.0;
    if (x + 1u < params.width) { sum += bytes_at(x + 1u, y); count += 1.0; }
    if (y + 1u < params.height) { sum += bytes_at(x, y + 1u); count += 1.0; }
    if (x + 1u < params.width && y + 1u < params.height) { sum += bytes_at(x + 1u, y + 1u); count += 1.0; }
    return chroma_of(sum, count);
}

// Canvases a whole number of 8 x 2 blocks in size (every usual video size): one invocation
// per block of the region reads each pixel once and writes two luma words in each of its two rows and one
// word of each chroma plane, all word-aligned.
void convert_block(uint block) {
    if (block >= params.region_columns * params.region_rows) {
        return;
    }
    uint x0 = params.origin_x + (block % params.region_columns) * 8u;
    uint y0 = params.origin_y + (block / params.region_columns) * 2u;
    uvec4 luma = uvec4(0u);  // top row words 0 and 1, bottom row words 0 and 1
    uint packed_u = 0u;
    uint packed_v = 0u;
    for (uint k = 0u; k < 4u; ++k) {
        uint x = x0 + 2u * k;
        vec3 a = bytes_at(x, y0);
        vec3 b = bytes_at(x + 1u, y0);
        vec3 c = bytes_at(x, y0 + 1u);
        vec3 d = bytes_at(x + 1u, y0 + 1u);
        uint word = k / 2u;
        uint shift = 16u * (k % 2u);
        luma[word] |= (luma_of(a) | (luma_of(b) << 8)) << shift;
        luma[word + 2u] |= (luma_of(c) | (luma_of(d) << 8)) << shift;
        // Summed in the same order as chroma_at, so both layouts give the same bytes.
        vec3 sum = a;
        sum += b;
        sum += c;
        sum += d;
        uvec2 chroma = chroma_of(sum, 4.0);
        packed_u |= chroma.x << (8u * k);
        packed_v |= chroma.y << (8u * k);
    }
    uint top = (y0 * params.y_stride + x0) / 4u;
    uint bottom = top + params.y_stride / 4u;
    y_out[top] = luma.x;
    y_out[top + 1u] = luma.y;
    y_out[bottom] = luma.z;
    y_out[bottom + 1u] = luma.w;
    uint chroma_word = ((y0 / 2u) * params.uv_stride + x0 / 2u) / 4u;
    u_out[chroma_word] = packed_u;
    v_out[chroma_word] = packed_v;
}

#ifdef COLUMN_GROUPS
// One invocation per eight columns and pair of neighbouring slots of a column group (rows
// first + j r and first + j r + 1 for j < GROUP, first even): sixteen rows of eight pixels,
// every chroma sample of them, two luma words a row and one chroma word a row pair. The
// columns and rows go round one loop over a single copy of the blur, so that the program
// stays small enough for a CPU driver to compile quickly; the accumulators are only ever
// indexed by the unrolled group position.
void convert_column_groups(uint index) {
    int r = g.shape.x;
    uint columns = params.width / 8u;
    uint pair = index / columns;
    int first = GROUP * r * int(pair / uint(r / 2)) + 2 * int(pair % uint(r / 2));
    if (first >= int(params.height)) {
        return;
    }
    uint x0 = (index % columns) * 8u;
    uvec2 top_words[GROUP];     // rows first + j r: words 0 and 1
    uvec2 bottom_words[GROUP];  // rows first + j r + 1
    uint packed_u[GROUP];
    uint packed_v[GROUP];
    vec3 sum[GROUP];  // the chroma block being read, in bytes
    [[unroll]] for (int j = 0; j < GROUP; j++) {
        top_words[j] = uvec2(0u);
        bottom_words[j] = uvec2(0u);
        packed_u[j] = 0u;
        packed_v[j] = 0u;
        sum[j] = vec3(0.0);
    }
    int last_row = int(params.height) - 1;
    // Column by column, the top row of each pair, then the bottom one.
    [[dont_unroll]] for (uint n = 0u; n < 16u; ++n) {
        uint dx = n >> 1u;
        uint row = n & 1u;
        uint x = x0 + dx;
        ivec2 column = group_slot(int(x), r, g.blend.y, g.shape.y);
        int f = first + int(row);
        vec4 c[GROUP + 8];
        [[unroll]] for (int t = 0; t < GROUP + 8; t++) {
            c[t] = texelFetch(groups_tex, ivec3(column.x, clamp(f + (t - 4) * r, 0, last_row), column.y), 0);
        }
        uint shift = 8u * (dx % 4u);
        [[unroll]] for (int j = 0; j < GROUP; j++) {
            vec4 blurred = c[j + 4] * w[0];
            [[unroll]] for (int i = 1; i < 5; i++) {
                blurred += (c[j + 4 + i] + c[j + 4 - i]) * w[i];
            }
            vec3 bytes = blended_bytes(blurred, x, uint(min(f + j * r, last_row)));
            uint add = luma_of(bytes) << shift;
            uvec2 word = dx < 4u ? uvec2(add, 0u) : uvec2(0u, add);
            if (row == 0u) {
                top_words[j] |= word;
            } else {
                bottom_words[j] |= word;
            }
            // Whole bytes: the sum is exact in any order.
            sum[j] += bytes;
        }
        if ((n & 3u) == 3u) {
            // Both rows of both columns of a chroma block are in.
            [[unroll]] for (int j = 0; j < GROUP; j++) {
                uvec2 chroma = chroma_of(sum[j], 4.0);
                packed_u[j] |= chroma.x << (8u * (dx / 2u));
                packed_v[j] |= chroma.y << (8u * (dx / 2u));
                sum[j] = vec3(0.0);
            }
        }
    }
    [[unroll]] for (int j = 0; j < GROUP; j++) {
        uint y = uint(first + j * r);
        if (y < params.height) {
            uint top = (y * params.y_stride + x0) / 4u;
            uint bottom = top + params.y_stride / 4u;
            y_out[top] = top_words[j].x;
            y_out[top + 1u] = top_words[j].y;
            y_out[bottom] = bottom_words[j].x;
            y_out[bottom + 1u] = bottom_words[j].y;
            uint chroma_word = ((y / 2u) * params.uv_stride + x0 / 2u) / 4u;
            u_out[chroma_word] = packed_u[j];
            v_out[chroma_word] = packed_v[j];
        }
    }
}
#endif

void main() {
    uint word = gl_GlobalInvocationID.y * (gl_NumWorkGroups.x * gl_WorkGroupSize.x) + gl_GlobalInvocationID.x;
#ifdef COLUMN_GROUPS
    convert_column_groups(word);
    return;
#endif
    if (params.y_stride % 8u == 0u && params.height % 2u == 0u) {
        convert_block(word);
        return;
    }
    uint luma_bytes = params.y_stride * params.height;
    uint luma_words = (luma_bytes + 3u) / 4u;
    if (word < luma_words) {
        uint i = word * 4u;
        uint x = i % params.y_stride;
        uint y = i / params.y_stride;
        uint packed = 0u;
        for (uint k = 0u; k < 4u && i + k < luma_bytes; ++k) {
            packed |= luma_at(x, y) << (8u * k);
            if (++x == params.y_stride) {
                x = 0u;
                ++y;
            }
        }
        y_out[word] = packed;
        return;
    }

    // An odd last column or row has no chroma sample of its own.
    uint chroma_bytes = params.uv_stride * (params.height / 2u);
    uint chroma_word = word - luma_words;
    if (chroma_word * 4u >= chroma_bytes) {
        return;
    }
    uint i = chroma_word * 4u;
    uint cx = i % params.uv_stride;
    uint cy = i / params.uv_stride;
    uint packed_u = 0u;
    uint packed_v = 0u;
    for (uint k = 0u; k < 4u && i + k < chroma_bytes; ++k) {
        uvec2 c = chroma_at(cx * 2u, cy * 2u);
        packed_u |= c.x << (8u * k);
        packed_v |= c.y << (8u * k);
        if (++cx == params.uv_stride) {
            cx = 0u;
            ++cy;
        }
    }
    u_out[chroma_word] = packed_u;
    v_out[chroma_word] = packed_v;
}

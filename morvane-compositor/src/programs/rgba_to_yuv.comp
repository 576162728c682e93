#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Canvas RGBA8 to planar YUV 4:2:0, BT.601 studio range, one invocation per pixel.

layout(local_size_x = 8, local_size_y = 8, local_size_z = 1) in;

layout(set = 0, binding = 0) uniform texture2D canvas_tex;
layout(set = 0, binding = 1, std430) buffer YOut { uint y_out[]; };
layout(set = 0, binding = 2, std430) buffer UOut { uint u_out[]; };
layout(set = 0, binding = 3, std430) buffer VOut { uint v_out[]; };
layout(set = 0, binding = 4, std140) uniform RgbaToYuvParams {
    uint width;
    uint height;
    uint y_stride;
    uint uv_stride;
} params;

// The canvas holds 8-bit values; rounding the normalised texel back to its byte keeps
// luma bit-identical with the CPU conversion.
vec3 bytes_at(uint x, uint y) {
    return round(texelFetch(canvas_tex, ivec2(x, y), 0).rgb * 255.0);
}

void main() {
    uint x = gl_GlobalInvocationID.x;
    uint y = gl_GlobalInvocationID.y;
    if (x >= params.width || y >= params.height) {
        return;
    }
    uvec3 c = uvec3(bytes_at(x, y));
    uint luma = ((66u * c.r + 129u * c.g + 25u * c.b + 128u) >> 8) + 16u;
    y_out[y * params.y_stride + x] = clamp(luma, 16u, 235u);

    // An odd last column or row has no chroma sample of its own.
    if ((x & 1u) != 0u || (y & 1u) != 0u || x / 2u >= params.uv_stride || y / 2u >= params.height / 2u) {
        return;
    }
    vec3 sum = vec3(c);
    float count = 1.0;
    if (x + 1u < params.width) { sum += bytes_at(x + 1u, y); count += 1.0; }
    if (y + 1u < params.height) { sum += bytes_at(x, y + 1u); count += 1.0; }
    if (x + 1u < params.width && y + 1u < params.height) { sum += bytes_at(x + 1u, y + 1u); count += 1.0; }
    vec3 m = sum / count;
    float cb = clamp((-38.0 * m.r - 74.0 * m.g + 112.0 * m.b + 128.0) / 256.0 + 128.0, 16.0, 240.0);
    float cr = clamp((112.0 * m.r - 94.0 * m.g - 18.0 * m.b + 128.0) / 256.0 + 128.0, 16.0, 240.0);
    uint i = (y / 2u) * params.uv_stride + x / 2u;
    u_out[i] = uint(cb);
    v_out[i] = uint(cr);
}

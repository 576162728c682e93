#version 450
// Placed YUV 4:2:0 picture converted to RGB in its own matrix, studio or full range.

layout(set = 0, binding = 4, std140) uniform PlacementUniforms {
    vec4 linear_map;
    vec4 trans_opacity; // translation x, y; opacity; full-range flag
    vec4 uv_rect;
    // The matrix's Cr-to-red, Cb-to-green, Cr-to-green and Cb-to-blue coefficients, already
    // stretched to full range and times 256 for a studio-range picture.
    vec4 chroma;
} u;

#ifdef MORVANE_VERTEX
layout(location = 0) out vec2 v_uv;
const vec2 corners[6] = vec2[](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(-0.5, 0.5),
                               vec2(-0.5, 0.5), vec2(0.5, -0.5), vec2(0.5, 0.5));
void main() {
    vec2 c = corners[gl_VertexIndex];
    gl_Position = vec4(u.linear_map.x * c.x + u.linear_map.z * c.y + u.trans_opacity.x,
                       u.linear_map.y * c.x + u.linear_map.w * c.y + u.trans_opacity.y, 0.0, 1.0);
    v_uv = u.uv_rect.xy + (u.uv_rect.zw - u.uv_rect.xy) * (c + 0.5);
}
#else
layout(set = 0, binding = 0) uniform texture2D y_tex;
layout(set = 0, binding = 1) uniform texture2D uv_tex;  // Cb in red, Cr in green
// The luma plane's sampler is a nearest one when the picture is drawn texel for texel,
// where every luma read lies on a texel centre.
layout(set = 0, binding = 2) uniform sampler luma_sampler;
layout(set = 0, binding = 3) uniform sampler layer_sampler;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
void main() {
    // The half-size chroma planes are addressed with the same normalised coordinate.
    float Y = texture(sampler2D(y_tex, luma_sampler), v_uv).r * 255.0;
    vec2 chroma = texture(sampler2D(uv_tex, layer_sampler), v_uv).rg * 255.0 - 128.0;
    float cb = chroma.x;
    float cr = chroma.y;
    vec3 rgb;
    vec4 k = u.chroma;
    if (u.trans_opacity.w > 0.5) {
        rgb = vec3(Y + k.x * cr, Y - k.y * cb - k.z * cr, Y + k.w * cb);
    } else {
        float y = Y - 16.0;
        rgb = vec3((298.0 * y + k.x * cr + 128.0) / 256.0,
                   (298.0 * y - k.y * cb - k.z * cr + 128.0) / 256.0,
                   (298.0 * y + k.w * cb + 128.0) / 256.0);
    }
    rgb = clamp(rgb, 0.0, 255.0);
    out_color = vec4(rgb / 255.0, u.trans_opacity.z);
}
#endif

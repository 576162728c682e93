#version 450
// Placed RGBA raster (straight alpha), scaled by the layer opacity.

layout(set = 0, binding = 2, std140) uniform PlacementUniforms {
    vec4 linear_map;    // m00, m10, m01, m11
    vec4 trans_opacity; // translation x, y; opacity; full-range flag
    vec4 uv_rect;       // u0, v0, u1, v1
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
layout(set = 0, binding = 0) uniform texture2D layer_tex;
layout(set = 0, binding = 1) uniform sampler layer_sampler;
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
void main() {
    vec4 c = texture(sampler2D(layer_tex, layer_sampler), v_uv);
    out_color = vec4(c.rgb, c.a * u.trans_opacity.z);
}
#endif

#version 450
// Placed solid colour: the quad of the layer filled with one straight-alpha colour.

layout(set = 0, binding = 0, std140) uniform SolidUniforms {
    vec4 color;         // straight alpha
    vec4 linear_map;    // m00, m10, m01, m11: unit quad corner to clip space
    vec4 trans_opacity; // translation x, y; opacity; unused
    vec4 uv_rect;       // not read here
} u;

#ifdef MORVANE_VERTEX
const vec2 corners[6] = vec2[](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(-0.5, 0.5),
                               vec2(-0.5, 0.5), vec2(0.5, -0.5), vec2(0.5, 0.5));
void main() {
    vec2 c = corners[gl_VertexIndex];
    gl_Position = vec4(u.linear_map.x * c.x + u.linear_map.z * c.y + u.trans_opacity.x,
                       u.linear_map.y * c.x + u.linear_map.w * c.y + u.trans_opacity.y, 0.0, 1.0);
}
#else
layout(location = 0) out vec4 out_color;
void main() {
    out_color = vec4(u.color.rgb, u.color.a * u.trans_opacity.z);
}
#endif

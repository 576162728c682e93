#version 450
// Shared by every effect and transition program: the parameter block, the four bindings
// and the full-screen triangle. Compiled alone as the vertex stage; each effect and
// transition program is appended to it for the fragment stage.

#ifdef MORVANE_VERTEX
layout(location = 0) out vec2 v_uv;
void main() {
    // One oversized triangle (-1,-1), (3,-1), (-1,3); v = 0 is the top row.
    vec2 p = vec2(gl_VertexIndex == 1 ? 3.0 : -1.0, gl_VertexIndex == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 0.0, 1.0);
    v_uv = vec2((p.x + 1.0) * 0.5, (1.0 - p.y) * 0.5);
}
#else
layout(set = 0, binding = 0) uniform texture2D src_tex;  // previous pass, or the incoming side
layout(set = 0, binding = 1) uniform texture2D orig_tex; // unprocessed input, or the outgoing side
layout(set = 0, binding = 2) uniform sampler fx_sampler;
// Distances are counted in pixels of the canvas at its full size (`resolution`); a canvas
// drawn reduced (the preview) covers `reduction` of those pixels with each of its own, so a
// distance in texture coordinates is the same at every size.
layout(set = 0, binding = 3, std140) uniform EffectParams {
    vec4 resolution; // full-size width, height, 1 / width, 1 / height
    vec4 p0;         // parameter slots 0-3 (transition: progress, 0, 0, 0)
    vec4 p1;         // parameter slots 4-7
    vec4 pass_info;  // pass index, pass count, onto-canvas flag (1 or 0), layer opacity
    vec4 reduction;  // full-size pixels per drawn pixel across, down (1, 1 at full size), and their inverses
} fx;

layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;

vec4 src(vec2 q) {
    return texture(sampler2D(src_tex, fx_sampler), q);
}
vec4 orig(vec2 q) {
    return texture(sampler2D(orig_tex, fx_sampler), q);
}
// The program's own main becomes fx_pass_main; the footer's main runs it and, for a pass
// drawn straight onto the canvas, does what the separate composite would have done.
#define main fx_pass_main
#endif

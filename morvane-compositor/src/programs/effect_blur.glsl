// Separable nine-tap Gaussian: pass 0 horizontal, pass 1 vertical; taps spread by the radius.
// A whole-number radius puts every tap on a texel centre, and the compositor then binds a
// nearest sampler: the same pixels, read for less.
void main() {
    float radius = max(fx.p0.x, 0.0);
    vec2 d = fx.pass_info.x <= 0.5 ? vec2(fx.resolution.z, 0.0) : vec2(0.0, fx.resolution.w);
    const float w[5] = float[](0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162);
    vec4 result = src(v_uv) * w[0];
    for (int i = 1; i < 5; i++) {
        vec2 o = d * float(i) * radius;
        result += (src(v_uv + o) + src(v_uv - o)) * w[i];
    }
    out_color = result;
}

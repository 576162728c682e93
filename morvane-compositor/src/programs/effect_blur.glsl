// Separable nine-tap Gaussian: pass 0 horizontal, pass 1 vertical; taps spread by the radius.
const float blur_weights[5] = float[](0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162);

void main() {
    float radius = max(fx.p0.x, 0.0);
    bool vertical = fx.pass_info.x > 0.5;
    // A whole-pixel radius puts every tap on a texel centre, where the filtered sample is the
    // texel itself: fetching the texels (clamped to the edge, as the sampler does) gives the
    // same sum for a fraction of the filtering work.
    if (radius == floor(radius) && radius <= 8192.0) {
        ivec2 last = textureSize(sampler2D(src_tex, fx_sampler), 0) - 1;
        ivec2 p = ivec2(gl_FragCoord.xy);
        ivec2 step = vertical ? ivec2(0, int(radius)) : ivec2(int(radius), 0);
        vec4 sum = texelFetch(sampler2D(src_tex, fx_sampler), p, 0) * blur_weights[0];
        for (int i = 1; i < 5; i++) {
            ivec2 o = step * i;
            sum += (texelFetch(sampler2D(src_tex, fx_sampler), clamp(p + o, ivec2(0), last), 0) +
                    texelFetch(sampler2D(src_tex, fx_sampler), clamp(p - o, ivec2(0), last), 0)) *
                   blur_weights[i];
        }
        out_color = sum;
        return;
    }
    vec2 d = vertical ? vec2(0.0, fx.resolution.w) : vec2(fx.resolution.z, 0.0);
    vec4 result = src(v_uv) * blur_weights[0];
    for (int i = 1; i < 5; i++) {
        vec2 o = d * float(i) * radius;
        result += (src(v_uv + o) + src(v_uv - o)) * blur_weights[i];
    }
    out_color = result;
}

// Red and blue pushed apart radially from the centre.
void main() {
    float k = clamp(fx.p0.x, 0.0, 1.0) * 0.02;
    vec2 d = v_uv - vec2(0.5, 0.5);
    vec4 c = src(v_uv);
    out_color = vec4(src(v_uv + d * k).r, c.g, src(v_uv - d * k).b, c.a);
}

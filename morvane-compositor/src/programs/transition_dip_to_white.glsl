void main() {
    float p = fx.p0.x;
    const vec4 white = vec4(1.0);
    if (p < 0.5) {
        vec4 from_c = orig(v_uv);
        out_color = from_c + (white - from_c) * (2.0 * p);
    } else {
        out_color = white + (src(v_uv) - white) * (2.0 * p - 1.0);
    }
}

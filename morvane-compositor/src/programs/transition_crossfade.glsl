void main() {
    float p = fx.p0.x;
    vec4 from_c = orig(v_uv);
    vec4 to_c = src(v_uv);
    out_color = from_c + (to_c - from_c) * p;
}

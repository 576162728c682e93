// Darkens towards the corners; alpha is kept.
void main() {
    float amount = clamp(fx.p0.x, 0.0, 1.0);
    vec4 c = src(v_uv);
    float d = distance(v_uv, vec2(0.5, 0.5)) * 1.4142135624;
    float factor = 1.0 - amount * smoothstep(0.4, 1.0, d);
    out_color = vec4(c.rgb * factor, c.a);
}

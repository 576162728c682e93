// Sixteen samples along the ray from the centre.
void main() {
    float amount = clamp(fx.p0.x, 0.0, 1.0);
    vec2 d = v_uv - vec2(0.5, 0.5);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 16; i++) {
        float t = float(i) / 15.0 - 0.5;
        sum += src(vec2(0.5, 0.5) + d * (1.0 + t * amount * 0.5));
    }
    out_color = sum / 16.0;
}

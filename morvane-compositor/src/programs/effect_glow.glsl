// Pass 0 gathers the bright parts around each pixel; pass 1 adds them to the unprocessed layer.
float luma(vec3 c) {
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}
void main() {
    float threshold = clamp(fx.p0.x, 0.0, 1.0);
    float intensity = max(fx.p0.y, 0.0);
    if (fx.pass_info.x < 0.5) {
        vec2 t = fx.resolution.zw * 2.0;
        float headroom = max(1.0 - threshold, 0.001);
        vec3 sum = vec3(0.0);
        for (int i = -2; i <= 2; i++) {
            for (int j = -2; j <= 2; j++) {
                vec3 s = src(v_uv + vec2(float(i), float(j)) * t).rgb;
                sum += s * max(luma(s) - threshold, 0.0) / headroom;
            }
        }
        out_color = vec4(sum / 25.0, 1.0);
    } else {
        vec4 o = orig(v_uv);
        out_color = vec4(o.rgb + src(v_uv).rgb * intensity, o.a);
    }
}

// Unsharp mask against the four direct neighbours; colour stays within the premultiplied range.
void main() {
    float amount = max(fx.p0.x, 0.0);
    vec4 c = src(v_uv);
    vec4 n = src(v_uv + vec2(0.0, fx.resolution.w)) + src(v_uv - vec2(0.0, fx.resolution.w))
           + src(v_uv + vec2(fx.resolution.z, 0.0)) + src(v_uv - vec2(fx.resolution.z, 0.0));
    vec4 s = c * (1.0 + 4.0 * amount) - n * amount;
    out_color = vec4(clamp(s.rgb, vec3(0.0), vec3(c.a)), c.a);
}

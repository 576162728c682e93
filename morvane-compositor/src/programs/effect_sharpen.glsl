// Unsharp mask against the four direct neighbours; colour stays within the premultiplied range.
// Drawn reduced, the neighbours are the drawn pixels next to this one, `reduction` full-size
// pixels away: the difference to them grows with the square of that distance where the
// picture is smooth, so each axis's strength is divided by its square. (Neighbours one
// full-size pixel away, read between drawn pixels, or a strength divided by the distance
// alone, both sharpen the reduced picture well beyond the full-size one scaled down.)
void main() {
    float amount = max(fx.p0.x, 0.0);
    vec2 reduction = max(fx.reduction.xy, vec2(1.0));
    vec2 strength = amount / (reduction * reduction);
    vec2 step = fx.resolution.zw * reduction;
    vec4 c = src(v_uv);
    if (fx.reduction.x <= 1.0 && fx.reduction.y <= 1.0) {
        vec4 n = src(v_uv + vec2(0.0, fx.resolution.w)) + src(v_uv - vec2(0.0, fx.resolution.w))
               + src(v_uv + vec2(fx.resolution.z, 0.0)) + src(v_uv - vec2(fx.resolution.z, 0.0));
        vec4 s = c * (1.0 + 4.0 * amount) - n * amount;
        out_color = vec4(clamp(s.rgb, vec3(0.0), vec3(c.a)), c.a);
        return;
    }
    vec4 across = src(v_uv + vec2(step.x, 0.0)) + src(v_uv - vec2(step.x, 0.0));
    vec4 down = src(v_uv + vec2(0.0, step.y)) + src(v_uv - vec2(0.0, step.y));
    vec4 s = c * (1.0 + 2.0 * strength.x + 2.0 * strength.y) - across * strength.x - down * strength.y;
    out_color = vec4(clamp(s.rgb, vec3(0.0), vec3(c.a)), c.a);
}

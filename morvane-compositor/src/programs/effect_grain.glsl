// One noise value per full-size pixel, scaled by coverage so transparent pixels stay
// transparent. The value is a hash of the pixel's centre, exact in floating point, so a
// reduced canvas reads the same noise field: each of its pixels is the mean of the grained
// full-size pixels it covers, each weighed by the share it covers and clamped on its own, as
// the full-size picture scaled down holds it.
float hash2(vec2 p) {
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}
vec3 grained(vec4 c, vec2 pixel, float seed, float amount) {
    float n = (hash2(pixel + 0.5 + vec2(seed, seed * 2.0)) - 0.5) * amount;
    return clamp(c.rgb + n * c.a, vec3(0.0), vec3(c.a));
}
void main() {
    float amount = clamp(fx.p0.x, 0.0, 1.0);
    float seed = fx.p0.y;
    vec4 c = src(v_uv);
    vec2 p = v_uv * fx.resolution.xy;
    if (fx.reduction.x <= 1.0 && fx.reduction.y <= 1.0) {
        out_color = vec4(grained(c, floor(p), seed, amount), c.a);
        return;
    }
    vec2 half_patch = 0.5 * fx.reduction.xy;
    vec2 lo = p - half_patch;
    vec2 hi = p + half_patch;
    vec2 first = floor(lo);
    // Past 16 pixels a side (a canvas over 11,000 lines shown at 720) the patch's first
    // 16 stand for it.
    ivec2 count = min(ivec2(ceil(hi) - first), ivec2(16));
    vec3 sum = vec3(0.0);
    float total = 0.0;
    for (int j = 0; j < count.y; j++) {
        float y = first.y + float(j);
        float wy = max(min(hi.y, y + 1.0) - max(lo.y, y), 0.0);
        for (int i = 0; i < count.x; i++) {
            float x = first.x + float(i);
            float w = wy * max(min(hi.x, x + 1.0) - max(lo.x, x), 0.0);
            sum += grained(c, vec2(x, y), seed, amount) * w;
            total += w;
        }
    }
    out_color = vec4(sum / max(total, 1e-6), c.a);
}

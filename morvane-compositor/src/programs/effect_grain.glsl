// Per-pixel noise, scaled by coverage so transparent pixels stay transparent.
float hash2(vec2 p) {
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}
void main() {
    float amount = clamp(fx.p0.x, 0.0, 1.0);
    float seed = fx.p0.y;
    vec4 c = src(v_uv);
    float n = (hash2(v_uv * fx.resolution.xy + vec2(seed, seed * 2.0)) - 0.5) * amount;
    out_color = vec4(clamp(c.rgb + n * c.a, vec3(0.0), vec3(c.a)), c.a);
}

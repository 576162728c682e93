// Horizontal bands jump sideways at random, with a red/blue split.
float hash(float x) {
    return fract(sin(x * 12.9898) * 43758.5453);
}
void main() {
    float amount = clamp(fx.p0.x, 0.0, 1.0);
    float seed = fx.p0.y;
    float band = floor(v_uv.y * 24.0);
    float r = hash(band + seed * 57.0);
    float jump = (r >= 0.7 ? 1.0 : 0.0) * (hash(band * 1.7 + seed) - 0.5) * amount * 0.2;
    vec2 q = vec2(v_uv.x + jump, v_uv.y);
    float o = amount * 0.012;
    vec4 c = src(q);
    out_color = vec4(src(q + vec2(o, 0.0)).r, c.g, src(q - vec2(o, 0.0)).b, c.a);
}

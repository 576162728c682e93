// Samples each cell at its centre.
void main() {
    float cell = max(fx.p0.x, 1.0);
    vec2 p = v_uv * fx.resolution.xy;
    vec2 q = (floor(p / cell) + 0.5) * cell;
    out_color = src(q * fx.resolution.zw);
}

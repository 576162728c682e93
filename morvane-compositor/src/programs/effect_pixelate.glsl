// Samples each cell at its centre. Drawn reduced, a pixel covers a patch of full-size
// pixels that may straddle cells: it takes each cell by the share of the patch it covers,
// as the full-size picture scaled down would.
vec4 cell_colour(vec2 cell_index, float cell) {
    return src((cell_index + 0.5) * cell * fx.resolution.zw);
}

void main() {
    float cell = max(fx.p0.x, 1.0);
    vec2 p = v_uv * fx.resolution.xy;
    if (fx.reduction.x <= 1.0 && fx.reduction.y <= 1.0) {
        out_color = cell_colour(floor(p / cell), cell);
        return;
    }
    vec2 half_patch = 0.5 * max(fx.reduction.xy, vec2(1.0));
    vec2 lo = p - half_patch;
    vec2 hi = p + half_patch;
    ivec2 first = ivec2(floor(lo / cell));
    // A patch spans a few cells at most; a cell far smaller than a drawn pixel takes the
    // eight nearest the patch's start, weighed by what they cover.
    ivec2 count = min(ivec2(floor(hi / cell)) - first + 1, ivec2(8));
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int j = 0; j < count.y; j++) {
        float y0 = float(first.y + j) * cell;
        float wy = max(min(hi.y, y0 + cell) - max(lo.y, y0), 0.0);
        for (int i = 0; i < count.x; i++) {
            float x0 = float(first.x + i) * cell;
            float w = wy * max(min(hi.x, x0 + cell) - max(lo.x, x0), 0.0);
            if (w > 0.0) {
                sum += cell_colour(vec2(first + ivec2(i, j)), cell) * w;
                total += w;
            }
        }
    }
    out_color = sum / max(total, 1e-6);
}

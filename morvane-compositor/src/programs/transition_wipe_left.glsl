// The incoming side grows from the right edge.
void main() {
    float p = fx.p0.x;
    out_color = v_uv.x >= 1.0 - p ? src(v_uv) : orig(v_uv);
}

// The incoming side grows from the bottom.
void main() {
    float p = fx.p0.x;
    out_color = v_uv.y >= 1.0 - p ? src(v_uv) : orig(v_uv);
}

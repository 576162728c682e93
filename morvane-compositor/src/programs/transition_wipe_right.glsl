// The incoming side grows from the left edge.
void main() {
    float p = fx.p0.x;
    out_color = v_uv.x <= p ? src(v_uv) : orig(v_uv);
}

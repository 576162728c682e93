// The incoming side grows from the top.
void main() {
    float p = fx.p0.x;
    out_color = v_uv.y <= p ? src(v_uv) : orig(v_uv);
}

// The outgoing side slides out to the left while the incoming side pushes in from the right.
void main() {
    float p = fx.p0.x;
    if (v_uv.x < 1.0 - p) {
        out_color = orig(vec2(v_uv.x + p, v_uv.y));
    } else {
        out_color = src(vec2(v_uv.x - (1.0 - p), v_uv.y));
    }
}

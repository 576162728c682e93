// Folds one half of the picture onto the other; mode 0 left to right, 1 right to left,
// 2 top to bottom, anything else bottom to top.
void main() {
    int mode = int(fx.p0.x + 0.5);
    vec2 q = v_uv;
    if (mode == 0) {
        if (q.x > 0.5) q.x = 1.0 - q.x;
    } else if (mode == 1) {
        if (q.x < 0.5) q.x = 1.0 - q.x;
    } else if (mode == 2) {
        if (q.y > 0.5) q.y = 1.0 - q.y;
    } else {
        if (q.y < 0.5) q.y = 1.0 - q.y;
    }
    out_color = src(q);
}

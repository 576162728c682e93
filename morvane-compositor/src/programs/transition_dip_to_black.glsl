// Black is transparent in premultiplied form: the midpoint shows what lies below.
void main() {
    float p = fx.p0.x;
    if (p < 0.5) {
        out_color = orig(v_uv) * (1.0 - 2.0 * p);
    } else {
        out_color = src(v_uv) * (2.0 * p - 1.0);
    }
}

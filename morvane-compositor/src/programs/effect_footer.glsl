#undef main
// A last pass blended straight onto the canvas stands in for storing its result in an
// RGBA8 scratch target and compositing that at the layer opacity: the same clamp, the same
// rounding to 8 bits and the same scale, minus one full-frame write and read.
void main() {
    fx_pass_main();
    if (fx.pass_info.z > 0.5) {
        out_color = round(clamp(out_color, 0.0, 1.0) * 255.0) / 255.0 * fx.pass_info.w;
    }
}

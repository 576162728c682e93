// Where a blur group target keeps pixel q of an axis (see blur_groups.glsl), shared by the
// programs that write and read those targets. Groups hold 1 << size_shift pixels that lie
// `radius` apart; `inverse_radius` is 1 / radius.

// q / radius for 0 <= q, radius <= 8192, without an integer division (CPU drivers divide lane
// by lane): the product lies at least 0.5 / radius from the next whole number, far beyond its error.
int over_radius(int q, float inverse_radius) {
    return int(floor((float(q) + 0.5) * inverse_radius));
}

// The slot of pixel q, and its layer.
ivec2 group_slot(int q, int radius, float inverse_radius, int size_shift) {
    int d = over_radius(q, inverse_radius);
    return ivec2((d >> size_shift) * radius + q - d * radius, d & ((1 << size_shift) - 1));
}

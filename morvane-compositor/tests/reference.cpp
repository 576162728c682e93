/*
 * Draws effects, transitions and layer blending on the CPU in plain float arithmetic, and supplies
 * a test pattern and a frame comparison to go with them. A picture can go from bytes through
 * from_rgba8 and premultiply into effect_chain, which runs effect_pass once per pass and rounds in
 * between, then onto a canvas through composite_premultiplied and back to bytes through to_rgba8.
 * Effects expect premultiplied colour, and several clamp colour to alpha to keep it so. Reads at
 * fractional positions go through sample, which fixes the filtering and edge rules for effects and
 * transitions alike.
 */
#include "reference.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace morvane::compositor::testing {

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Px add(Px a, const Px& b) {
    for (int i = 0; i < 4; ++i) a[i] += b[i];
    return a;
}
Px scale(Px a, float s) {
    for (auto& c : a) c *= s;
    return a;
}
// The edges must differ, since their distance is the divisor. Between 0.4 and 1.0, x = 0.7 gives t
// = 0.5 and a result of 0.5.
float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
// Subtracting the floor keeps negative input in the 0 to 1 range: -0.25 gives 0.75. The hashes
// need this because a sine is negative half the time.
float fract(float x) { return x - std::floor(x); }

}  // namespace

// The mix of precisions is part of the result. The sine is taken in double, then cut to float
// before the multiplication, which magnifies a change in its last bits more than 43000 times, so
// computing it another way gives other noise.
float hash1(float x) { return fract(static_cast<float>(std::sin(static_cast<double>(x * 12.9898f))) * 43758.5453f); }
float hash2(float x, float y) {
    const float d = x * 12.9898f + y * 78.233f;
    return fract(static_cast<float>(std::sin(static_cast<double>(d))) * 43758.5453f);
}

FloatImage from_rgba8(const std::vector<std::uint8_t>& bytes, int width, int height) {
    FloatImage out(width, height);
    for (std::size_t i = 0; i < out.px.size(); ++i) {
        for (int c = 0; c < 4; ++c) out.px[i][c] = bytes[i * 4 + c] / 255.0f;
    }
    return out;
}

// Clamping comes before the cast because a value outside 0 to 1 would not fit the byte. Rounding
// to nearest makes this the inverse of from_rgba8 for every byte value.
std::vector<std::uint8_t> to_rgba8(const FloatImage& image) {
    std::vector<std::uint8_t> out(image.px.size() * 4);
    for (std::size_t i = 0; i < image.px.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
            out[i * 4 + c] = static_cast<std::uint8_t>(std::lround(clamp01(image.px[i][c]) * 255.0f));
        }
    }
    return out;
}

// Rounds to the 256 levels an 8-bit image can hold while staying in float: 0.5 becomes 128 / 255,
// about 0.502. Values outside 0 to 1 are cut off.
FloatImage quantize(const FloatImage& image) {
    FloatImage out = image;
    for (auto& p : out.px) {
        for (auto& c : p) c = std::round(clamp01(c) * 255.0f) / 255.0f;
    }
    return out;
}

// Bilinear read with texel centres at half positions, hence the shift by 0.5. In an image 4 wide,
// u = 0.5 gives x = 1.5, an even mix of texels 1 and 2, while u = 1.5 / 4 gives texel 1 alone.
Px sample(const FloatImage& image, float u, float v) {
    const float x = u * image.width - 0.5f;
    const float y = v * image.height - 0.5f;
    const float x0f = std::floor(x);
    const float y0f = std::floor(y);
    const float fx = x - x0f;
    const float fy = y - y0f;
    // Only the indices are clamped, after the weights are taken, so a read past the border repeats
    // the edge texel. At u = 0 the neighbours are -1 and 0, and both become 0.
    const auto cx = [&](float xi) { return std::clamp(static_cast<int>(xi), 0, image.width - 1); };
    const auto cy = [&](float yi) { return std::clamp(static_cast<int>(yi), 0, image.height - 1); };
    const Px& a = image.at(cx(x0f), cy(y0f));
    const Px& b = image.at(cx(x0f + 1), cy(y0f));
    const Px& c = image.at(cx(x0f), cy(y0f + 1));
    const Px& d = image.at(cx(x0f + 1), cy(y0f + 1));
    Px out;
    for (int i = 0; i < 4; ++i) {
        out[i] = (a[i] * (1 - fx) + b[i] * fx) * (1 - fy) + (c[i] * (1 - fx) + d[i] * fx) * fy;
    }
    return out;
}

FloatImage premultiply(const FloatImage& straight) {
    FloatImage out = straight;
    for (auto& p : out.px) {
        for (int c = 0; c < 3; ++c) p[c] *= p[3];
    }
    return out;
}

// Alpha is 1, so the background is the same in straight and premultiplied form.
FloatImage canvas_of(int width, int height, std::array<std::uint8_t, 3> background) {
    return FloatImage(width, height, Px{background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 1.0f});
}

// Source over canvas for premultiplied colour. Opacity scales alpha along with colour, so the
// canvas shows through by one minus the scaled alpha. Both images must have the same size, as they
// are walked by one index.
void composite_premultiplied(FloatImage& canvas, const FloatImage& scratch, float opacity) {
    for (std::size_t i = 0; i < canvas.px.size(); ++i) {
        const Px s = scale(scratch.px[i], opacity);
        for (int c = 0; c < 4; ++c) {
            canvas.px[i][c] = s[c] + canvas.px[i][c] * (1.0f - s[3]);
        }
    }
}

// The same blend for a source whose colour is not yet multiplied by its alpha. Alpha itself is not
// multiplied again: 0.5 over 0 must give 0.5, not 0.25.
void blend_straight(Px& dst, const Px& src) {
    for (int c = 0; c < 3; ++c) dst[c] = src[c] * src[3] + dst[c] * (1.0f - src[3]);
    dst[3] = src[3] + dst[3] * (1.0f - src[3]);
}

// Computes one pass into a new image, so a pixel never reads a neighbour already changed by the
// same pass. The pass index selects the direction of the blur and the stage of the glow; the other
// effects ignore it.
FloatImage effect_pass(const std::string& name, int pass_index, int pass_count, const FloatImage& src,
                       const FloatImage& orig, const std::array<float, 8>& params) {
    (void)pass_count;
    const int W = src.width;
    const int H = src.height;
    const float iw = 1.0f / W;
    const float ih = 1.0f / H;
    FloatImage out(W, H);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const float u = (x + 0.5f) / W;
            const float v = (y + 0.5f) / H;
            const auto s = [&](float qu, float qv) { return sample(src, qu, qv); };
            Px r{};
            if (name == "gaussian_blur") {
                // A negative radius counts as 0. All nine reads then fall on the pixel itself, and
                // as the weights sum to 1 the picture stays as it was.
                const float radius = std::max(params[0], 0.0f);
                const float dx = pass_index == 0 ? iw : 0.0f;
                const float dy = pass_index == 0 ? 0.0f : ih;
                const float w[5] = {0.2270270270f, 0.1945945946f, 0.1216216216f, 0.0540540541f, 0.0162162162f};
                r = scale(s(u, v), w[0]);
                for (int i = 1; i < 5; ++i) {
                    // The radius spreads the same nine reads instead of adding more: radius 4
                    // reads 4, 8, 12 and 16 pixels to either side, and a fractional radius reads
                    // between texels.
                    const float ox = dx * i * radius;
                    const float oy = dy * i * radius;
                    r = add(r, scale(add(s(u + ox, v + oy), s(u - ox, v - oy)), w[i]));
                }
            } else if (name == "vignette") {
                const float amount = clamp01(params[0]);
                const Px c = s(u, v);
                // The factor, the square root of 2, makes d equal 1 in the corners. Darkening
                // starts at 0.4, so the middle of the picture keeps its colour.
                const float d = std::hypot(u - 0.5f, v - 0.5f) * 1.4142135624f;
                const float f = 1.0f - amount * smoothstep(0.4f, 1.0f, d);
                r = {c[0] * f, c[1] * f, c[2] * f, c[3]};
            } else if (name == "sharpen") {
                const float amount = std::max(params[0], 0.0f);
                const Px c = s(u, v);
                const Px n = add(add(s(u, v + ih), s(u, v - ih)), add(s(u + iw, v), s(u - iw, v)));
                for (int i = 0; i < 3; ++i) {
                    // On a flat area the four neighbours sum to 4 * c and the amount cancels out.
                    // The upper bound is alpha, as premultiplied colour may not exceed it.
                    r[i] = std::clamp(c[i] * (1 + 4 * amount) - n[i] * amount, 0.0f, c[3]);
                }
                r[3] = c[3];
            } else if (name == "pixelate") {
                const float cell = std::max(params[0], 1.0f);
                // Finds the centre of the cell the pixel lies in. With cells of 5, pixels 0 to 4
                // read position 2.5, the centre of texel 2; with cells of 4 the centre is position
                // 2, a border, so the read blends the texels around it.
                const float qx = (std::floor(u * W / cell) + 0.5f) * cell;
                const float qy = (std::floor(v * H / cell) + 0.5f) * cell;
                r = s(qx * iw, qy * ih);
            } else if (name == "glitch") {
                const float amount = clamp01(params[0]);
                const float seed = params[1];
                const float band = std::floor(v * 24.0f);
                const float h = hash1(band + seed * 57.0f);
                // Only bands whose hash is at least 0.7 move, by at most 0.1 of the width either
                // way. A second hash with other factors sets the distance, so it does not simply
                // follow from the first.
                const float jump = (h >= 0.7f ? 1.0f : 0.0f) * (hash1(band * 1.7f + seed) - 0.5f) * amount * 0.2f;
                const float qu = u + jump;
                const float o = amount * 0.012f;
                const Px c = s(qu, v);
                r = {s(qu + o, v)[0], c[1], s(qu - o, v)[2], c[3]};
            } else if (name == "chromatic_aberration") {
                const float k = clamp01(params[0]) * 0.02f;
                const float dx = u - 0.5f;
                const float dy = v - 0.5f;
                const Px c = s(u, v);
                r = {s(u + dx * k, v + dy * k)[0], c[1], s(u - dx * k, v - dy * k)[2], c[3]};
            } else if (name == "grain") {
                const float amount = clamp01(params[0]);
                const float seed = params[1];
                const Px c = s(u, v);
                // Noise is taken at the pixel centre and lies within half the amount on either
                // side of 0. Scaling it by alpha below leaves clear pixels clear.
                const float n = (hash2(x + 0.5f + seed, y + 0.5f + seed * 2.0f) - 0.5f) * amount;
                for (int i = 0; i < 3; ++i) r[i] = std::clamp(c[i] + n * c[3], 0.0f, c[3]);
                r[3] = c[3];
            } else if (name == "glow") {
                const float threshold = clamp01(params[0]);
                const float intensity = std::max(params[1], 0.0f);
                const auto luma = [](const Px& p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; };
                if (pass_index == 0) {
                    // The floor of 0.001 prevents a division by zero at a threshold of 1. With
                    // threshold 0.5, a luma of 0.75 is weighed by 0.25 / 0.5 = 0.5.
                    const float headroom = std::max(1.0f - threshold, 0.001f);
                    Px sum{};
                    for (int i = -2; i <= 2; ++i) {
                        for (int j = -2; j <= 2; ++j) {
                            const Px t = s(u + i * iw * 2, v + j * ih * 2);
                            const float k = std::max(luma(t) - threshold, 0.0f) / headroom;
                            for (int ch = 0; ch < 3; ++ch) sum[ch] += t[ch] * k;
                        }
                    }
                    // The mean is over all 25 reads, dark ones included, so a small bright spot
                    // glows faintly. The second stage takes its alpha elsewhere, so 1 serves here.
                    r = {sum[0] / 25, sum[1] / 25, sum[2] / 25, 1.0f};
                } else {
                    const Px o = sample(orig, u, v);
                    const Px b = s(u, v);
                    r = {o[0] + b[0] * intensity, o[1] + b[1] * intensity, o[2] + b[2] * intensity, o[3]};
                }
            } else if (name == "zoom_blur") {
                const float amount = clamp01(params[0]);
                Px sum{};
                for (int i = 0; i < 16; ++i) {
                    // Runs from -0.5 to 0.5, so at full amount the reads lie at 0.75 to 1.25 times
                    // the pixel's distance from the centre.
                    const float t = i / 15.0f - 0.5f;
                    const float f = 1.0f + t * amount * 0.5f;
                    sum = add(sum, s(0.5f + (u - 0.5f) * f, 0.5f + (v - 0.5f) * f));
                }
                r = scale(sum, 1.0f / 16.0f);
            } else if (name == "mirror") {
                const int mode = static_cast<int>(params[0] + 0.5f);
                float qu = u;
                float qv = v;
                if (mode == 0) {
                    if (qu > 0.5f) qu = 1 - qu;
                } else if (mode == 1) {
                    if (qu < 0.5f) qu = 1 - qu;
                } else if (mode == 2) {
                    if (qv > 0.5f) qv = 1 - qv;
                } else {
                    if (qv < 0.5f) qv = 1 - qv;
                }
                r = s(qu, qv);
            } else {
                // Reached by a name without a branch above. effect_chain skips names missing from
                // its table, so a name added there needs a branch here too.
                std::abort();
            }
            out.at(x, y) = r;
        }
    }
    return out;
}

FloatImage effect_chain(const FloatImage& orig, const std::vector<LayerEffect>& effects) {
    static const std::map<std::string, int> passes = {
        {"gaussian_blur", 2},        {"vignette", 1}, {"sharpen", 1}, {"pixelate", 1},  {"glitch", 1},
        {"chromatic_aberration", 1}, {"grain", 1},    {"glow", 2},    {"zoom_blur", 1}, {"mirror", 1}};
    FloatImage current = orig;
    for (const auto& effect : effects) {
        const auto found = passes.find(effect.name);
        if (found == passes.end()) continue;
        for (int i = 0; i < found->second; ++i) {
            // Each pass reads the rounded result of the one before, as if it had been stored in 8
            // bits. Rounding only at the end would give slightly different pixels, and glow sums
            // above 1 would carry on into the next effect.
            current = quantize(effect_pass(effect.name, i, found->second, current, orig, effect.params));
        }
    }
    return current;
}

FloatImage transition_blend(const std::string& kind, const FloatImage& from, const FloatImage& to, float p) {
    const int W = from.width;
    const int H = from.height;
    FloatImage out(W, H);
    const Px white{1, 1, 1, 1};
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const float u = (x + 0.5f) / W;
            const float v = (y + 0.5f) / H;
            const Px f = sample(from, u, v);
            const Px t = sample(to, u, v);
            Px r{};
            if (kind == "crossfade") {
                for (int c = 0; c < 4; ++c) r[c] = f[c] + (t[c] - f[c]) * p;
            } else if (kind == "dip_to_black") {
                // Each half of the range belongs to one side: p = 0.25 shows the outgoing side at
                // half strength, p = 0.75 the incoming one.
                r = p < 0.5f ? scale(f, 1 - 2 * p) : scale(t, 2 * p - 1);
            } else if (kind == "dip_to_white") {
                for (int c = 0; c < 4; ++c) {
                    r[c] = p < 0.5f ? f[c] + (white[c] - f[c]) * 2 * p : white[c] + (t[c] - white[c]) * (2 * p - 1);
                }
            } else if (kind == "wipe_left") {
                // At p = 0.25 the incoming side covers u from 0.75 up, columns 30 to 39 of 40, so
                // the edge travels leftwards. Progress below 0 or above 1 just leaves one side
                // whole.
                r = u >= 1 - p ? t : f;
            } else if (kind == "wipe_right") {
                r = u <= p ? t : f;
            } else if (kind == "wipe_up") {
                r = v >= 1 - p ? t : f;
            } else if (kind == "wipe_down") {
                r = v <= p ? t : f;
            } else if (kind == "slide") {
                // Both pictures move left together. At p = 0.25 the seam is at 0.75, and u = 0.8
                // reads the incoming side at 0.05, near its left edge.
                r = u < 1 - p ? sample(from, u + p, v) : sample(to, u - (1 - p), v);
            } else {
                r = t;  // unknown kinds show the incoming side
            }
            out.at(x, y) = r;
        }
    }
    return out;
}

Difference compare(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& expected, int width) {
    Difference d;
    // A size mismatch reports 1000, more than two bytes can differ, so no later pixel replaces it
    // and a test with any sane tolerance fails.
    d.max_steps = got.size() == expected.size() ? 0 : 1000;
    for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
        const int steps = std::abs(int(got[i]) - int(expected[i]));
        if (steps > d.max_steps) {
            // The strict comparison above keeps the first of equally large differences. With width
            // 40, byte 165 is pixel 41, channel 1, at x 1 and y 1.
            d = Difference{steps, int(i / 4) % width, int(i / 4) / width, int(i % 4)};
        }
    }
    return d;
}

std::vector<std::uint8_t> gradient_pattern(int width, int height, int seed) {
    std::vector<std::uint8_t> out(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = (std::size_t(y) * width + x) * 4;
            // The divisor is kept at 1 or more so that a picture one pixel wide does not divide by
            // zero.
            out[i] = static_cast<std::uint8_t>((x * 255) / std::max(width - 1, 1));
            out[i + 1] = static_cast<std::uint8_t>((y * 255) / std::max(height - 1, 1));
            // A triangle wave: continuous, so interpolated samples stay close to exact.
            const int b = (seed * 64 + (x + y) * 4) % 510;
            // Folds the upper half of the 510 period back down: seed 1 at x + y = 60 gives 304,
            // drawn as 206. A step of the seed shifts the wave by 16 pixels.
            out[i + 2] = static_cast<std::uint8_t>(b > 255 ? 510 - b : b);
            out[i + 3] = 255;
        }
    }
    return out;
}

}  // namespace morvane::compositor::testing

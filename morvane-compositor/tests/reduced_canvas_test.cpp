// A canvas drawn reduced (the preview) shows the picture of the full-size canvas (the export)
// scaled down: effects count their distances in full-size pixels. Each effect is drawn on both
// over one picture, the full-size frame is scaled down by area and the two are compared (PSNR
// over RGB). Scaling alone costs the plain frame some decibels (the reduced canvas samples the
// picture, the area scale averages it); a blur may cost no more than that. The effects that
// read single full-size pixels keep to the floor their row states (the table says why).

#include "gpu_fixture.hpp"

#include <cmath>
#include <cstdio>

namespace morvane::compositor::testing {
namespace {

using ReducedCanvas = GpuTest;

// Smooth noise on a lattice `cells` to the unit: a texture like that of filmed surfaces.
double lattice_noise(double u, double v, double cells, std::uint32_t salt) {
    const auto at = [salt](std::int64_t i, std::int64_t j) {
        std::uint32_t h = std::uint32_t(i) * 73856093u ^ std::uint32_t(j) * 19349663u ^ salt * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return (h & 0xffff) / 65535.0 - 0.5;
    };
    const double x = u * cells;
    const double y = v * cells;
    const double fx = x - std::floor(x);
    const double fy = y - std::floor(y);
    const auto i = std::int64_t(std::floor(x));
    const auto j = std::int64_t(std::floor(y));
    const double sx = fx * fx * (3 - 2 * fx);
    const double sy = fy * fy * (3 - 2 * fy);
    const double top = at(i, j) + (at(i + 1, j) - at(i, j)) * sx;
    const double bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Something like a video frame: soft gradients under a texture of several scales (down to a
// few pixels at 1080 lines), a bright sun with a soft rim for the glow, hard-edged shapes,
// stripes and fine rings. Drawn per unit of the frame's height, so both canvas sizes hold
// the same picture.
std::vector<std::uint8_t> frame_pattern(int width, int height) {
    std::vector<std::uint8_t> out(std::size_t(width) * height * 4);
    const double unit = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / unit;
            const double v = (y + 0.5) / unit;
            double r = 40 + 120 * v;
            double g = 60 + 50 * u;
            double b = 150 - 60 * v + 30 * std::sin(u * 9.0);
            // Stripes of about 24 full-size pixels at 1080 lines.
            if (u > 1.1 && u < 1.6 && v > 0.15 && v < 0.55) {
                const double s = 0.5 + 0.5 * std::sin(u * 260.0 + v * 40.0);
                r = 30 + 190 * s;
                g = 30 + 190 * s;
                b = 30 + 190 * s;
            }
            // Hard-edged blocks.
            if (u > 0.2 && u < 0.55 && v > 0.6 && v < 0.9) {
                r = 200;
                g = 40;
                b = 50;
            }
            if (u > 0.35 && u < 0.75 && v > 0.7 && v < 0.8) {
                r = 20;
                g = 30;
                b = 180;
            }
            // A bright disc with a soft rim.
            const double d = std::hypot(u - 0.45, v - 0.3);
            if (d < 0.16) {
                const double k = std::clamp((0.16 - d) / 0.04, 0.0, 1.0);
                r = r + (250 - r) * k;
                g = g + (240 - g) * k;
                b = b + (200 - b) * k;
            }
            // A ring of fine detail: lines a few pixels apart.
            const double ring = std::hypot(u - 1.45, v - 0.78);
            if (ring < 0.17) b = 120 + 100 * std::sin(ring * 700.0);
            const double texture =
                50 * lattice_noise(u, v, 60, 1) + 30 * lattice_noise(u, v, 180, 2) + 24 * lattice_noise(u, v, 400, 3);
            r += texture;
            g += texture * 0.9;
            b += texture * 0.8;
            const std::size_t i = (std::size_t(y) * width + x) * 4;
            out[i] = std::uint8_t(std::clamp(std::lround(r), 0L, 255L));
            out[i + 1] = std::uint8_t(std::clamp(std::lround(g), 0L, 255L));
            out[i + 2] = std::uint8_t(std::clamp(std::lround(b), 0L, 255L));
            out[i + 3] = 255;
        }
    }
    return out;
}

// The RGB of an RGBA frame scaled down by area: each output pixel the mean of the input it
// covers, each input pixel weighed by its share.
std::vector<double> area_scaled(const std::vector<std::uint8_t>& rgba, int width, int height, int to_width,
                                int to_height) {
    const auto weights = [](int from, int to) {
        std::vector<std::vector<std::pair<int, double>>> out(to);
        const double f = double(from) / to;
        for (int o = 0; o < to; ++o) {
            const double lo = o * f;
            const double hi = (o + 1) * f;
            for (int i = int(std::floor(lo)); i < int(std::ceil(hi)) && i < from; ++i) {
                const double w = std::min(hi, i + 1.0) - std::max(lo, double(i));
                if (w > 0) out[o].emplace_back(i, w / f);
            }
        }
        return out;
    };
    const auto across = weights(width, to_width);
    const auto down = weights(height, to_height);
    std::vector<double> rows(std::size_t(to_width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < to_width; ++x) {
            for (const auto& [i, w] : across[x]) {
                for (int c = 0; c < 3; ++c) {
                    rows[(std::size_t(y) * to_width + x) * 3 + c] += w * rgba[(std::size_t(y) * width + i) * 4 + c];
                }
            }
        }
    }
    std::vector<double> out(std::size_t(to_width) * to_height * 3);
    for (int y = 0; y < to_height; ++y) {
        for (const auto& [j, w] : down[y]) {
            for (std::size_t k = 0; k < std::size_t(to_width) * 3; ++k) {
                out[std::size_t(y) * to_width * 3 + k] += w * rows[std::size_t(j) * to_width * 3 + k];
            }
        }
    }
    return out;
}

double psnr(const std::vector<std::uint8_t>& rgba, const std::vector<double>& rgb) {
    double sum = 0;
    for (std::size_t p = 0; p < rgb.size() / 3; ++p) {
        for (int c = 0; c < 3; ++c) {
            const double d = rgba[p * 4 + c] - std::round(rgb[p * 3 + c]);
            sum += d * d;
        }
    }
    const double mse = sum / double(rgb.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

struct Case {
    const char* label;
    LayerEffect effect;
    // The least PSNR against the full-size frame scaled down, reduced from 1920x1080 and
    // from 3840x2160; 0: at least the plain frame's own.
    double floor_1080 = 0;
    double floor_2160 = 0;
};

// Measured on lavapipe, reduced to 1280x720, in dB. The plain frame scores 48.6 from
// 1920x1080 and 51.1 from 3840x2160: the reduced canvas samples the picture, the area
// scale averages it. The figures in brackets are those of effects counting the reduced
// canvas's own pixels, as they did before.
//
//   effect            from 1920x1080   from 3840x2160
//   gaussian_blur 10  52.9 (34.6)      55.9 (29.9)
//   gaussian_blur 3   53.1 (30.9)      58.0 (23.9)
//   gaussian_blur 4   53.3             55.3
//   pixelate 16       47.1 (17.1)      46.1 (17.4)
//   pixelate 5        42.3 (22.9)      43.0 (23.6)
//   glow 0.5 / 1.5    46.2 (33.8)      48.2 (28.3)
//   sharpen 2         38.9 (27.9)      44.3 (22.5)
//   sharpen 0.5       45.2 (37.1)      48.4 (32.1)
//   grain 0.5         47.8 (15.8)      50.2 (16.5)
//   grain 1 seed 9    47.0 (10.3)      49.7 (11.0)
//
// A blur averages what the area scale averages, and scores above the plain frame. Pixelate
// and glow read single full-size pixels (a cell's centre, the glow's 25 taps two pixels
// apart): the texture within a reduced pixel, which it no longer holds, moves them by a
// little more than the plain frame (at most 6.3 dB less, for cells of 3.3 reduced pixels;
// 1.5 to 5 dB less for the others). Sharpen scales its neighbour distance and divides its
// strength by the square of the reduction; grain averages the full-size noise field over
// the reduced pixel, which leaves it within a dB of the plain frame.
const std::vector<Case> cases = {
    {"gaussian_blur 10", effect("gaussian_blur", {10})},
    // A whole number of reduced pixels at both sizes: the grouped blur draws it.
    {"gaussian_blur 3", effect("gaussian_blur", {3})},
    // The default; 2.67 reduced pixels at 1080 lines, 1.33 at 2160: filtered taps.
    {"gaussian_blur 4", effect("gaussian_blur", {4})},

    {"pixelate 16", effect("pixelate", {16}), 45.5, 44.5},
    {"pixelate 5", effect("pixelate", {5}), 40.5, 41.5},
    {"glow 0.5 / 1.5", effect("glow", {0.5f, 1.5f}), 44.5, 46.5},
    {"sharpen 2", effect("sharpen", {2}), 37.0, 42.5},
    {"sharpen 0.5", effect("sharpen", {0.5f}), 43.5, 46.5},
    {"grain 0.5", effect("grain", {0.5f, 0}), 46.0, 48.5},
    {"grain 1 seed 9", effect("grain", {1, 9}), 45.5, 48.0},
};

TEST_F(ReducedCanvas, EffectsShowTheFullSizePictureScaledDown) {
    const std::uint32_t pw = 1280;
    const std::uint32_t ph = 720;
    for (const auto& [fw, fh] : {std::pair<std::uint32_t, std::uint32_t>{1920, 1080}, {3840, 2160}}) {
        SCOPED_TRACE(::testing::Message() << fw << "x" << fh);
        const auto picture = frame_pattern(int(fw), int(fh));
        const auto draw = [&](std::uint32_t w, std::uint32_t h, const std::vector<LayerEffect>& effects) {
            std::vector<CompositeLayer> layers;
            layers.push_back(rgba_layer(int(fw), int(fh), picture,
                                        LayerPlacement{{w / 2.0f, h / 2.0f}, {float(w), float(h)}, 0.0f, 1.0f})
                                 .with_effects(effects));
            const CompositeCanvas canvas{
                .width = w, .height = h, .background = {0, 0, 0}, .full_width = fw, .full_height = fh};
            return composite_rgba(canvas, layers);
        };
        const auto compare = [&](const std::vector<LayerEffect>& effects) {
            const auto full = draw(fw, fh, effects);
            const auto reduced = draw(pw, ph, effects);
            return psnr(reduced, area_scaled(full, int(fw), int(fh), int(pw), int(ph)));
        };
        const double plain = compare({});
        std::printf("%ux%u plain frame: %.1f dB\n", fw, fh, plain);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            const double got = compare({c.effect});
            std::printf("%ux%u %-18s %.1f dB\n", fw, fh, c.label, got);
            const double floor = fw == 1920 ? c.floor_1080 : c.floor_2160;
            EXPECT_GE(got, floor == 0 ? plain : floor) << "the plain frame: " << plain << " dB";
        }
    }
}

}  // namespace
}  // namespace morvane::compositor::testing

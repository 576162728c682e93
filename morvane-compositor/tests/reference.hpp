#pragma once
// CPU reference of the compositor's formulas, for comparing read-back pixels: float
// images in 0..1, bilinear clamp-to-edge sampling at texel centres, 8-bit quantisation
// wherever the GPU stores into an RGBA8 texture.

#include "morvane/compositor/layer.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace morvane::compositor::testing {

using Px = std::array<float, 4>;

struct FloatImage {
    int width = 0;
    int height = 0;
    std::vector<Px> px;

    FloatImage() = default;
    FloatImage(int w, int h, Px fill = {0, 0, 0, 0}) : width(w), height(h), px(std::size_t(w) * h, fill) {}
    Px& at(int x, int y) { return px[std::size_t(y) * width + x]; }
    const Px& at(int x, int y) const { return px[std::size_t(y) * width + x]; }
};

FloatImage from_rgba8(const std::vector<std::uint8_t>& bytes, int width, int height);
std::vector<std::uint8_t> to_rgba8(const FloatImage& image);
// Stores into an RGBA8 texture: clamp to 0..1 and round to the nearest step.
FloatImage quantize(const FloatImage& image);
Px sample(const FloatImage& image, float u, float v);

// Premultiplies straight alpha (a layer drawn alone over transparent).
FloatImage premultiply(const FloatImage& straight);
// Canvas of a background colour, opaque.
FloatImage canvas_of(int width, int height, std::array<std::uint8_t, 3> background);
// Premultiplied src-over of a whole scratch image at an opacity.
void composite_premultiplied(FloatImage& canvas, const FloatImage& scratch, float opacity);
// Straight-alpha src-over of one colour at a pixel.
void blend_straight(Px& dst, const Px& src);

// One effect pass (premultiplied in, premultiplied out, before quantisation).
FloatImage effect_pass(const std::string& name, int pass_index, int pass_count, const FloatImage& src,
                       const FloatImage& orig, const std::array<float, 8>& params);
// The whole effect list over a premultiplied layer, quantised after each pass as the GPU does.
FloatImage effect_chain(const FloatImage& orig, const std::vector<LayerEffect>& effects);
FloatImage transition_blend(const std::string& kind, const FloatImage& from, const FloatImage& to, float progress);

// Largest per-channel difference in 8-bit steps, and where it is.
struct Difference {
    int max_steps = 0;
    int x = 0;
    int y = 0;
    int channel = 0;
};
Difference compare(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& expected, int width);

// A smooth, opaque test pattern (gradients, so that interpolation stays exact to 8 bits).
std::vector<std::uint8_t> gradient_pattern(int width, int height, int seed);

float hash1(float x);
float hash2(float x, float y);

}  // namespace morvane::compositor::testing

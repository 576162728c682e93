#pragma once
// The vocabulary between frame rendering and the compositor: a bottom-first list of
// layers is drawn onto a canvas and read back as RGBA or YUV 4:2:0.

#include "morvane/compositor/error.hpp"
#include "morvane/support/yuv_matrix.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace morvane::compositor {

struct CompositeLayer;

// A decoded picture in planar YUV 4:2:0. The Y plane has `height` rows of `width` visible
// bytes at `y_stride` spacing; U and V have height / 2 rows of width / 2 bytes.
struct Yuv {
    std::vector<std::uint8_t> y;
    std::vector<std::uint8_t> u;
    std::vector<std::uint8_t> v;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t y_stride = 0;
    std::uint32_t u_stride = 0;
    std::uint32_t v_stride = 0;
    bool full_range = false;  // true: samples span 0-255 (JPEG range); false: studio range
    support::YuvMatrix matrix = support::YuvMatrix::Bt601;  // the matrix the samples are coded in
};

// A straight-alpha RGBA8 raster, rows top first, exactly width * height * 4 bytes. Shared
// so that one raster can feed several layers and frames without copying.
struct Rgba {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> data;
};

// One straight-alpha colour filling the placed quad.
struct Solid {
    std::array<std::uint8_t, 4> rgba{};
};

// No pixels of its own: the layer's effects run over a copy of everything below it.
struct Adjustment {};

// A blend between two complete layers, mixed by the transition program named by `kind`.
struct Transition {
    std::unique_ptr<CompositeLayer> from;  // outgoing side
    std::unique_ptr<CompositeLayer> to;    // incoming side
    std::string kind;
    float progress = 0.0f;  // 0..1
};

using LayerContent = std::variant<Yuv, Rgba, Solid, Adjustment, Transition>;

// Canvas pixels, origin top-left, y downwards. The quad spans -0.5..0.5 of `size` around
// `center`; rotation is in radians, positive clockwise on screen.
struct LayerPlacement {
    std::array<float, 2> center{};
    std::array<float, 2> size{};
    float rotation = 0.0f;
    float opacity = 1.0f;
};

// One effect of a layer: a key of the effect registry and eight parameter slots whose
// meaning the registry fixes per effect (unnamed slots hold 0).
struct LayerEffect {
    std::string name;
    std::array<float, 8> params{};
};

struct CompositeLayer {
    LayerContent content;
    LayerPlacement placement;
    // u0, v0, u1, v1 in normalised content coordinates; a reversed pair mirrors.
    std::array<float, 4> uv_rect{0.0f, 0.0f, 1.0f, 1.0f};
    std::vector<LayerEffect> effects;

    // Replaces the layer's effect list.
    CompositeLayer with_effects(std::vector<LayerEffect> new_effects) &&;

    // A transition layer of the two sides; progress is clamped to 0..1. Its own placement,
    // opacity and effects are never used.
    static CompositeLayer transition(CompositeLayer from, CompositeLayer to, std::string_view kind, float progress);
};

struct CompositeCanvas {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::array<std::uint8_t, 3> background{};  // cleared with alpha 1
    // The size this canvas stands for when it is drawn reduced (the preview draws the
    // export's canvas at 720 lines); 0 when it is drawn at that size. Effects count their
    // distances (a blur's radius, a pixelate cell, a grain's pixel) in pixels of the full
    // size, so a reduced canvas shows the full one's picture, only coarser.
    std::uint32_t full_width = 0;
    std::uint32_t full_height = 0;
    // The matrix a YUV read-back of the canvas is written in (always studio range).
    support::YuvMatrix yuv_matrix = support::YuvMatrix::Bt601;

    std::uint32_t effect_width() const { return full_width != 0 ? full_width : width; }
    std::uint32_t effect_height() const { return full_height != 0 ? full_height : height; }
};

// Tightly packed RGBA8, rows top first.
struct RgbaFrame {
    std::vector<std::uint8_t> data;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The one gate before any GPU work: the first malformed canvas or layer, in list order.
std::expected<void, CompositorError> validate_layers(std::uint32_t canvas_width, std::uint32_t canvas_height,
                                                     std::span<const CompositeLayer> layers);

// Whether the layer's quad is the canvas itself, unrotated and uncropped: a picture of the
// canvas's size is then drawn texel for texel.
bool fills_canvas_exactly(const CompositeLayer& layer, std::uint32_t canvas_width, std::uint32_t canvas_height);

}  // namespace morvane::compositor

#pragma once
// Text rasteriser: layout with Pango (font matching, per-character fallback,
// shaping, bidi and line breaking), glyph coverage from Cairo, and the
// placement, effects and compositing rules of our own on top.

#include "morvane/engine/raster/generator_raster.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace morvane::engine::raster_detail {

// The style's sizes turned into pixels for one canvas.
struct TextMetrics {
    float scale = 1.0f;           // canvas height / 1080
    float font_px = 4.0f;         // never below 4
    float line_spacing = 1.0f;    // never below 0.1
    float line_height_px = 4.0f;  // never below the font size
    float margin_px = 0.0f;       // 5 % of the canvas width, on every side
    std::optional<float> wrap_width_px;
    float letter_spacing_px = 0.0f;
};

TextMetrics text_metrics(const models::TextStyle& style, std::uint32_t canvas_width, std::uint32_t canvas_height);

struct UnderlineMetrics {
    int offset_px = 0;  // below the baseline
    int thickness_px = 1;
};

UnderlineMetrics underline_metrics(float font_px);

// A rendered glyph: 8-bit coverage with its top-left corner at (left, top)
// from the glyph's origin on the baseline.
struct GlyphImage {
    int left = 0;
    int top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> coverage;
    // Inclusive bounds of the non-zero coverage, relative to the origin.
    bool has_ink = false;
    int ink_left = 0, ink_top = 0, ink_right = 0, ink_bottom = 0;
};

struct PlacedGlyph {
    const GlyphImage* image = nullptr;  // none for glyphs no font can draw
    int x = 0;                          // origin in canvas pixels
    int y = 0;
    bool color = false;  // drawn from a colour font (emoji)
};

struct PlacedLine {
    int x = 0;           // left edge in canvas pixels
    int baseline_y = 0;  // in canvas pixels
    float top = 0.0f;    // line box in layout pixels
    float height = 0.0f;
    float width = 0.0f;     // advance width, without trailing white space at a wrap
    float widening = 0.0f;  // added by letter spacing
    std::size_t glyph_count = 0;
    int left_edge = 0;  // glyph edges after letter spacing, canvas pixels
    int right_edge = 0;
};

struct TextPlacement {
    TextMetrics metrics;
    std::vector<PlacedLine> lines;
    std::vector<PlacedGlyph> glyphs;
    float block_height = 0.0f;
    int y_offset = 0;
};

// The font system and the glyph image cache of one rasteriser.
class TextState {
public:
    TextState();
    ~TextState();
    TextState(const TextState&) = delete;
    TextState& operator=(const TextState&) = delete;

    // Lays out `text` (already case-converted) and places its glyphs on the
    // canvas. Glyph images stay valid until the next call.
    TextPlacement place(std::string_view text, const models::TextStyle& style, std::uint32_t canvas_width,
                        std::uint32_t canvas_height);

    bool has_font_system() const;
    std::size_t cached_glyphs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// True when the text has nothing but Unicode white space.
bool is_blank(std::string_view text);

CachedRaster render_text(TextState& state, std::string_view content, const models::TextStyle& style,
                         std::uint32_t canvas_width, std::uint32_t canvas_height);

}  // namespace morvane::engine::raster_detail

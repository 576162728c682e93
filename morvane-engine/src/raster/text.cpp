/*
 * Turns a styled string into a raster that may be larger than the canvas. render_text converts the
 * case and calls TextState::place, which lays the text out with Pango and returns lines and glyphs
 * in whole canvas pixels. The glyphs point into the image cache of the TextState, so a placement
 * has to be used up before place runs again on the same state. render_text then measures the ink,
 * grows the raster to fit it, merges glyphs and underlines into one coverage mask, and derives the
 * background, shadow, stroke and fill from that mask.
 */
#include "text.hpp"

#include "handles.hpp"
#include "morvane/engine/raster/pixel_ops.hpp"
#include "morvane/support/log.hpp"
#include "raster_internal.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace morvane::engine::raster_detail {

namespace log = support::log;

namespace {

// Pixel coordinates stay far inside int range even for absurd styles.
constexpr float kCoordinateLimit = 1.0e9f;
// Larger sizes overflow the layout library's fixed-point units.
constexpr float kMaxFontPx = 16384.0f;
// The glyph image cache is dropped when it grows past this many images.
constexpr std::size_t kGlyphCacheLimit = 8192;
// A text raster never grows more than this beyond the canvas.
constexpr std::int64_t kMaxRasterSide = 8192;

// Rounds half away from zero, saturating.
int round_px(float value) {
    // NaN passes through clamp unchanged, and converting it to int is undefined. Infinities are
    // caught by the clamp.
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::round(std::clamp(value, -kCoordinateLimit, kCoordinateLimit)));
}

// Drops the fraction towards zero, so 10.7 gives 10 and -10.7 gives -10. NaN gives 0.
int trunc_px(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::trunc(std::clamp(value, -1.0e9, 1.0e9)));
}

// NaN fails the comparison and becomes 0.
float clamp01(float value) { return value >= 0.0f ? std::min(value, 1.0f) : 0.0f; }

// Pango counts 1024 units to a pixel, so 1536 units are 1.5 pixels.
float pango_px(int units) { return static_cast<float>(units) / static_cast<float>(PANGO_SCALE); }

bool is_white_space(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0; }

// Pango wants valid UTF-8 without NUL bytes; anything else becomes U+FFFD.
std::string layout_text(std::string_view text) {
    // GLib allocates the repaired string, so it is copied and then released with g_free.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

// Byte index where the white space at the end of [start, end) begins.
int trailing_space_start(const std::string& text, int start, int end) {
    // Steps back one code point at a time and moves the cut only after white space is confirmed.
    // For "ab" and two spaces over [0, 4) the result is 2; a range of nothing but white space
    // gives start.
    int cut = end;
    while (cut > start) {
        int i = cut;
        UChar32 c = 0;
        U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), start, i, c);
        if (c < 0 || !is_white_space(c)) break;
        cut = i;
    }
    return cut;
}

// Members are destroyed in reverse order, so the context is released before the font map it came
// from.
struct FontSystem {
    GObject<PangoFontMap> map;
    GObject<PangoContext> context;
};

// An empty result leaves the state without fonts, and the next call to place tries again.
std::optional<FontSystem> create_font_system() {
    FontSystem fonts;
    fonts.map.reset(pango_cairo_font_map_new());
    if (!fonts.map) return std::nullopt;
    fonts.context.reset(pango_font_map_create_context(fonts.map.get()));
    if (!fonts.context) return std::nullopt;
    // Grey anti-aliasing without hinting and with fractional advances: the
    // same glyph shapes and positions at every size, and coverage masks (never
    // subpixel masks) for our own compositing.
    CairoFontOptions options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    // The context keeps its own copy of the options, so the local object may go away at the end of
    // the function.
    pango_cairo_context_set_font_options(fonts.context.get(), options.get());
    // Pango rounds positions to whole pixels by default. That would lose the fractional advances
    // that place adds up before it does its own rounding.
    pango_context_set_round_glyph_positions(fonts.context.get(), FALSE);
    return fonts;
}

// Draws one glyph and reads back its coverage. A font error, an empty outline or an oversized box
// returns an image without ink, which the cache stores like any other result.
GlyphImage rasterise_glyph(PangoFont* font, PangoGlyph glyph, bool color) {
    GlyphImage image;
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    if (scaled == nullptr || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) return image;
    cairo_glyph_t at_origin{glyph, 0.0, 0.0};
    cairo_text_extents_t extents{};
    cairo_scaled_font_glyph_extents(scaled, &at_origin, 1, &extents);
    // Glyphs such as spaces have an empty box and stop here.
    if (extents.width <= 0.0 || extents.height <= 0.0) return image;
    // One spare pixel on each side for anti-aliasing that leaves the outline's
    // box.
    const double left = std::floor(extents.x_bearing) - 1.0;
    const double top = std::floor(extents.y_bearing) - 1.0;
    // The box is widened to whole pixels: an x_bearing of 0.6 with a width of 7.2 gives left -1
    // and right 9, so the canvas is 10 pixels wide.
    const double right = std::ceil(extents.x_bearing + extents.width) + 1.0;
    const double bottom = std::ceil(extents.y_bearing + extents.height) + 1.0;
    // Stays below the largest side Cairo accepts for an image surface, 32767 pixels.
    if (right - left > 32000.0 || bottom - top > 32000.0) return image;
    const int width = static_cast<int>(right - left);
    const int height = static_cast<int>(bottom - top);

    // Colour glyphs (emoji) are drawn in colour and contribute their alpha.
    CairoCanvas canvas = CairoCanvas::create(color ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_A8, width, height);
    if (!canvas) return image;
    cairo_t* cr = canvas.cr.get();
    cairo_set_scaled_font(cr, scaled);
    // Opaque black makes the alpha that Cairo writes equal to the glyph's coverage.
    cairo_set_source_rgba(cr, 0.0, 0.0, 0.0, 1.0);
    // Moves the glyph's origin so that the top-left corner of the box falls on pixel (0, 0).
    cairo_glyph_t placed{glyph, -left, -top};
    cairo_show_glyphs(cr, &placed, 1);
    cairo_surface_flush(canvas.surface.get());

    image.left = static_cast<int>(left);
    image.top = static_cast<int>(top);
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    // Sides are at most 32000, so the product still fits in 32 bits.
    image.coverage.resize(image.width * image.height);
    const unsigned char* data = cairo_image_surface_get_data(canvas.surface.get());
    const int stride = cairo_image_surface_get_stride(canvas.surface.get());
    // The bounds start inverted; an ink_right still at -1 after the loop means that no pixel was
    // covered.
    int ink_left = width, ink_right = -1, ink_top = height, ink_bottom = -1;
    for (int y = 0; y < height; ++y) {
        // Cairo may pad rows, so they are stepped by stride and not by width.
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            // An ARGB32 pixel is a native-endian 32-bit word with alpha in its top byte, so the
            // shift works for either byte order.
            const std::uint8_t value =
                color ? static_cast<std::uint8_t>(reinterpret_cast<const std::uint32_t*>(row)[x] >> 24) : row[x];
            image.coverage[static_cast<std::size_t>(y) * width + x] = value;
            if (value == 0) continue;
            ink_left = std::min(ink_left, x);
            ink_right = std::max(ink_right, x);
            ink_top = std::min(ink_top, y);
            ink_bottom = std::max(ink_bottom, y);
        }
    }
    if (ink_right >= 0) {
        image.has_ink = true;
        // The loop counted from the image corner; adding the corner makes the bounds relative to
        // the glyph's origin.
        image.ink_left = image.left + ink_left;
        image.ink_right = image.left + ink_right;
        image.ink_top = image.top + ink_top;
        image.ink_bottom = image.top + ink_bottom;
    }
    return image;
}

}  // namespace

// Scales the style to the canvas and forces the sizes into ranges that the layout can take.
TextMetrics text_metrics(const models::TextStyle& style, std::uint32_t canvas_width, std::uint32_t canvas_height) {
    TextMetrics m;
    m.scale = reference_scale(canvas_height);
    const float size = style.size * m.scale;
    // Written so that NaN fails the test and gives the minimum of 4; an infinite size gives the
    // maximum.
    m.font_px = size >= 4.0f ? std::min(size, kMaxFontPx) : 4.0f;
    m.line_spacing = style.line_spacing >= 0.1f ? style.line_spacing : 0.1f;
    // A spacing below 1 has no effect: a 40 pixel font keeps 40 pixel lines at 0.5 and gets 60
    // pixel lines at 1.5.
    m.line_height_px = std::max(m.font_px * m.line_spacing, m.font_px);
    if (!std::isfinite(m.line_height_px)) m.line_height_px = m.font_px;
    // The cap is 131072 pixels, or 134217728 Pango units, which stays under the limit in round_px
    // when place converts it.
    m.line_height_px = std::min(m.line_height_px, kMaxFontPx * 8.0f);
    m.margin_px = 0.05f * static_cast<float>(canvas_width);
    if (style.wrap) {
        // A canvas 1920 pixels wide has margins of 96 and wraps at 1728. Without wrapping the
        // value stays unset, which place passes to Pango as -1.
        m.wrap_width_px = std::max(static_cast<float>(canvas_width) - 2.0f * m.margin_px, 1.0f);
    }
    m.letter_spacing_px = style.letter_spacing * m.scale;
    return m;
}

// A 100 pixel font gets an underline 6 pixels thick, 12 below the baseline. At 10 pixels the
// thickness would be 0.6, so the minimum of 1 applies.
UnderlineMetrics underline_metrics(float font_px) {
    return {round_px(font_px * 0.12f), round_px(std::max(font_px * 0.06f, 1.0f))};
}

// Empty text is blank. Malformed UTF-8 is not, because layout_text turns it into visible
// replacement characters.
bool is_blank(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || !is_white_space(c)) return false;
    }
    return true;
}

// The map orders its entries by these three fields. Colour belongs to the key because it selects
// the surface format in rasterise_glyph.
struct GlyphKey {
    PangoFont* font;
    PangoGlyph glyph;
    bool color;
    friend auto operator<=>(const GlyphKey&, const GlyphKey&) = default;
};

struct TextState::Impl {
    std::optional<FontSystem> fonts;
    // Glyph images by font and glyph; the fonts are referenced so that their
    // addresses stay unique while cached.
    std::map<GlyphKey, GlyphImage> glyphs;
    // Holds one reference per font, however many of its glyphs are cached, and is cleared together
    // with the images.
    std::unordered_map<PangoFont*, GObject<PangoFont>> held_fonts;

    // Draws on the first request and returns a reference into the map. Inserting into a std::map
    // does not move its existing entries, so earlier references survive later calls; clearing the
    // map ends them.
    const GlyphImage& glyph_image(PangoFont* font, PangoGlyph glyph, bool color) {
        const GlyphKey key{font, glyph, color};
        auto found = glyphs.find(key);
        if (found != glyphs.end()) return found->second;
        if (!held_fonts.contains(font)) {
            held_fonts.emplace(font, GObject<PangoFont>(PANGO_FONT(g_object_ref(font))));
        }
        return glyphs.emplace(key, rasterise_glyph(font, glyph, color)).first->second;
    }
};

// Creates no fonts yet; place does that on its first call.
TextState::TextState() : impl_(std::make_unique<Impl>()) {}
TextState::~TextState() = default;

bool TextState::has_font_system() const { return impl_->fonts.has_value(); }
std::size_t TextState::cached_glyphs() const { return impl_->glyphs.size(); }

// Runs Pango's layout, then rounds its lines and glyphs to canvas pixels. Without a font system
// the placement has metrics but no lines or glyphs, and render_text answers with a transparent
// raster.
TextPlacement TextState::place(std::string_view input, const models::TextStyle& style, std::uint32_t canvas_width,
                               std::uint32_t canvas_height) {
    Impl& impl = *impl_;
    TextPlacement placement;
    placement.metrics = text_metrics(style, canvas_width, canvas_height);
    const TextMetrics& m = placement.metrics;

    if (!impl.fonts) {
        impl.fonts = create_font_system();
        if (!impl.fonts) {
            log::error(kLogTarget, "could not create the font system");
            return placement;
        }
        log::debug(kLogTarget, "font system created");
    }
    // Checked before layout begins, since clearing later would break the image pointers already
    // handed out in this call. One call can therefore take the cache past the limit.
    if (impl.glyphs.size() > kGlyphCacheLimit) {
        impl.glyphs.clear();
        impl.held_fonts.clear();
    }

    FontDescription description(pango_font_description_new());
    pango_font_description_set_family(description.get(), style.font.empty() ? "sans-serif" : style.font.c_str());
    pango_font_description_set_weight(description.get(), style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description.get(), style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_stretch(description.get(), PANGO_STRETCH_NORMAL);
    // An absolute size is in device units rather than points, so the font map's resolution does
    // not change it.
    pango_font_description_set_absolute_size(description.get(), static_cast<double>(m.font_px) * PANGO_SCALE);

    GObject<PangoLayout> layout(pango_layout_new(impl.fonts->context.get()));
    pango_layout_set_font_description(layout.get(), description.get());
    // Every line box is exactly the line height, however tall its fonts are;
    // words broken inside get no hyphen.
    AttrList attributes(pango_attr_list_new());
    // The list takes ownership of the attributes inserted into it, so they are not freed here.
    pango_attr_list_insert(attributes.get(),
                           pango_attr_line_height_new_absolute(round_px(m.line_height_px * PANGO_SCALE)));
    pango_attr_list_insert(attributes.get(), pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout.get(), attributes.get());
    // Breaks between words where it can, and inside a word that is too long for a line.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_width(layout.get(), m.wrap_width_px ? round_px(*m.wrap_width_px * PANGO_SCALE) : -1);
    // Pango's byte indexes refer to this repaired copy, which can differ in length from the input,
    // so the trimming below must use it too.
    const std::string text = layout_text(input);
    pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));

    // The line pointers belong to the layout and hold while it lives unchanged. The lines are
    // collected first because the wrap test below looks at the next one.
    struct LineInfo {
        PangoLayoutLine* line;
        PangoRectangle logical;
        int baseline;
    };
    std::vector<LineInfo> lines;
    {
        LayoutIter iter(pango_layout_get_iter(layout.get()));
        // A layout has at least one line, even for empty text, so the body runs before the first
        // advance.
        do {
            LineInfo info{pango_layout_iter_get_line_readonly(iter.get()), {}, 0};
            pango_layout_iter_get_line_extents(iter.get(), nullptr, &info.logical);
            info.baseline = pango_layout_iter_get_baseline(iter.get());
            lines.push_back(info);
        } while (pango_layout_iter_next_line(iter.get()));
    }

    // The block reaches from the layout's top at 0 to the lowest line bottom.
    for (const LineInfo& info : lines) {
        placement.block_height =
            std::max(placement.block_height, pango_px(info.logical.y) + pango_px(info.logical.height));
    }
    const float canvas_w = static_cast<float>(canvas_width);
    const float canvas_h = static_cast<float>(canvas_height);
    // With a 200 pixel block on a 1920 by 1080 canvas the offsets are 96, 440 and 784. The margin
    // comes from the width here as well.
    switch (style.align_v) {
        case models::TextAlignV::Top: placement.y_offset = round_px(m.margin_px); break;
        case models::TextAlignV::Middle:
            placement.y_offset = round_px((canvas_h - placement.block_height) * 0.5f);
            break;
        case models::TextAlignV::Bottom:
            placement.y_offset = round_px(canvas_h - placement.block_height - m.margin_px);
            break;
    }

    const float ls = m.letter_spacing_px;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const LineInfo& info = lines[index];
        PangoLayoutLine* line = info.line;
        // White space where a long line was wrapped is not part of its width,
        // so wrapped lines align on their visible text.
        const bool soft_wrapped = index + 1 < lines.size() && !lines[index + 1].line->is_paragraph_start;
        // Both ends are byte indexes into the text.
        const int line_end = line->start_index + line->length;
        // The last line and lines ended by a paragraph break keep their trailing white space in
        // the width.
        const int trim_from = soft_wrapped ? trailing_space_start(text, line->start_index, line_end) : line_end;

        struct Pending {
            PangoFont* font;
            PangoGlyph glyph;
            bool color;
            float x;    // pen position plus the glyph's offset, layout pixels
            float pen;  // pen position, layout pixels
            float advance;
            float y_offset;
        };
        std::vector<Pending> pending;
        // The pen adds up in whole Pango units and is converted per glyph, so rounding errors do
        // not build up along the line.
        int pen_units = 0;
        int trimmed_units = 0;
        // Pango lists runs in visual order, from left to right, so the pen can simply move on even
        // in right-to-left text.
        for (GSList* item = line->runs; item != nullptr; item = item->next) {
            auto* run = static_cast<PangoGlyphItem*>(item->data);
            PangoGlyphString* glyphs = run->glyphs;
            for (int i = 0; i < glyphs->num_glyphs; ++i) {
                const PangoGlyphInfo& glyph = glyphs->glyphs[i];
                // Cluster offsets count from the start of the run's item; adding the item's offset
                // makes them comparable with trim_from.
                const int cluster = run->item->offset + glyphs->log_clusters[i];
                if (cluster >= trim_from) trimmed_units += glyph.geometry.width;
                // An empty glyph still moves the pen but is not queued, so it takes no letter
                // spacing.
                if (glyph.glyph != PANGO_GLYPH_EMPTY) {
                    pending.push_back({run->item->analysis.font, glyph.glyph, glyph.attr.is_color != 0,
                                       pango_px(pen_units + glyph.geometry.x_offset), pango_px(pen_units),
                                       pango_px(glyph.geometry.width), pango_px(glyph.geometry.y_offset)});
                }
                pen_units += glyph.geometry.width;
            }
        }

        PlacedLine placed;
        placed.top = pango_px(info.logical.y);
        placed.height = pango_px(info.logical.height);
        placed.width = pango_px(pen_units - trimmed_units);
        placed.glyph_count = pending.size();
        // Spacing goes between glyphs: five glyphs at 3 pixels widen the line by 12. Negative
        // spacing counts as 0, so such a line is aligned by its unspaced width.
        placed.widening =
            placed.glyph_count > 0 ? std::max(ls * static_cast<float>(placed.glyph_count - 1), 0.0f) : 0.0f;
        const float full_width = placed.width + placed.widening;
        switch (style.align_h) {
            case models::TextAlignH::Left: placed.x = round_px(m.margin_px); break;
            case models::TextAlignH::Right: placed.x = round_px((canvas_w - m.margin_px) - full_width); break;
            case models::TextAlignH::Center: placed.x = round_px((canvas_w - full_width) * 0.5f); break;
        }
        placed.baseline_y = trunc_px(static_cast<double>(info.baseline) / PANGO_SCALE) + placement.y_offset;

        // Both edges are searched for, because negative letter spacing can put a later glyph to
        // the left of an earlier one.
        int left_edge = std::numeric_limits<int>::max();
        int right_edge = std::numeric_limits<int>::min();
        for (std::size_t k = 0; k < pending.size(); ++k) {
            const Pending& glyph = pending[k];
            // The total is rounded, not each step: at 0.4 pixels the fourth glyph moves by 1,
            // while adding up rounded steps would leave it at 0.
            const int shift = round_px(ls * static_cast<float>(k));
            const int edge = placed.x + round_px(glyph.pen) + shift;
            left_edge = std::min(left_edge, edge);
            right_edge = std::max(right_edge, edge + round_px(glyph.advance));
            PlacedGlyph out;
            out.x = placed.x + round_px(glyph.x) + shift;
            out.y = placed.baseline_y + round_px(glyph.y_offset);
            out.color = glyph.color;
            // Glyphs no font covers carry the unknown flag; they take their
            // place but draw nothing.
            if ((glyph.glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0 && glyph.font != nullptr) {
                // Points into the cache, which keeps the entry in place until a later call clears
                // it.
                out.image = &impl.glyph_image(glyph.font, glyph.glyph, glyph.color);
            }
            placement.glyphs.push_back(out);
        }
        // A line without glyphs keeps edges of 0 instead of the extreme starting values.
        if (!pending.empty()) {
            placed.left_edge = left_edge;
            placed.right_edge = right_edge;
        }
        placement.lines.push_back(placed);
    }
    return placement;
}

namespace {

// Bounds are inclusive and start inverted, so the box is empty until the first add and a single
// pixel has left equal to right.
struct InkBox {
    std::int64_t left = std::numeric_limits<std::int64_t>::max();
    std::int64_t top = std::numeric_limits<std::int64_t>::max();
    std::int64_t right = std::numeric_limits<std::int64_t>::min();
    std::int64_t bottom = std::numeric_limits<std::int64_t>::min();

    bool empty() const { return right < left; }
    void add(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
        left = std::min(left, x0);
        top = std::min(top, y0);
        right = std::max(right, x1);
        bottom = std::max(bottom, y1);
    }
};

// Extra margin on one axis so that ink and its padding fit, the same on both
// sides so the canvas stays centred in the raster.
std::int64_t grow_for_ink(std::int64_t ink_min, std::int64_t ink_max, std::int64_t pad, std::int64_t canvas) {
    // ink_max is the last inked pixel, so the raster must reach ink_max + pad + 1.
    std::int64_t extra = std::max({pad - ink_min, ink_max + 1 + pad - canvas, std::int64_t{0}});
    // Halved because both sides grow: a canvas of 1920 allows (8192 - 1920) / 2 = 3136 per side,
    // and one of 8192 or more cannot grow. Ink beyond the limit is clipped when the mask is
    // filled.
    const std::int64_t limit = canvas >= kMaxRasterSide ? 0 : (kMaxRasterSide - canvas) / 2;
    return std::min(extra, limit);
}

// Rounded rectangle of straight edges and quadratic corners whose control
// points are the rectangle's corners.
void trace_rounded_box(cairo_t* cr, double x0, double y0, double x1, double y1, double r) {
    // Cairo has only cubic curves. Control points two thirds of the way from each end to the
    // quadratic control point give exactly the same curve. It starts at the current point, so a
    // path must already be open.
    auto quad_to = [cr](double cx, double cy, double ex, double ey) {
        double sx = 0.0, sy = 0.0;
        cairo_get_current_point(cr, &sx, &sy);
        cairo_curve_to(cr, sx + 2.0 / 3.0 * (cx - sx), sy + 2.0 / 3.0 * (cy - sy), ex + 2.0 / 3.0 * (cx - ex),
                       ey + 2.0 / 3.0 * (cy - ey), ex, ey);
    };
    // Runs clockwise from the top edge, and each corner starts where the straight edge before it
    // ended. The radius must not exceed half of either side, which the caller ensures.
    cairo_move_to(cr, x0 + r, y0);
    cairo_line_to(cr, x1 - r, y0);
    quad_to(x1, y0, x1, y0 + r);
    cairo_line_to(cr, x1, y1 - r);
    quad_to(x1, y1, x1 - r, y1);
    cairo_line_to(cr, x0 + r, y1);
    quad_to(x0, y1, x0, y1 - r);
    cairo_line_to(cr, x0, y0 + r);
    quad_to(x0, y0, x0 + r, y0);
    cairo_close_path(cr);
}

}  // namespace

CachedRaster render_text(TextState& state, std::string_view content, const models::TextStyle& style,
                         std::uint32_t canvas_width, std::uint32_t canvas_height) {
    const std::string text = models::apply_text_case(style.text_case, content);
    // Blank text returns before place, so it does not create the font system.
    if (is_blank(text)) return transparent_raster(canvas_width, canvas_height);

    const TextPlacement placement = state.place(text, style, canvas_width, canvas_height);
    const TextMetrics& m = placement.metrics;
    const float f = m.font_px;
    const float s = m.scale;
    const UnderlineMetrics underline = underline_metrics(f);

    // Measuring pass, in canvas pixels.
    InkBox ink;
    for (const PlacedGlyph& glyph : placement.glyphs) {
        if (glyph.image == nullptr || !glyph.image->has_ink) continue;
        // Ink bounds are relative to the glyph's origin, so its position is added.
        ink.add(std::int64_t{glyph.x} + glyph.image->ink_left, std::int64_t{glyph.y} + glyph.image->ink_top,
                std::int64_t{glyph.x} + glyph.image->ink_right, std::int64_t{glyph.y} + glyph.image->ink_bottom);
    }
    const bool underlined = style.underline;
    auto underline_span = [&](const PlacedLine& line) {
        // Shared by the measuring and the mask pass, so that both agree on which lines have an
        // underline.
        return underlined && line.glyph_count > 0 && line.right_edge > line.left_edge;
    };
    for (const PlacedLine& line : placement.lines) {
        if (!underline_span(line)) continue;
        const std::int64_t row = std::int64_t{line.baseline_y} + underline.offset_px;
        // The right edge and the row after the underline are exclusive, while the box is
        // inclusive, hence the two subtractions of 1.
        ink.add(line.left_edge, row, std::int64_t{line.right_edge} - 1, row + underline.thickness_px - 1);
    }
    if (ink.empty()) return transparent_raster(canvas_width, canvas_height);

    // Padding the effects need around the ink.
    const int shadow_offset = style.shadow ? round_px(s * style.shadow->distance / 1.4142135f) : 0;
    // The blur is a fraction of the font size: 0.1 at 80 pixels gives 8.
    const int shadow_blur_px = style.shadow ? round_px(f * clamp01(style.shadow->blur)) : 0;
    const int stroke_px = style.stroke ? std::max(round_px(s * style.stroke->width), 0) : 0;
    const int background_grow = style.background ? round_px(f * 0.3f) : 0;
    // The largest need is enough, not the sum, because the effects spread separately from the same
    // mask. A blur of 8 with an offset of 6 needs 14, which also covers a stroke of 4 and a
    // background margin of 12.
    const std::int64_t pad =
        std::max<std::int64_t>({style.shadow ? std::int64_t{shadow_blur_px} + std::abs(std::int64_t{shadow_offset}) : 0,
                                stroke_px, background_grow, 0});

    const std::int64_t ex = grow_for_ink(ink.left, ink.right, pad, canvas_width);
    const std::int64_t ey = grow_for_ink(ink.top, ink.bottom, pad, canvas_height);
    // The canvas side is rounded up to even and grows by an even amount: 1919 with 15 extra per
    // side gives 1920 + 30 = 1950.
    const auto raster_w = static_cast<std::uint32_t>((canvas_width + 1) / 2 * 2 + 2 * ex);
    const auto raster_h = static_cast<std::uint32_t>((canvas_height + 1) / 2 * 2 + 2 * ey);
    const std::int64_t rw = raster_w;
    const std::int64_t rh = raster_h;

    // Coverage pass: one mask for all glyphs; overlapping glyphs keep the
    // larger coverage instead of adding up.
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(rw * rh), 0);
    for (const PlacedGlyph& glyph : placement.glyphs) {
        const GlyphImage* image = glyph.image;
        if (image == nullptr || !image->has_ink) continue;
        // Adding ex and ey turns canvas coordinates into raster coordinates.
        const std::int64_t origin_x = glyph.x + ex + image->left;
        const std::int64_t origin_y = glyph.y + ey + image->top;
        for (std::int64_t iy = 0; iy < image->height; ++iy) {
            const std::int64_t y = origin_y + iy;
            // Pixels can fall outside when growth hit its limit, and the spare border around a
            // glyph may stick out too.
            if (y < 0 || y >= rh) continue;
            for (std::int64_t ix = 0; ix < image->width; ++ix) {
                const std::int64_t x = origin_x + ix;
                if (x < 0 || x >= rw) continue;
                std::uint8_t& dst = mask[y * rw + x];
                dst = std::max(dst, image->coverage[iy * image->width + ix]);
            }
        }
    }
    for (const PlacedLine& line : placement.lines) {
        if (!underline_span(line)) continue;
        // Clipped to the raster; the bottom and right bounds are exclusive.
        const std::int64_t top = std::max<std::int64_t>(std::int64_t{line.baseline_y} + underline.offset_px + ey, 0);
        const std::int64_t bottom = std::min<std::int64_t>(
            std::int64_t{line.baseline_y} + underline.offset_px + underline.thickness_px + ey, rh);
        const std::int64_t left = std::max<std::int64_t>(std::int64_t{line.left_edge} + ex, 0);
        const std::int64_t right = std::min<std::int64_t>(std::int64_t{line.right_edge} + ex, rw);
        for (std::int64_t y = top; y < bottom; ++y) {
            // Full coverage replaces whatever the glyphs left where the underline crosses them.
            for (std::int64_t x = left; x < right; ++x) mask[y * rw + x] = 255;
        }
    }

    // Layers go on from back to front: background, shadow, stroke, then fill.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rw * rh * 4), 0);

    if (style.background) {
        // Measured on the mask rather than taken from the earlier ink box, so ink lost to clipping
        // does not stretch the background.
        InkBox covered;
        for (std::int64_t y = 0; y < rh; ++y) {
            for (std::int64_t x = 0; x < rw; ++x) {
                if (mask[y * rw + x] != 0) covered.add(x, y, x, y);
            }
        }
        if (!covered.empty()) {
            const std::int64_t x0 = std::max<std::int64_t>(covered.left - background_grow, 0);
            const std::int64_t y0 = std::max<std::int64_t>(covered.top - background_grow, 0);
            // The + 1 turns the inclusive last pixel into an exclusive edge before the margin is
            // added.
            const std::int64_t x1 = std::min<std::int64_t>(covered.right + 1 + background_grow, rw);
            const std::int64_t y1 = std::min<std::int64_t>(covered.bottom + 1 + background_grow, rh);
            const auto box_w = static_cast<float>(x1 - x0);
            const auto box_h = static_cast<float>(y1 - y0);
            float radius = clamp01(style.background->radius) * box_h / 2.0f;
            // A style radius of 0.5 on a box 300 by 80 gives 20 pixels. The clamp matters for
            // boxes taller than wide, where half the height would exceed half the width.
            radius = std::clamp(radius, 0.0f, std::min(box_w, box_h) / 2.0f);
            fill_path(pixels, raster_w, raster_h, style.background->rgba, [&](cairo_t* cr) {
                // Corners of half a pixel or less would hardly show, so a plain rectangle is
                // drawn.
                if (radius > 0.5f) {
                    trace_rounded_box(cr, static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1),
                                      static_cast<double>(y1), radius);
                } else {
                    cairo_rectangle(cr, static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1 - x0),
                                    static_cast<double>(y1 - y0));
                }
            });
        }
    }
    if (style.shadow) {
        const std::vector<std::uint8_t> blurred =
            shadow_blur(mask, raster_w, raster_h, static_cast<std::uint32_t>(std::max(shadow_blur_px, 0)));
        // The same offset is used on both axes, so the shadow lies on the diagonal: a distance of
        // 10 at scale 1 moves it 7 pixels each way.
        composite_mask(pixels, raster_w, raster_h, blurred, style.shadow->rgba, shadow_offset, shadow_offset);
    }
    if (stroke_px >= 1) {
        // The widened mask also covers the inside of the glyphs, so the fill must come after it to
        // leave the stroke as an outline.
        const std::vector<std::uint8_t> outline =
            dilate(mask, raster_w, raster_h, static_cast<std::uint32_t>(stroke_px));
        composite_mask(pixels, raster_w, raster_h, outline, style.stroke->rgba, 0, 0);
    }
    composite_mask(pixels, raster_w, raster_h, mask, style.fill, 0, 0);

    return finish_raster(std::move(pixels), raster_w, raster_h);
}

}  // namespace morvane::engine::raster_detail

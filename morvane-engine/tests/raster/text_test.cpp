// Text rasters: the placement rules and effects checked on the pixels, with
// the pinned DejaVu and Noto Color Emoji fonts.

#include "raster/text.hpp"
#include "morvane/engine/raster/generator_raster.hpp"
#include "morvane/engine/raster/pixel_ops.hpp"
#include "raster_test_support.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace morvane::engine {
namespace {

using namespace testing;
using models::TextAlignH;
using models::TextAlignV;
using raster_detail::TextPlacement;
using raster_detail::TextState;

class TextRaster : public ::testing::Test {
protected:
    CachedRaster render(const std::string& text, const models::TextStyle& style, std::uint32_t width = 1920,
                        std::uint32_t height = 1080) {
        std::optional<CachedRaster> raster = rasteriser_.entry(text_generator(text, style), width, height);
        EXPECT_TRUE(raster.has_value());
        return raster.value_or(CachedRaster{});
    }
    TextPlacement place(const std::string& text, const models::TextStyle& style, std::uint32_t width = 1920,
                        std::uint32_t height = 1080) {
        return text_state_.place(text, style, width, height);
    }

    GeneratorRaster rasteriser_;
    TextState text_state_;
};

// Column ranges (inclusive) that hold ink, left to right.
std::vector<std::pair<int, int>> ink_columns(const CachedRaster& raster) {
    std::vector<std::pair<int, int>> runs;
    bool inside = false;
    for (int x = 0; x < static_cast<int>(raster.width); ++x) {
        bool ink = false;
        for (int y = 0; y < static_cast<int>(raster.height) && !ink; ++y) ink = alpha_at(raster, x, y) != 0;
        if (ink && !inside) runs.push_back({x, x});
        if (ink) runs.back().second = x;
        inside = ink;
    }
    return runs;
}

TEST_F(TextRaster, FontSizeScalesWithTheCanvasHeightAndHasAMinimum) {
    struct Case {
        float size;
        std::uint32_t width, height;
        float font_px;
    };
    const Case cases[] = {{2.0f, 1920, 1080, 4.0f},
                          {72.0f, 1920, 1080, 72.0f},
                          {72.0f, 3840, 2160, 144.0f},
                          {0.0f, 640, 360, 4.0f},
                          {90.0f, 640, 360, 30.0f}};
    // DejaVu Sans has capitals 1493/2048 of the em high.
    constexpr float kCapHeight = 1493.0f / 2048.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "size " << c.size << " on " << c.width << "x" << c.height);
        const auto style = dejavu_style(c.size);
        EXPECT_FLOAT_EQ(raster_detail::text_metrics(style, c.width, c.height).font_px, c.font_px);
        // Anti-aliasing may add a partly covered row above and below.
        const Box ink = alpha_box(render("H", style, c.width, c.height));
        EXPECT_GE(ink.height(), c.font_px * kCapHeight - 0.5f);
        EXPECT_LE(ink.height(), c.font_px * kCapHeight + 2.0f);
    }
}

TEST_F(TextRaster, LinesAreTheAbsoluteLineHeightApart) {
    auto style = dejavu_style(90.0f);
    style.align_v = TextAlignV::Top;
    for (float spacing : {1.0f, 1.2f, 2.0f}) {
        SCOPED_TRACE(spacing);
        style.line_spacing = spacing;
        const TextPlacement placement = place("H\nH\nH", style);
        ASSERT_EQ(placement.lines.size(), 3u);
        const float line_height = 90.0f * spacing;
        EXPECT_FLOAT_EQ(placement.block_height, 3 * line_height);
        // The two capitals' ink tops are a line height apart on the pixels too.
        const CachedRaster raster = render("H\nH", style);
        std::vector<int> tops;
        for (int y = 1; y < static_cast<int>(raster.height); ++y) {
            if (alpha_at(raster, 960, y) >= 128 && alpha_at(raster, 960, y - 1) < 128) tops.push_back(y);
        }
        ASSERT_EQ(tops.size(), 2u);
        EXPECT_NEAR(tops[1] - tops[0], line_height, 1.0);
    }
}

TEST_F(TextRaster, LineSpacingBelowOneLaysOutAsOne) {
    auto style = dejavu_style(60.0f);
    style.line_spacing = 1.0f;
    const CachedRaster one = render("Ag\nqJ", style);
    for (float spacing : {0.5f, 0.1f, -3.0f, std::nanf("")}) {
        SCOPED_TRACE(spacing);
        style.line_spacing = spacing;
        const CachedRaster tight = render("Ag\nqJ", style);
        EXPECT_EQ(*tight.pixels, *one.pixels);
    }
}

TEST_F(TextRaster, LetterSpacingShiftsEachGlyphByItsRoundedMultiple) {
    auto style = dejavu_style(90.0f);
    style.align_h = TextAlignH::Left;
    const auto plain = ink_columns(render("IIII", style));
    ASSERT_EQ(plain.size(), 4u);
    struct Case {
        float spacing;
        int shifts[4];
    };
    // round(ls * k) per glyph, not an accumulated fraction.
    const Case cases[] = {{20.0f, {0, 20, 40, 60}}, {0.4f, {0, 0, 1, 1}}, {-5.0f, {0, -5, -10, -15}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        style.letter_spacing = c.spacing;
        const auto spaced = ink_columns(render("IIII", style));
        ASSERT_EQ(spaced.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(spaced[k].first, plain[k].first + c.shifts[k]) << "glyph " << k;
            EXPECT_EQ(spaced[k].second, plain[k].second + c.shifts[k]) << "glyph " << k;
        }
    }
    // Letter spacing is in 1080-line units: 20 on a 2160-line canvas is 40 pixels.
    style.letter_spacing = 20.0f;
    const auto doubled = place("IIII", style, 1920, 2160);
    const auto base = place(
        "IIII",
        [&] {
            auto s = style;
            s.letter_spacing = 0.0f;
            return s;
        }(),
        1920, 2160);
    ASSERT_EQ(doubled.glyphs.size(), 4u);
    EXPECT_EQ(doubled.glyphs[3].x - base.glyphs[3].x, 120);
}

TEST_F(TextRaster, LetterSpacingWidensTheLineForAlignment) {
    auto style = dejavu_style(90.0f);
    const TextPlacement plain = place("IIII", style);
    style.letter_spacing = 20.0f;
    const TextPlacement spaced = place("IIII", style);
    ASSERT_EQ(spaced.lines.size(), 1u);
    EXPECT_FLOAT_EQ(spaced.lines[0].widening, 60.0f);
    // Centred: half the widening moves the line left.
    EXPECT_NEAR(spaced.lines[0].x - plain.lines[0].x, -30, 1);
    // Negative spacing never narrows the line.
    style.letter_spacing = -20.0f;
    EXPECT_FLOAT_EQ(place("IIII", style).lines[0].widening, 0.0f);
}

TEST_F(TextRaster, AlignmentPlacesTheBlockInsideFivePercentMargins) {
    const std::uint32_t w = 1920, h = 1080;
    const float m = 96.0f;  // 5 % of the width, also vertically
    for (TextAlignH ah : {TextAlignH::Left, TextAlignH::Center, TextAlignH::Right}) {
        for (TextAlignV av : {TextAlignV::Top, TextAlignV::Middle, TextAlignV::Bottom}) {
            SCOPED_TRACE(::testing::Message() << models::name(ah) << " " << models::name(av));
            auto style = dejavu_style(90.0f);
            style.align_h = ah;
            style.align_v = av;
            const TextPlacement p = place("Hello\nWorld!", style);
            ASSERT_EQ(p.lines.size(), 2u);
            EXPECT_FLOAT_EQ(p.block_height, 216.0f);
            const int expected_y = av == TextAlignV::Top      ? 96
                                   : av == TextAlignV::Middle ? static_cast<int>(std::round((h - 216.0f) * 0.5f))
                                                              : static_cast<int>(std::round(h - 216.0f - m));
            EXPECT_EQ(p.y_offset, expected_y);
            for (const auto& line : p.lines) {
                const float lw = line.width;
                const float expected_x = ah == TextAlignH::Left     ? m
                                         : ah == TextAlignH::Center ? (w - lw) * 0.5f
                                                                    : (w - m) - lw;
                EXPECT_EQ(line.x, static_cast<int>(std::round(expected_x)));
            }
            // On the pixels: the ink sits against the margins it is aligned to.
            const Box ink = alpha_box(render("Hello\nWorld!", style));
            if (ah == TextAlignH::Left) {
                EXPECT_NEAR(ink.left, 96 + 5, 6);
            }
            if (ah == TextAlignH::Right) {
                EXPECT_NEAR(ink.right, 1824 - 5, 6);
            }
            if (ah == TextAlignH::Center) {
                EXPECT_NEAR((ink.left + ink.right) / 2.0, 960.0, 6.0);
            }
            if (av == TextAlignV::Top) {
                EXPECT_NEAR(ink.top, 96 + 20, 6);
            }
            if (av == TextAlignV::Bottom) {
                EXPECT_NEAR(ink.bottom, 1080 - 96 - 20, 6);
            }
            if (av == TextAlignV::Middle) {
                EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 540.0, 10.0);
            }
        }
    }
}

TEST_F(TextRaster, WrapsWordsThenCharactersAtTheCanvasWidthLessMargins) {
    auto style = dejavu_style(90.0f);
    const std::string sentence = "The quick brown fox jumps over the lazy dog and runs far away";
    const TextPlacement wrapped = place(sentence, style);
    ASSERT_GE(wrapped.lines.size(), 2u);
    for (const auto& line : wrapped.lines) EXPECT_LE(line.width, 1728.0f);
    // Greedy word wrapping, measured with unwrapped layouts of the candidates:
    // each line takes words while they fit.
    auto unwrapped = style;
    unwrapped.wrap = false;
    auto width_of = [&](const std::string& text) { return place(text, unwrapped).lines.at(0).width; };
    std::vector<std::string> words;
    for (std::size_t start = 0; start < sentence.size();) {
        const std::size_t end = std::min(sentence.find(' ', start), sentence.size());
        words.push_back(sentence.substr(start, end - start));
        start = end + 1;
    }
    std::vector<float> expected_widths;
    std::string current;
    for (const std::string& word : words) {
        const std::string candidate = current.empty() ? word : current + " " + word;
        if (!current.empty() && width_of(candidate) > 1728.0f) {
            expected_widths.push_back(width_of(current));
            current = word;
        } else {
            current = candidate;
        }
    }
    expected_widths.push_back(width_of(current));
    ASSERT_EQ(wrapped.lines.size(), expected_widths.size());
    for (std::size_t i = 0; i < expected_widths.size(); ++i) {
        EXPECT_NEAR(wrapped.lines[i].width, expected_widths[i], 0.01f) << "line " << i;
    }
    const CachedRaster raster = render(sentence, style);
    EXPECT_EQ(raster.width, 1920u);
    const Box ink = alpha_box(raster);
    EXPECT_GE(ink.left, 96 - 10);
    EXPECT_LE(ink.right, 1824 + 10);

    // A word longer than a line is broken between characters, without hyphen.
    const std::string long_word(60, 'W');
    const TextPlacement broken = place(long_word, style);
    ASSERT_GE(broken.lines.size(), 2u);
    std::size_t glyphs = 0;
    for (const auto& line : broken.lines) {
        EXPECT_LE(line.width, 1728.0f);
        glyphs += line.glyph_count;
    }
    EXPECT_EQ(glyphs, 60u);

    // Narrow canvas: the wrap width follows the canvas.
    const TextPlacement narrow = place(sentence, style, 960, 1080);
    for (const auto& line : narrow.lines) EXPECT_LE(line.width, 960.0f - 96.0f);
    EXPECT_GT(narrow.lines.size(), wrapped.lines.size());

    // Without wrapping the sentence stays one line, wider than the canvas.
    style.wrap = false;
    const TextPlacement single = place(sentence, style);
    ASSERT_EQ(single.lines.size(), 1u);
    EXPECT_GT(single.lines[0].width, 1920.0f);
}

TEST_F(TextRaster, RasterGrowsEvenlyWhenInkPassesTheCanvasEdge) {
    auto style = dejavu_style(90.0f);
    // Well inside: exactly the canvas.
    const CachedRaster inside = render("Title", style);
    EXPECT_EQ(inside.width, 1920u);
    EXPECT_EQ(inside.height, 1080u);
    // Odd canvas sizes are rounded up to even.
    const CachedRaster odd = render("Title", style, 1921, 1081);
    EXPECT_EQ(odd.width, 1922u);
    EXPECT_EQ(odd.height, 1082u);

    // A long unwrapped line aligned right runs off the left edge: the raster
    // grows by the overhang on both sides, and the ink starts at its left edge.
    style.wrap = false;
    style.align_h = TextAlignH::Right;
    const std::string line = "An unwrapped headline far too long for this canvas";
    const TextPlacement p = place(line, style);
    int ink_left = 1 << 30;
    for (const auto& g : p.glyphs) {
        if (g.image != nullptr && g.image->has_ink) ink_left = std::min(ink_left, g.x + g.image->ink_left);
    }
    ASSERT_LT(ink_left, 0);
    const CachedRaster grown = render(line, style);
    const int ex = -ink_left;
    EXPECT_EQ(grown.width, 1920u + 2u * ex);
    EXPECT_EQ(grown.height, 1080u);
    EXPECT_EQ(alpha_box(grown).left, 0);
    // The canvas sits in the middle: the right-aligned end keeps its margin.
    EXPECT_LE(alpha_box(grown).right, ex + 1824 + 5);
    EXPECT_GE(alpha_box(grown).right, ex + 1824 - 10);

    // The same ink pushed past the right edge grows the same way; the last
    // inked column must stay inside the raster.
    style.align_h = TextAlignH::Left;
    const TextPlacement q = place(line, style);
    int ink_right = -(1 << 30);
    for (const auto& g : q.glyphs) {
        if (g.image != nullptr && g.image->has_ink) ink_right = std::max(ink_right, g.x + g.image->ink_right);
    }
    ASSERT_GE(ink_right, 1920);
    const CachedRaster right = render(line, style);
    const int ex_right = ink_right + 1 - 1920;
    EXPECT_EQ(right.width, 1920u + 2u * ex_right);
    EXPECT_EQ(alpha_box(right).right, static_cast<int>(right.width) - 1);

    // Effects need room around the ink too: a stroke of 30 pixels next to an edge.
    auto stroked = dejavu_style(90.0f);
    stroked.align_h = TextAlignH::Left;
    stroked.align_v = TextAlignV::Top;
    stroked.stroke = models::TextStroke{{0, 0, 0, 255}, 30.0f};
    const CachedRaster near_edge = render("Edge", stroked, 400, 1080);
    const Box plain_ink = alpha_box(render(
        "Edge",
        [&] {
            auto s = stroked;
            s.stroke.reset();
            return s;
        }(),
        400, 1080));
    const int need = 30 - plain_ink.left;  // pad - ink minimum
    ASSERT_GT(need, 0);
    EXPECT_EQ(near_edge.width, 400u + 2u * need);
    EXPECT_EQ(alpha_box(near_edge).left, 0);
}

TEST_F(TextRaster, RasterGrowthStopsAt8192BeyondTheCanvas) {
    auto style = dejavu_style(1080.0f);  // 100 pixels on a 100-line canvas
    style.wrap = false;
    const CachedRaster raster = render(std::string(200, 'M'), style, 100, 100);
    EXPECT_EQ(raster.width, 100u + 2u * ((8192u - 100u) / 2u));
    // A canvas of 8192 or more never grows.
    auto big = dejavu_style(90.0f);
    big.wrap = false;
    big.align_h = TextAlignH::Left;
    const CachedRaster wide = render(std::string(400, 'M'), big, 8192, 1080);
    EXPECT_EQ(wide.width, 8192u);
}

TEST_F(TextRaster, ShadowIsTheGlyphMaskOffsetDiagonally) {
    auto fill_only = dejavu_style(90.0f);
    const CachedRaster fill = render("Shadow", fill_only);

    auto shadow_only = fill_only;
    shadow_only.fill = {255, 255, 255, 0};
    shadow_only.shadow = models::TextShadow{{200, 0, 0, 255}, 0.0f, 10.0f};
    const CachedRaster shadow = render("Shadow", shadow_only);
    ASSERT_EQ(shadow.width, fill.width);
    ASSERT_EQ(shadow.height, fill.height);
    // round(10 / sqrt(2)) = 7 pixels right and down, a sharp copy with blur 0.
    const int d = 7;
    for (int y = 0; y < static_cast<int>(fill.height) - d; ++y) {
        for (int x = 0; x < static_cast<int>(fill.width) - d; ++x) {
            ASSERT_EQ(alpha_at(shadow, x + d, y + d), alpha_at(fill, x, y)) << x << "," << y;
        }
    }
    const Box box = alpha_box(fill, 255);
    EXPECT_EQ(alpha_box(shadow, 255), (Box{box.left + d, box.top + d, box.right + d, box.bottom + d}));
    // Fully covered shadow pixels carry the shadow colour.
    for (std::size_t i = 0; i < shadow.pixels->size(); i += 4) {
        if ((*shadow.pixels)[i + 3] != 255) continue;
        ASSERT_EQ((models::Rgba{(*shadow.pixels)[i], (*shadow.pixels)[i + 1], (*shadow.pixels)[i + 2], 255}),
                  (models::Rgba{200, 0, 0, 255}));
    }

    // On a 2160-line canvas the distance doubles: round(20 / sqrt(2)) = 14.
    const Box fill_2160 = alpha_box(render("Shadow", fill_only, 1920, 2160));
    const Box shadow_2160 = alpha_box(render("Shadow", shadow_only, 1920, 2160));
    EXPECT_EQ(shadow_2160.left - fill_2160.left, 14);
    EXPECT_EQ(shadow_2160.top - fill_2160.top, 14);

    // Blur spreads the same mask: round(90 * 0.1) = 9 pixels per box pass.
    shadow_only.shadow->blur = 0.1f;
    const CachedRaster blurred = render("Shadow", shadow_only);
    const Box sharp_box = alpha_box(shadow);
    const Box soft_box = alpha_box(blurred);
    EXPECT_LT(soft_box.left, sharp_box.left);
    EXPECT_GT(soft_box.right, sharp_box.right);
    EXPECT_LT(alpha_box(blurred, 255).width(), sharp_box.width());
}

TEST_F(TextRaster, StrokeDilatesTheMaskBySquareWindow) {
    // Width 3 on a 2160-line canvas is 6 pixels.
    auto fill_only = dejavu_style(90.0f);
    const CachedRaster fill = render("Hi!", fill_only, 1200, 2160);
    auto stroke_only = fill_only;
    stroke_only.fill = {0, 0, 0, 0};
    stroke_only.stroke = models::TextStroke{{0, 0, 255, 255}, 3.0f};
    const CachedRaster stroke = render("Hi!", stroke_only, 1200, 2160);
    ASSERT_EQ(stroke.width, fill.width);
    ASSERT_EQ(stroke.height, fill.height);
    // An opaque white fill leaves the coverage mask in the alpha channel.
    EXPECT_EQ(alpha_plane(stroke), dilate(alpha_plane(fill), fill.width, fill.height, 6));
    const Box inner = alpha_box(fill);
    EXPECT_EQ(alpha_box(stroke), (Box{inner.left - 6, inner.top - 6, inner.right + 6, inner.bottom + 6}));
    // A stroke narrower than half a pixel draws nothing.
    stroke_only.stroke->width = 0.2f;
    EXPECT_EQ(render("Hi!", stroke_only, 1200, 2160).content_width, 0u);
}

TEST_F(TextRaster, EffectsStackBackgroundShadowStrokeFill) {
    auto style = dejavu_style(90.0f);
    style.fill = {255, 0, 0, 255};
    style.stroke = models::TextStroke{{0, 255, 0, 255}, 4.0f};
    style.shadow = models::TextShadow{{0, 0, 255, 255}, 0.0f, 40.0f};
    style.background = models::TextBackground{{40, 40, 40, 255}, 0.0f};
    const CachedRaster raster = render("I", style);
    const Box fill = alpha_box(render("I",
                                      [&] {
                                          auto s = dejavu_style(90.0f);
                                          return s;
                                      }()),
                               255);
    const int cx = (fill.left + fill.right) / 2;
    const int cy = (fill.top + fill.bottom) / 2;
    EXPECT_EQ(pixel_at(raster, cx, cy), (models::Rgba{255, 0, 0, 255}));                     // fill on top
    EXPECT_EQ(pixel_at(raster, fill.right + 3, cy), (models::Rgba{0, 255, 0, 255}));         // stroke around it
    EXPECT_EQ(pixel_at(raster, cx + 28, fill.bottom + 27), (models::Rgba{0, 0, 255, 255}));  // shadow below
    EXPECT_EQ(pixel_at(raster, fill.left - 20, cy), (models::Rgba{40, 40, 40, 255}));        // background behind
}

TEST_F(TextRaster, UnderlineSitsBelowTheBaselineWithItsThickness) {
    // Font size 50: offset round(6.0) = 6, thickness round(3.0) = 3.
    const auto metrics = raster_detail::underline_metrics(50.0f);
    EXPECT_EQ(metrics.offset_px, 6);
    EXPECT_EQ(metrics.thickness_px, 3);
    EXPECT_EQ(raster_detail::underline_metrics(4.0f).thickness_px, 1);

    auto style = dejavu_style(50.0f);
    const CachedRaster plain = render("ooo", style);
    style.underline = true;
    const CachedRaster underlined = render("ooo", style);
    const TextPlacement p = place("ooo", style);
    ASSERT_EQ(p.lines.size(), 1u);
    const auto& line = p.lines[0];
    // The letters' ink ends on the baseline (round letters overshoot by one).
    EXPECT_NEAR(alpha_box(plain, 128).bottom, line.baseline_y, 1);
    std::vector<int> rows;
    for (int y = 0; y < static_cast<int>(underlined.height); ++y) {
        bool differs = false;
        for (int x = 0; x < static_cast<int>(underlined.width) && !differs; ++x) {
            differs = alpha_at(underlined, x, y) != alpha_at(plain, x, y);
        }
        if (differs) rows.push_back(y);
    }
    EXPECT_EQ(rows, (std::vector<int>{line.baseline_y + 6, line.baseline_y + 7, line.baseline_y + 8}));
    for (int y : rows) {
        EXPECT_EQ(alpha_at(underlined, line.left_edge, y), 255);
        EXPECT_EQ(alpha_at(underlined, line.right_edge - 1, y), 255);
        EXPECT_EQ(alpha_at(underlined, line.left_edge - 1, y), 0);
        EXPECT_EQ(alpha_at(underlined, line.right_edge, y), 0);
    }
    // Every line with glyphs gets its own underline; an empty line none.
    const TextPlacement two = place("ab\n\ncd", style);
    ASSERT_EQ(two.lines.size(), 3u);
    EXPECT_EQ(two.lines[1].glyph_count, 0u);
    EXPECT_FLOAT_EQ(two.block_height, 3 * 60.0f);  // the empty line keeps its line height
    const CachedRaster two_lines = render("ab\n\ncd", style);
    for (std::size_t i : {0u, 2u}) {
        const auto& l = two.lines[i];
        EXPECT_EQ(alpha_at(two_lines, l.left_edge, l.baseline_y + 6), 255) << "line " << i;
        EXPECT_EQ(alpha_at(two_lines, l.right_edge - 1, l.baseline_y + 8), 255) << "line " << i;
        EXPECT_EQ(alpha_at(two_lines, l.left_edge - 1, l.baseline_y + 6), 0) << "line " << i;
    }
}

TEST_F(TextRaster, BackgroundBoxGrowsAroundTheInkWithItsCornerRadius) {
    auto fill_only = dejavu_style(90.0f);
    const Box ink = alpha_box(render("Box", fill_only));
    auto back = fill_only;
    back.fill = {0, 0, 0, 0};
    back.background = models::TextBackground{{20, 120, 220, 255}, 0.0f};
    const CachedRaster square = render("Box", back);
    // round(90 * 0.3) = 27 pixels on every side.
    const Box box{ink.left - 27, ink.top - 27, ink.right + 27, ink.bottom + 27};
    EXPECT_EQ(alpha_box(square), box);
    EXPECT_EQ(pixel_at(square, box.left, box.top), (models::Rgba{20, 120, 220, 255}));
    EXPECT_EQ(pixel_at(square, box.right, box.bottom), (models::Rgba{20, 120, 220, 255}));

    // Radius 1: half the box height; the corners are quadratic curves through
    // (r/4, r/4) from the corner, not circular arcs.
    back.background->radius = 1.0f;
    const CachedRaster round = render("Box", back);
    EXPECT_EQ(alpha_box(round), box);
    const float r = box.height() / 2.0f;
    EXPECT_EQ(alpha_at(round, box.left, box.top), 0);
    const int outside = static_cast<int>(std::floor(r / 4.0f)) - 3;
    const int inside = static_cast<int>(std::ceil(r / 4.0f)) + 2;
    EXPECT_LT(alpha_at(round, box.left + outside, box.top + outside), 20);
    EXPECT_GT(alpha_at(round, box.left + inside, box.top + inside), 235);
    // The straight left edge is gone: the middle of the box's left column is
    // the only full point of the curve there.
    EXPECT_GT(alpha_at(round, box.left, (box.top + box.bottom + 1) / 2), 200);
    EXPECT_LT(alpha_at(round, box.left, box.top + static_cast<int>(r / 2)), 64);

    // A radius of well under a pixel draws square corners.
    back.background->radius = 0.004f;
    EXPECT_EQ(*render("Box", back).pixels, *square.pixels);
    // Radii beyond 1 act as 1.
    back.background->radius = 5.0f;
    EXPECT_EQ(*render("Box", back).pixels, *round.pixels);
}

TEST_F(TextRaster, FamilyWeightAndStyleSelectTheFace) {
    auto style = dejavu_style(90.0f);
    const CachedRaster regular = render("Hamburg", style);
    auto count_ink = [](const CachedRaster& raster) {
        long sum = 0;
        for (std::uint8_t a : alpha_plane(raster)) sum += a;
        return sum;
    };
    style.bold = true;
    const CachedRaster bold = render("Hamburg", style);
    EXPECT_GT(count_ink(bold), count_ink(regular) * 5 / 4);
    style.bold = false;
    style.italic = true;
    EXPECT_NE(*render("Hamburg", style).pixels, *regular.pixels);
    style.italic = false;
    style.font = "DejaVu Serif";
    EXPECT_NE(*render("Hamburg", style).pixels, *regular.pixels);
    // An empty family leaves the choice to the generic sans-serif family.
    style.font = "";
    EXPECT_EQ(*render("Hamburg", style).pixels, *regular.pixels);
    // A family that is not installed still draws with a fallback.
    style.font = "No Such Family 123";
    EXPECT_GT(render("Hamburg", style).content_width, 0u);
}

TEST_F(TextRaster, CaseIsAppliedBeforeLayout) {
    auto style = dejavu_style(60.0f);
    const CachedRaster upper_typed = render("STRASSE", style);
    style.text_case = models::TextCase::Upper;
    EXPECT_EQ(*render("straße", style).pixels, *upper_typed.pixels);
}

TEST_F(TextRaster, BlankTextIsATransparentCanvas) {
    for (const std::string text : {"", "   ", "\t\n \n", "\u3000\u00a0\u2029"}) {
        SCOPED_TRACE(text);
        const CachedRaster raster = render(text, dejavu_style(90.0f), 640, 360);
        EXPECT_EQ(raster.width, 640u);
        EXPECT_EQ(raster.height, 360u);
        EXPECT_EQ(raster.content_width, 0u);
        EXPECT_EQ(raster.content_height, 0u);
        EXPECT_TRUE(alpha_box(raster).empty());
    }
    // A zero-width space is no white space but has no ink: still transparent.
    EXPECT_EQ(render("\u200b", dejavu_style(90.0f), 640, 360).content_width, 0u);
}

TEST_F(TextRaster, ColourEmojiFallBackAndDrawAsAMaskInTheFillColour) {
    auto style = dejavu_style(90.0f);
    style.fill = {250, 200, 10, 255};
    const TextPlacement p = place("A😀", style);
    ASSERT_EQ(p.glyphs.size(), 2u);
    EXPECT_FALSE(p.glyphs[0].color);
    EXPECT_TRUE(p.glyphs[1].color);  // from the colour emoji font
    ASSERT_NE(p.glyphs[1].image, nullptr);
    EXPECT_TRUE(p.glyphs[1].image->has_ink);
    // About as tall as the font size, not the emoji font's fixed strike.
    EXPECT_NEAR(p.glyphs[1].image->ink_bottom - p.glyphs[1].image->ink_top, 90, 15);

    const CachedRaster raster = render("😀🎬", style);
    EXPECT_GT(raster.content_width, 150u);
    for (std::size_t i = 0; i < raster.pixels->size(); i += 4) {
        if ((*raster.pixels)[i + 3] == 0) continue;
        ASSERT_EQ((*raster.pixels)[i], 250);
        ASSERT_EQ((*raster.pixels)[i + 1], 200);
        ASSERT_EQ((*raster.pixels)[i + 2], 10);
    }
}

TEST_F(TextRaster, RightToLeftScriptsAreShapedAndReordered) {
    auto style = dejavu_style(90.0f);
    style.align_h = TextAlignH::Left;
    for (const std::string text : {"שלום עולם", "مرحبا بالعالم", "Morvane مرحبا 123 שלום!"}) {
        SCOPED_TRACE(text);
        const CachedRaster raster = render(text, style);
        EXPECT_GT(raster.content_width, 200u);
        EXPECT_EQ(raster.width, 1920u);
    }
    // Hebrew runs right to left: of alef-bet the bet comes first on the left.
    const CachedRaster pair = render("אב", style);
    const CachedRaster bet = render("ב", style);
    const CachedRaster alef = render("א", style);
    const int bet_right = alpha_box(bet).right;
    auto left_part_equals = [&](const CachedRaster& single) {
        for (int y = 0; y < static_cast<int>(pair.height); ++y) {
            for (int x = 0; x <= bet_right; ++x) {
                if (alpha_at(pair, x, y) != alpha_at(single, x, y)) return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(left_part_equals(bet));
    EXPECT_FALSE(left_part_equals(alef));
    // Arabic letters join: the connected word is narrower than its letters apart.
    const int joined = static_cast<int>(render("ببب", style).content_width);
    const int apart = static_cast<int>(render("ب ب ب", style).content_width);
    EXPECT_LT(joined, apart);
}

TEST_F(TextRaster, InvalidUtf8IsDrawnWithReplacementCharacters) {
    const std::string broken = std::string("ok") + '\xff' + std::string(1, '\0') + "ok";
    const CachedRaster raster = render(broken, dejavu_style(60.0f), 640, 360);
    EXPECT_GT(raster.content_width, 0u);
}

TEST_F(TextRaster, FontSystemIsCreatedOnTheFirstText) {
    TextState state;
    EXPECT_FALSE(state.has_font_system());
    state.place("x", dejavu_style(40.0f), 320, 180);
    EXPECT_TRUE(state.has_font_system());
    const std::size_t glyphs = state.cached_glyphs();
    state.place("xxx", dejavu_style(40.0f), 320, 180);
    EXPECT_EQ(state.cached_glyphs(), glyphs);  // the glyph image is reused
}

}  // namespace
}  // namespace morvane::engine

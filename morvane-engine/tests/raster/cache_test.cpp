// The raster cache: keys with exact equality, 24 entries, least recently used
// evicted first, pixels shared with whoever still holds them.

#include "morvane/engine/raster/generator_raster.hpp"
#include "raster_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace morvane::engine {
namespace {

using namespace testing;

// Both sizes and the kind are parameters while the fill stays opaque red, so keys built from two
// calls can differ only in what the call varies. Whole-number arguments convert to float.
models::Generator shape(float width, float height, models::Shape kind = models::Shape::Rectangle) {
    return models::Generator(models::Generator::Shape{kind, {255, 0, 0, 255}, width, height});
}

TEST(RasterCache, SameGeneratorAndCanvasShareOneRaster) {
    GeneratorRaster raster;
    const auto title = text_generator("Title", dejavu_style(40.0f));
    const auto first = raster.entry(title, 320, 180);
    // The generator is built afresh from the same text and style, so a hit here depends on
    // matching by value, not on passing the same object.
    const auto second = raster.entry(text_generator("Title", dejavu_style(40.0f)), 320, 180);
    ASSERT_TRUE(first && second);
    // Comparing the buffer addresses rather than the bytes tells a shared raster from one drawn
    // twice with equal results.
    EXPECT_EQ(first->pixels.get(), second->pixels.get());
    EXPECT_EQ(raster.cached_rasters(), 1u);
    // Another canvas size is another raster.
    const auto bigger = raster.entry(title, 640, 360);
    ASSERT_TRUE(bigger);
    EXPECT_NE(bigger->pixels.get(), first->pixels.get());
    EXPECT_EQ(bigger->width, 640u);
    EXPECT_EQ(raster.cached_rasters(), 2u);
    // Transparent rasters are cached like any other.
    const auto blank = raster.entry(text_generator("   ", dejavu_style(40.0f)), 320, 180);
    // Text made only of spaces still yields an entry, unlike the empty canvases and other
    // generator kinds below, which yield none.
    ASSERT_TRUE(blank);
    EXPECT_EQ(raster.cached_rasters(), 3u);
    EXPECT_EQ(raster.entry(text_generator("   ", dejavu_style(40.0f)), 320, 180)->pixels.get(), blank->pixels.get());
}

TEST(RasterCache, NoRasterForEmptyCanvasesOrOtherGenerators) {
    GeneratorRaster raster;
    // One zero side is enough to refuse a raster, whichever side it is.
    EXPECT_FALSE(raster.entry(shape(10, 10), 0, 100));
    EXPECT_FALSE(raster.entry(shape(10, 10), 100, 0));
    EXPECT_FALSE(raster.entry(text_generator("x", dejavu_style(40.0f)), 0, 0));
    const models::Generator others[] = {
        models::Generator(models::Generator::SolidColor{{1, 2, 3, 255}}),
        models::Generator(models::Generator::Sticker{}), models::Generator(models::Generator::Effect{}),
        models::Generator(models::Generator::Filter{}), models::Generator(models::Generator::Adjustment{})};
    for (const auto& generator : others) EXPECT_FALSE(raster.entry(generator, 320, 180));
    // The refusals must leave nothing behind, otherwise they would take up places that real
    // rasters need.
    EXPECT_EQ(raster.cached_rasters(), 0u);
}

TEST(RasterCache, EvictsTheLeastRecentlyUsedOf24) {
    GeneratorRaster raster;
    auto title = [](int i) { return text_generator("Title " + std::to_string(i), dejavu_style(30.0f)); };
    // Dereferencing is fine because text generators have a key. Looking up by key lets the test
    // ask what is cached without drawing a missing title and so evicting another.
    auto key = [&](int i) { return *RasterKey::of(title(i), 160, 90); };
    // Filling in order makes title 0 the least recent and title 23 the most recent, with the cache
    // exactly full.
    for (int i = 0; i < 24; ++i) ASSERT_TRUE(raster.entry(title(i), 160, 90));
    EXPECT_EQ(raster.cached_rasters(), 24u);

    // The 25th evicts the oldest.
    const CachedRaster oldest = *raster.lookup(key(0));  // now the most recent
    // The lookup moved title 0 to the recent end, leaving the order 1, 2, ..., 23, 0. Adding title
    // 24 therefore drops title 1 and the count stays at 24.
    ASSERT_TRUE(raster.entry(title(24), 160, 90));
    EXPECT_EQ(raster.cached_rasters(), 24u);
    EXPECT_FALSE(raster.lookup(key(1)));  // 1 had become the least recent
    // Entry 0 survived thanks to the lookup; 2 is next in line.
    ASSERT_TRUE(raster.entry(title(25), 160, 90));
    EXPECT_FALSE(raster.lookup(key(2)));
    const auto still = raster.lookup(key(0));
    ASSERT_TRUE(still);
    EXPECT_EQ(still->pixels.get(), oldest.pixels.get());
    // Titles 3 to 25 are 23 entries, which with title 0 make up the full 24, so the two additions
    // removed only titles 1 and 2.
    for (int i = 3; i <= 25; ++i) EXPECT_TRUE(raster.lookup(key(i))) << i;
    EXPECT_EQ(raster.cached_rasters(), 24u);
}

// Sizes outlive the rasters: measuring more titles than the cache holds
// answers the first ones again without drawing them.
TEST(RasterCache, SizesAreRememberedBeyondTheRasters) {
    GeneratorRaster raster;
    auto title = [](int i) { return text_generator("Title " + std::to_string(i), dejavu_style(30.0f)); };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> measured;
    for (int i = 0; i < 30; ++i) {
        const auto size = raster.size(title(i), 160, 90);
        ASSERT_TRUE(size) << i;
        measured.push_back(*size);
    }
    // Only size() has been called so far, so these entries show that measuring a title also caches
    // its raster, under the same limit of 24.
    EXPECT_EQ(raster.cached_rasters(), 24u);
    // Thirty titles went through 24 places, so titles 0 to 5 are gone. The test stops here if
    // title 0 is still cached, because the sizes asked for next are meant to outlive their
    // rasters.
    ASSERT_FALSE(raster.lookup(*RasterKey::of(title(0), 160, 90)));
    for (int i = 0; i < 30; ++i) EXPECT_EQ(raster.size(title(i), 160, 90), measured[static_cast<std::size_t>(i)]) << i;
    // Nothing was drawn again: the evicted titles are still not cached.
    EXPECT_FALSE(raster.lookup(*RasterKey::of(title(0), 160, 90)));

    // The size is the raster's own, also for a text whose ink reaches past the canvas.
    GeneratorRaster fresh;
    const models::Generator tall = text_generator("Wide title past the edge", dejavu_style(400.0f));
    const models::Generator box = shape(100, 50);
    for (const auto* generator : {&tall, &box}) {
        const auto size = fresh.size(*generator, 320, 180);
        // A separate, temporary cache does the drawing, so the size from fresh is compared with an
        // independent raster and not with its own entry.
        const auto drawn = GeneratorRaster().entry(*generator, 320, 180);
        ASSERT_TRUE(size && drawn);
        EXPECT_EQ(*size, std::pair(drawn->width, drawn->height));
    }
    // size() refuses the same input as entry(): a canvas with a zero side, or a generator that has
    // no raster.
    EXPECT_FALSE(fresh.size(box, 0, 180));
    EXPECT_FALSE(fresh.size(models::Generator(models::Generator::Sticker{}), 320, 180));
}

TEST(RasterCache, EvictedPixelsLiveWhileALayerHoldsThem) {
    GeneratorRaster raster;
    // Copying the entry out of the result copies the shared pointer to its pixels, so the cache
    // and this variable now own one buffer together.
    const CachedRaster held = *raster.entry(shape(100, 100), 160, 90);
    // This copies the bytes themselves, to compare with after the eviction.
    const std::vector<std::uint8_t> copy = *held.pixels;
    // Widths 101 to 124 give 24 new keys. With the first shape that makes 25 entries, one too
    // many, so the first shape is evicted.
    for (int i = 1; i <= 24; ++i) ASSERT_TRUE(raster.entry(shape(100.0f + i, 100), 160, 90));
    EXPECT_FALSE(raster.lookup(*RasterKey::of(shape(100, 100), 160, 90)));
    // A count of one means the cache let go of its share on eviction and the held entry is the
    // sole owner.
    EXPECT_EQ(held.pixels.use_count(), 1);
    EXPECT_EQ(*held.pixels, copy);
}

TEST(RasterKeys, EveryStyleFieldTakesPart) {
    const models::TextStyle base = dejavu_style(40.0f);
    const RasterKey reference = *RasterKey::of(text_generator("Key", base), 320, 180);
    using Edit = std::function<void(models::TextStyle&)>;
    // Each row changes one field to a value that must differ from the one in base, or the keys
    // would be equal and the row would fail. A field added to the style needs a row of its own
    // here.
    const std::pair<const char*, Edit> edits[] = {
        {"font", [](auto& s) { s.font = "DejaVu Serif"; }},
        {"size", [](auto& s) { s.size = 41.0f; }},
        {"fill", [](auto& s) { s.fill[2] = 0; }},
        {"letter_spacing", [](auto& s) { s.letter_spacing = 1.0f; }},
        {"line_spacing", [](auto& s) { s.line_spacing = 1.5f; }},
        {"bold", [](auto& s) { s.bold = true; }},
        {"italic", [](auto& s) { s.italic = true; }},
        {"underline", [](auto& s) { s.underline = true; }},
        {"wrap", [](auto& s) { s.wrap = false; }},
        {"align_h", [](auto& s) { s.align_h = models::TextAlignH::Left; }},
        {"align_v", [](auto& s) { s.align_v = models::TextAlignV::Top; }},
        {"case", [](auto& s) { s.text_case = models::TextCase::Upper; }},
        {"stroke",
         [](auto& s) {
             s.stroke = models::TextStroke{{0, 0, 0, 255}, 2.0f};
         }},
        {"background",
         [](auto& s) {
             s.background = models::TextBackground{{0, 0, 0, 255}, 0.5f};
         }},
        {"shadow",
         [](auto& s) {
             s.shadow = models::TextShadow{{0, 0, 0, 255}, 0.2f, 4.0f};
         }},
    };
    for (const auto& [name, edit] : edits) {
        // Starting from a new copy of base keeps edits from adding up, so a differing key can only
        // come from the row being tested.
        models::TextStyle style = base;
        edit(style);
        EXPECT_NE(*RasterKey::of(text_generator("Key", style), 320, 180), reference) << name;
    }
    // Payloads of the optional parts count too.
    auto with_stroke = [&](float width) {
        // Both keys have a stroke and differ only in its width, which a key recording just the
        // presence of a stroke would miss.
        models::TextStyle style = base;
        style.stroke = models::TextStroke{{0, 0, 0, 255}, width};
        return *RasterKey::of(text_generator("Key", style), 320, 180);
    };
    EXPECT_EQ(with_stroke(2.0f), with_stroke(2.0f));
    EXPECT_NE(with_stroke(2.0f), with_stroke(3.0f));
    // Content bytes (before case conversion) and canvas size.
    EXPECT_NE(*RasterKey::of(text_generator("key", base), 320, 180), reference);
    EXPECT_NE(*RasterKey::of(text_generator("Key", base), 320, 181), reference);
    // The same input must give an equal key again; without this, keys that match nothing would
    // pass the inequality checks above.
    EXPECT_EQ(*RasterKey::of(text_generator("Key", base), 320, 180), reference);
}

TEST(RasterKeys, FloatsCompareByBitPattern) {
    auto sized = [](float size) {
        models::TextStyle style = dejavu_style(size);
        return *RasterKey::of(text_generator("x", style), 320, 180);
    };
    // Ordinary float comparison calls these two equal, but the sign bit differs, so they are
    // separate keys.
    EXPECT_NE(sized(0.0f), sized(-0.0f));
    // NaN is unequal to itself under ordinary comparison, which would make such a key miss on
    // every lookup. The same bit pattern has to match.
    EXPECT_EQ(sized(std::nanf("")), sized(std::nanf("")));
    EXPECT_NE(*RasterKey::of(shape(10.0f, 0.0f), 320, 180), *RasterKey::of(shape(10.0f, -0.0f), 320, 180));
    EXPECT_EQ(*RasterKey::of(shape(std::nanf(""), 1.0f), 320, 180),
              *RasterKey::of(shape(std::nanf(""), 1.0f), 320, 180));
    // Kind, colour and canvas of a shape.
    EXPECT_NE(*RasterKey::of(shape(10, 10), 320, 180), *RasterKey::of(shape(10, 10, models::Shape::Ellipse), 320, 180));
    EXPECT_NE(*RasterKey::of(shape(10, 10), 320, 180), *RasterKey::of(shape(10, 10), 321, 180));
    // Keys of different kinds never match, and generators without rasters have none.
    EXPECT_NE(*RasterKey::of(shape(10, 10), 320, 180), sized(10.0f));
    // Callers must check the result before dereferencing it unless they know the generator is a
    // text or a shape, as the other tests here do.
    EXPECT_FALSE(RasterKey::of(models::Generator(models::Generator::SolidColor{{0, 0, 0, 255}}), 320, 180));
}

TEST(RasterKeys, NaNStyleValuesRenderAndCache) {
    GeneratorRaster raster;
    models::TextStyle style = dejavu_style(std::nanf(""));
    style.letter_spacing = std::nanf("");
    style.shadow = models::TextShadow{{0, 0, 0, 255}, std::nanf(""), std::nanf("")};
    style.background = models::TextBackground{{0, 0, 0, 255}, std::nanf("")};
    const auto first = raster.entry(text_generator("NaN", style), 320, 180);
    ASSERT_TRUE(first);
    // Some content width must remain even with NaN as the font size, so the text is not reduced to
    // an empty raster.
    EXPECT_GT(first->content_width, 0u);
    // The second request can only return the same buffer if the NaN fields in its key compare
    // equal to those stored; otherwise each request would draw and cache another raster.
    EXPECT_EQ(raster.entry(text_generator("NaN", style), 320, 180)->pixels.get(), first->pixels.get());
}

}  // namespace
}  // namespace morvane::engine

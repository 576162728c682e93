// Golden images of a few styled texts and shapes. A mismatch writes the new
// raster (and a view of it on a checkerboard) to the review directory; run
// with MORVANE_UPDATE_GOLDEN=1 to replace the references after looking at it.

#include "morvane/engine/raster/generator_raster.hpp"
#include "raster_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace morvane::engine {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// The name is also the file stem of the reference, the review copy and the checkerboard view, so
// it must be unique among the cases.
struct GoldenCase {
    const char* name;
    models::Generator generator;
    std::uint32_t width;
    std::uint32_t height;
};

std::vector<GoldenCase> golden_cases() {
    std::vector<GoldenCase> cases;
    // Shape sizes are in 1080-line units, so on a 180-line canvas they shrink by six: 500 x 300
    // becomes about 83.3 x 50 pixels. The alpha of 200 also puts a translucent fill under test.
    cases.push_back(
        {"shape_rectangle",
         models::Generator(models::Generator::Shape{models::Shape::Rectangle, {240, 120, 40, 200}, 500, 300}), 320,
         180});
    cases.push_back({"shape_ellipse",
                     models::Generator(models::Generator::Shape{models::Shape::Ellipse, {40, 160, 240, 255}, 900, 500}),
                     320, 180});
    {
        // Underline, stroke, shadow and background are combined in one text, so a change in the
        // order they are drawn in can show up as well as a change in any one of them.
        auto style = dejavu_style(150.0f);
        style.bold = true;
        style.underline = true;
        style.fill = {255, 230, 80, 255};
        style.stroke = models::TextStroke{{0, 0, 0, 255}, 6.0f};
        style.shadow = models::TextShadow{{0, 0, 0, 160}, 0.15f, 14.0f};
        style.background = models::TextBackground{{30, 60, 120, 220}, 0.5f};
        cases.push_back({"text_styled", text_generator("Morvane", style), 320, 180});
    }
    {
        // Left and top alignment replace the centred defaults, and wrapping stays on as
        // dejavu_style leaves it.
        auto style = dejavu_style(110.0f);
        style.font = "DejaVu Serif";
        style.italic = true;
        style.letter_spacing = 4.0f;
        style.align_h = models::TextAlignH::Left;
        style.align_v = models::TextAlignV::Top;
        cases.push_back(
            {"text_wrapped", text_generator("The quick brown fox jumps over the lazy dog", style), 320, 180});
    }
    {
        // One string mixes Latin, an emoji and right-to-left Hebrew and Arabic, so the image
        // depends on glyph choice and text direction within a single line.
        auto style = dejavu_style(120.0f);
        style.stroke = models::TextStroke{{200, 0, 80, 255}, 5.0f};
        cases.push_back({"text_scripts", text_generator("Hi 😀 שלום مرحبا", style), 320, 180});
    }
    {
        // The content is lower case on purpose: the capitals in the image must come from
        // text_case. With wrapping off, the text has to stay on one line.
        auto style = dejavu_style(300.0f);
        style.wrap = false;
        style.align_h = models::TextAlignH::Right;
        style.text_case = models::TextCase::Upper;
        style.fill = {120, 255, 160, 255};
        cases.push_back({"text_overhang", text_generator("breaking news", style), 320, 180});
    }
    return cases;
}

// Channels compared premultiplied, so invisible colour differences do not
// count; a pixel mismatches when a channel differs by more than 16.
struct Difference {
    std::size_t mismatched = 0;
    int largest = 0;
};

// Both images are indexed by the size of the first one, so the caller must make sure that their
// dimensions agree.
Difference compare(const Image& actual, const Image& expected) {
    Difference diff;
    for (std::size_t i = 0; i < actual.rgba.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            // Colour is scaled by its own alpha before comparing, and alpha is compared as it is.
            // Pure red against pure blue, both at alpha 10, differs by only 10 and passes, while
            // at alpha 255 it differs by 255.
            auto pre = [&](const Image& image) {
                const int a = image.rgba[i + 3];
                return c == 3 ? a : static_cast<int>(std::lround(image.rgba[i + c] * a / 255.0));
            };
            worst = std::max(worst, std::abs(pre(actual) - pre(expected)));
        }
        // The largest difference is kept even when it stays under the limit; it only feeds the
        // failure message.
        diff.largest = std::max(diff.largest, worst);
        if (worst > 16) ++diff.mismatched;
    }
    return diff;
}

TEST(GoldenImages, StyledTextsAndShapesMatchTheirReferences) {
    const fs::path golden_dir = MORVANE_RASTER_GOLDEN_DIR;
    const fs::path review_dir = MORVANE_RASTER_REVIEW_DIR;
    const char* update_env = std::getenv("MORVANE_UPDATE_GOLDEN");
    // Only the exact value "1" turns updating on, so an empty variable or "0" still compares.
    const bool update = update_env != nullptr && std::string(update_env) == "1";
    GeneratorRaster raster;
    for (const GoldenCase& c : golden_cases()) {
        SCOPED_TRACE(c.name);
        const std::optional<CachedRaster> rendered = raster.entry(c.generator, c.width, c.height);
        // A failed ASSERT leaves the whole test, not just this case, which keeps the dereference
        // below from running on an empty optional.
        ASSERT_TRUE(rendered);
        const Image actual = image_of(*rendered);
        const fs::path reference = golden_dir / (std::string(c.name) + ".png");
        const fs::path review = review_dir / (std::string(c.name) + ".png");
        const fs::path view = review_dir / (std::string(c.name) + ".view.png");
        if (update) {
            // Update mode overwrites the reference and skips the comparison, so such a run says
            // nothing about regressions.
            ASSERT_TRUE(write_png(reference, actual));
            ASSERT_TRUE(write_png(view, on_checkerboard(actual)));
            continue;
        }
        const std::optional<Image> expected = read_png(reference);
        // Short-circuiting keeps a missing reference from being dereferenced, and the equal sizes
        // are what compare relies on.
        bool matches = expected && expected->width == actual.width && expected->height == actual.height;
        if (matches) {
            // The limit below is checked in integers: 320 x 180 is 57600 pixels, so 115 mismatches
            // pass (57500) and 116 fail (58000).
            const Difference diff = compare(actual, *expected);
            // Allow a few stray edge pixels (0.2 %) from library updates.
            matches = diff.mismatched * 500 <= actual.rgba.size() / 4;
            EXPECT_TRUE(matches) << diff.mismatched << " pixels differ, by up to " << diff.largest;
        } else {
            ADD_FAILURE() << "no reference of the same size at " << reference;
        }
        // This covers both a mismatch and a missing or differently sized reference. The failures
        // are non-fatal, so the remaining cases still run and leave their own review files.
        if (!matches) {
            write_png(review, actual);
            write_png(view, on_checkerboard(actual));
            ADD_FAILURE() << "new raster written to " << review << " for review";
        }
    }
}

}  // namespace
}  // namespace morvane::engine

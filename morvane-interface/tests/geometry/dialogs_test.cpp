// The numbers and texts of the export, canvas and confirm-delete dialogs.

#include "morvane/interface/geometry/dialogs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace morvane::ui::geometry {
namespace {

// Several flags can be set at once, so precedence matters: running beats finished, and finished
// beats failed. With running off and both others set the phase is done, not failed, and ready
// needs all three flags off.
TEST(ExportPhase, FollowsTheJobFlagsWithARunningJobFirst) {
    struct Case {
        bool running, finished, failed;
        ExportPhase phase;
    };
    const Case cases[] = {
        {false, false, false, ExportPhase::ready},  {true, false, false, ExportPhase::exporting},
        {false, true, false, ExportPhase::done},    {false, false, true, ExportPhase::failed},
        {true, true, true, ExportPhase::exporting}, {false, true, true, ExportPhase::done},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(export_phase(c.running, c.finished, c.failed), c.phase) << c.running << c.finished << c.failed;
    }
}

TEST(ExportProgress, ClampsTheFillAndRoundsThePercentHalfAwayFromZero) {
    struct Case {
        double progress;
        double fill;
        int percent;
    };
    // Comparisons with NaN are false, so a plain minimum and maximum can let it through or pick
    // either bound, depending on argument order. Both functions must turn it into 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.125 is 12.5 percent and must give 13, where rounding half to even would give 12. At 0.995
    // the label already reads 100 while the fill is still short of full, so a 100% label does not
    // prove that the job has ended.
    const Case cases[] = {
        {0.0, 0.0, 0},       {0.125, 0.125, 13}, {0.5, 0.5, 50},  {0.4237, 0.4237, 42}, {0.994, 0.994, 99},
        {0.995, 0.995, 100}, {1.0, 1.0, 100},    {1.7, 1.0, 100}, {-0.3, 0.0, 0},       {nan, 0.0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(export_fill_fraction(c.progress), c.fill) << c.progress;
        EXPECT_EQ(export_percent(c.progress), c.percent) << c.progress;
    }
}

// The percent is clamped but the counts are not: progress 1.2 with 3200 of 3000 frames reads 100%
// beside the raw 3200 / 3000. A job with 0 of 0 frames must still give a plain 0%.
TEST(ExportProgress, CaptionShowsCountsAsPublishedWithoutGrouping) {
    EXPECT_EQ(export_progress_caption(0.4237, 1271, 3000), "42%  \u00B7  1271 / 3000 frames");
    EXPECT_EQ(export_progress_caption(0.0, 0, 0), "0%  \u00B7  0 / 0 frames");
    EXPECT_EQ(export_progress_caption(1.2, 3200, 3000), "100%  \u00B7  3200 / 3000 frames");
    EXPECT_EQ(export_progress_caption(1.0, 1234567, 1234567), "100%  \u00B7  1234567 / 1234567 frames");
}

TEST(ExportChoice, MapsEntriesToValuesAndMissingEntriesToZero) {
    EXPECT_EQ(export_choice(kExportHeights, 0), 0);
    EXPECT_EQ(export_choice(kExportHeights, 4), 720);
    EXPECT_EQ(export_choice(kExportFrameRates, 3), 30);
    EXPECT_EQ(export_choice(kExportQualityCrfs, 0), 18);
    EXPECT_EQ(export_choice(kExportQualityCrfs, 2), 28);
    // The quality choices use indices 0 to 2, so 3 is the first index past the end and -1 checks
    // the lower side.
    for (int index : {-1, 3, 100}) EXPECT_EQ(export_choice(kExportQualityCrfs, index), 0) << index;
    // For heights, 0 is also the value of entry 0, so the result alone cannot tell that entry from
    // a missing one.
    EXPECT_EQ(export_choice(kExportHeights, 6), 0);
}

TEST(ExportCard, GrowsWithAWideWindowBetweenItsBounds) {
    struct Case {
        float window_width, card_width;
    };
    // Between the bounds the card takes 40% of the window: 1366 gives 546.4. At 1200 the share is
    // exactly the lower bound of 480, and at 1920 it would be 768, so it stops at 760. Infinity
    // falls back to 480 like NaN, not to the upper bound.
    const Case cases[] = {
        {800, 480},
        {1200, 480},
        {1366, 546.4f},
        {1920, 760},
        {3840, 760},
        {0, 480},
        {-5, 480},
        {std::numeric_limits<float>::quiet_NaN(), 480},
        {std::numeric_limits<float>::infinity(), 480},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(export_card_width(c.window_width), c.card_width) << c.window_width;
}

TEST(CanvasReadout, AutoSaysItsSizeAndItsRule) {
    EXPECT_EQ(auto_canvas_readout(1920, 1920),
              "Auto: 1920 \u00D7 1920 now, the largest width and the largest height of all video clips");
    EXPECT_EQ(auto_canvas_readout(1079.6, 1350.2),
              "Auto: 1080 \u00D7 1350 now, the largest width and the largest height of all video clips");
    // One unusable side is enough to drop the whole sentence: zero, negative, NaN or infinite
    // input yields an empty string, so no half-valid size is shown.
    EXPECT_EQ(auto_canvas_readout(0, 1080), "");
    EXPECT_EQ(auto_canvas_readout(1920, -1), "");
    EXPECT_EQ(auto_canvas_readout(std::numeric_limits<double>::quiet_NaN(), 1080), "");
    EXPECT_EQ(auto_canvas_readout(std::numeric_limits<double>::infinity(), 1080), "");
}

TEST(CanvasReadout, PrintsWholePixelsWithoutSeparators) {
    EXPECT_EQ(canvas_size_readout(1920.0, 1080.0), "Canvas size \u00B7 1920 \u00D7 1080");
    EXPECT_EQ(canvas_size_readout(607.5, 1079.6), "Canvas size \u00B7 608 \u00D7 1080");
    EXPECT_EQ(canvas_size_readout(3840.0, 1646.4), "Canvas size \u00B7 3840 \u00D7 1646");
    // Unlike the automatic readout, this one keeps its text for unusable input and prints NaN as
    // 0.
    EXPECT_EQ(canvas_size_readout(std::nan(""), 0.0), "Canvas size \u00B7 0 \u00D7 0");
}

TEST(BackgroundSwatches, ThreeRowsOfEightDistinctColours) {
    static_assert(kBackgroundSwatches.size() == 24);
    EXPECT_EQ(kBackgroundSwatches.front(), 0xFFFFFFu);
    EXPECT_EQ(kBackgroundSwatches[7], 0x000000u);
    EXPECT_EQ(kBackgroundSwatches.back(), 0xF5F5F5u);  // off-white, not row one's white
    // Starting j at i + 1 compares each pair once and no entry with itself, which makes 24 * 23 /
    // 2 = 276 comparisons.
    for (std::size_t i = 0; i < kBackgroundSwatches.size(); ++i) {
        for (std::size_t j = i + 1; j < kBackgroundSwatches.size(); ++j) {
            EXPECT_NE(kBackgroundSwatches[i], kBackgroundSwatches[j]) << i << " " << j;
        }
    }
}

TEST(ConfirmDelete, CountsTheClipsAndMatchesTheWordsToTheCount) {
    struct Case {
        int clips;
        const char* count;
        const char* which;
    };
    // Only 1 takes the singular; 0 is plural like 2 and 3.
    const Case cases[] = {
        {1, "1 clip", "that clip"},    {2, "2 clips", "those clips"},       {3, "3 clips", "those clips"},
        {0, "0 clips", "those clips"}, {1000, "1000 clips", "those clips"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clip_count_text(c.clips), c.count);
        EXPECT_EQ(confirm_delete_sentence("beach.mp4", c.clips),
                  std::string("\u201Cbeach.mp4\u201D is used by ") + c.count +
                      " on the timeline. Removing it from the library deletes " + c.which + " too. You can undo this.");
    }
}

TEST(ConfirmDelete, KeepsTheNameAsGiven) {
    // The names hold what quoting, trimming, markup or formatting code might alter: straight
    // quotes, outer spaces, tags, an ampersand and a {} placeholder.
    for (const char* name : {"my \"best\" take.mov", "  spaced  name  ", "", "<b>bold</b> & {}.mp4"}) {
        const std::string sentence = confirm_delete_sentence(name, 2);
        // If the closing phrase were missing, find would return npos and substr the whole
        // sentence, so the comparison would fail instead of passing by accident.
        EXPECT_EQ(sentence.substr(0, sentence.find("\u201D is used by")), std::string("\u201C") + name);
    }
}

}  // namespace
}  // namespace morvane::ui::geometry

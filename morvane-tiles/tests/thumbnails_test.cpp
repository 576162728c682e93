#include "morvane/tiles/thumbnails.hpp"

#include "morvane/support/test/log_capture.hpp"
#include "recording_sinks.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <stop_token>
#include <vector>

namespace morvane::tiles {
namespace {

using support::test::count_lines_with;
using support::test::LogCapture;
using test::fixture;
using test::RecordingThumbnailSink;
using test::refusal_cases;
using test::RefusalCase;

ui::Color pixel(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return ui::Color{image.pixels.at(at), image.pixels.at(at + 1), image.pixels.at(at + 2), image.pixels.at(at + 3)};
}

// Checks every pixel of an audio picture whose bar i has half-height
// halves[i] and spans columns [first + step x i, first + step x i + width).
void expect_bars(const RgbaImage& image, const std::vector<std::uint32_t>& halves, std::uint32_t first,
                 std::uint32_t step, std::uint32_t width) {
    ASSERT_EQ(image.width, 200u);
    ASSERT_EQ(image.height, 200u);
    ASSERT_EQ(image.pixels.size(), 200u * 200 * 4);
    for (std::uint32_t x = 0; x < 200; ++x) {
        std::uint32_t half = 0;
        if (x >= first && (x - first) % step < width && (x - first) / step < halves.size()) {
            half = halves[(x - first) / step];
        }
        for (std::uint32_t y = 0; y < 200; ++y) {
            const bool bar = half > 0 && y >= 100 - half && y < 100 + half;
            ASSERT_EQ(pixel(image, x, y), bar ? kAudioThumbBar : kAudioThumbBackground) << "x " << x << " y " << y;
        }
    }
}

TEST(AudioThumbnail, FortyPeaksGiveThreePixelBarsEveryFivePixels) {
    // Levels and the half-heights they give: quiet bars keep 4 pixels.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float levels[] = {0.0f, 0.06f, 0.0625f, 0.5f, 2.0f, nan, -1.0f, 1.0f};
    const std::uint32_t level_halves[] = {4, 4, 5, 40, 80, 4, 4, 80};
    std::vector<float> peaks;
    std::vector<std::uint32_t> halves;
    for (std::size_t i = 0; i < 40; ++i) {
        peaks.push_back(levels[i % 8]);
        halves.push_back(level_halves[i % 8]);
    }
    // slot 5, bar 3, margin 1: bars at x = 1, 6, 11, ... 196.
    expect_bars(draw_audio_thumbnail(peaks), halves, 1, 5, 3);
}

TEST(AudioThumbnail, EdgeCountsOfPeaks) {
    expect_bars(draw_audio_thumbnail({}), {}, 0, 1, 0);
    // More peaks than columns: one-pixel bars until the picture is full.
    const std::vector<float> many(300, 1.0f);
    expect_bars(draw_audio_thumbnail(many), std::vector<std::uint32_t>(200, 80), 0, 1, 1);
    // Three peaks: slot 66, bar 39, margin 13.
    expect_bars(draw_audio_thumbnail(std::vector<float>{1.0f, 0.0f, 0.5f}), {80, 4, 40}, 13, 66, 39);
}

TEST(Generate, MakesEachKindOfPicture) {
    // Silent sound still shows 8-pixel bars; the half-scale file 80-pixel ones.
    auto silent = generate({fixture("silent.wav"), 1, ThumbKind::Audio});
    ASSERT_TRUE(silent.has_value()) << silent.error().text;
    expect_bars(*silent, std::vector<std::uint32_t>(40, 4), 1, 5, 3);
    auto half = generate({fixture("half.wav"), 1, ThumbKind::Audio});
    ASSERT_TRUE(half.has_value()) << half.error().text;
    expect_bars(*half, std::vector<std::uint32_t>(40, 40), 1, 5, 3);

    // A 64 x 48 video is not enlarged; a 320 x 160 image is fitted to 256 x 128.
    auto video = generate({fixture("ramp.mp4"), 1, ThumbKind::Video});
    ASSERT_TRUE(video.has_value()) << video.error().text;
    EXPECT_EQ(video->width, 64u);
    EXPECT_EQ(video->height, 48u);
    auto image = generate({fixture("still.png"), 1, ThumbKind::Image});
    ASSERT_TRUE(image.has_value()) << image.error().text;
    EXPECT_EQ(image->width, 256u);
    EXPECT_EQ(image->height, 128u);
    const ui::Color c = pixel(*image, 128, 64);
    EXPECT_NEAR(c.red, 0x33, 3);
    EXPECT_NEAR(c.green, 0x66, 3);
    EXPECT_NEAR(c.blue, 0xcc, 3);
}

TEST(Generate, FailuresAreTheDecodersText) {
    for (ThumbKind kind : {ThumbKind::Video, ThumbKind::Audio, ThumbKind::Image}) {
        for (const char* name : {"broken.mp4", "missing.wav"}) {
            auto made = generate({fixture(name), 1, kind});
            ASSERT_FALSE(made.has_value()) << name;
            EXPECT_EQ(made.error().kind, ThumbError::Kind::Failed) << name;
            EXPECT_FALSE(made.error().text.empty());
        }
    }
    // A directory is not a regular file.
    EXPECT_FALSE(generate({fixture(""), 1, ThumbKind::Image}).has_value());
}

// A stop ends a video's or a sound's decode part way, which the worker logs
// and delivers nothing for; an image is one picture, made whole.
TEST(ThumbnailWorker, AStopEndsAVideoOrSoundDecodePartWay) {
    std::stop_source stop;
    stop.request_stop();
    auto sink = std::make_shared<RecordingThumbnailSink>();
    const ThumbRequest stopped[] = {{fixture("ramp.mp4"), 1, ThumbKind::Video},
                                    {fixture("half.wav"), 2, ThumbKind::Audio}};
    for (const ThumbRequest& request : stopped) {
        auto made = generate(request, stop.get_token());
        ASSERT_FALSE(made.has_value()) << request.media_id;
        EXPECT_EQ(made.error().kind, ThumbError::Kind::Stopped) << made.error().text;

        LogCapture capture;
        serve_thumbnail(request, *sink, stop.get_token());
        const std::string& log = capture.text();
        EXPECT_EQ(count_lines_with(log, fmt::format("thumbnail decode stopped part way media_id={}", request.media_id)),
                  1)
            << log;
        EXPECT_EQ(count_lines_with(log, "thumbnail failed"), 0) << log;
    }
    EXPECT_TRUE(sink->wait_for(0).empty());

    serve_thumbnail({fixture("still.png"), 3, ThumbKind::Image}, *sink, stop.get_token());
    const auto delivered = sink->wait_for(1);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].media_id, 3u);
}

TEST(ThumbnailWorker, ServesRequestsInOrderAndSkipsFailures) {
    auto sink = std::make_shared<RecordingThumbnailSink>();
    auto [sender, receiver] = support::unbounded<ThumbRequest>();
    ASSERT_TRUE(sender.send({fixture("half.wav"), 3, ThumbKind::Audio}));
    ASSERT_TRUE(sender.send({fixture("broken.mp4"), 4, ThumbKind::Video}));
    ASSERT_TRUE(sender.send({fixture("ramp.mp4"), 5, ThumbKind::Video}));
    ASSERT_TRUE(sender.send({fixture("half.wav"), 3, ThumbKind::Audio}));  // asked again: made again
    { auto closed = std::move(sender); }
    LogCapture capture;
    thumbnail_worker_loop(std::move(receiver), sink);
    const std::string& log = capture.text();

    const auto delivered = sink->wait_for(3);
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[0].media_id, 3u);
    EXPECT_EQ(delivered[1].media_id, 5u);
    EXPECT_EQ(delivered[2].media_id, 3u);
    EXPECT_EQ(delivered[1].picture.width, 64u);
    EXPECT_EQ(count_lines_with(log, "thumbnail failed: "), 1);
    EXPECT_EQ(count_lines_with(log, "thumbnail ready media_id=3 width=200 height=200 kind=Audio"), 2) << log;
}

// As errors, unless the loop ended because the program closes.
TEST(ThumbnailWorker, RefusedPostsAreLogged) {
    for (const RefusalCase& c : refusal_cases()) {
        auto sink = std::make_shared<RecordingThumbnailSink>();
        sink->refuse(c.refusal);
        auto [sender, receiver] = support::unbounded<ThumbRequest>();
        ThumbnailHandle handle(std::move(sender), sink);
        handle.request({fixture("silent.wav"), 8, ThumbKind::Audio});
        LogCapture capture;
        handle.forget(8);
        { auto closed = std::move(handle); }
        thumbnail_worker_loop(std::move(receiver), sink);
        const std::string& log = capture.text();
        const std::string failed = " " + c.level + " morvane_ui::thumbnails: failed to ";
        EXPECT_EQ(count_lines_with(log, failed + "deliver thumbnail to UI: " + c.refusal.text), 1) << log;
        EXPECT_EQ(count_lines_with(log, failed + "evict thumbnail on delete: " + c.refusal.text), 1) << log;
        // No other line of either level.
        EXPECT_EQ(count_lines_with(log, ": failed to "), 2) << log;
    }
}

// ---------------------------------------------------------------- cache

ui::Media media_row(std::string id) {
    ui::Media row;
    row.id = std::move(id);
    row.name = "clip " + row.id;
    return row;
}

// The program's exit waits for the thread: the shutdown lets it finish the
// picture in hand but serve nothing queued behind it, and ends it whatever
// copies of its handle are still held.
TEST(ThumbnailWorker, ShutdownLeavesTheQueueUnservedAndEndsTheThread) {
    auto sink = std::make_shared<RecordingThumbnailSink>();
    sink->gate.hold();
    auto worker = ThumbnailWorker::spawn(sink);
    ASSERT_TRUE(worker.has_value()) << worker.error();
    const ThumbnailHandle kept = worker->handle();
    kept.request({fixture("half.wav"), 1, ThumbKind::Audio});
    // The thread is delivering that picture while twenty more are queued.
    ASSERT_TRUE(sink->gate.wait_held());
    for (std::uint64_t id = 2; id <= 21; ++id) kept.request({fixture("ramp.mp4"), id, ThumbKind::Video});

    // Held in its delivery, it cannot have ended.
    EXPECT_FALSE(worker->shutdown(std::chrono::milliseconds(0)));
    sink->gate.release();
    EXPECT_TRUE(worker->shutdown(test::kWait));
    const auto delivered = sink->wait_for(0);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].media_id, 1u);
    // The thread let go of its sink: what holds it is this test, the
    // worker's handle and the kept copy.
    EXPECT_EQ(sink.use_count(), 3);
}

TEST(ThumbnailCache, SpawnedWorkerFillsLibraryRowsButNotMediaRows) {
    auto sink = std::make_shared<RecordingThumbnailSink>();
    auto worker = ThumbnailWorker::spawn(sink);
    ASSERT_TRUE(worker.has_value()) << worker.error();
    worker->handle().request({fixture("half.wav"), 12, ThumbKind::Audio});
    const auto delivered = sink->wait_for(1);
    ASSERT_EQ(delivered.size(), 1u);

    ui::Project project;
    project.library = {media_row("2"), media_row("12"), media_row("120")};
    project.media = project.library;
    const ui::Project before = project;

    ThumbnailCache cache;
    cache.apply(delivered[0], &project);
    const ui::Image expected = into_image(delivered[0].picture);
    EXPECT_EQ(project.library[1].thumbnail, expected);
    EXPECT_EQ(project.library[0], before.library[0]);
    EXPECT_EQ(project.library[2], before.library[2]);
    EXPECT_EQ(project.media, before.media);
    EXPECT_EQ(cache.thumbnail_for(12), expected);
    EXPECT_EQ(cache.lookup()(models::MediaId(12)), expected);
    EXPECT_TRUE(cache.lookup()(models::MediaId(2)).empty());

    worker->handle().forget(12);
    EXPECT_EQ(sink->forgotten(), std::vector<std::uint64_t>{12});
}

TEST(ThumbnailCache, ReplacesAndForgets) {
    ThumbnailCache cache;
    // Without the editor's project the picture is still cached.
    cache.apply({4, RgbaImage{{1, 1, 1, 255}, 1, 1}}, nullptr);
    cache.apply({4, RgbaImage{{2, 2, 2, 255}, 1, 1}}, nullptr);
    cache.apply({5, RgbaImage{{3, 3, 3, 255}, 1, 1}}, nullptr);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.thumbnail_for(4), into_image(RgbaImage{{2, 2, 2, 255}, 1, 1}));

    cache.forget(9);  // nothing cached: nothing changes
    EXPECT_EQ(cache.size(), 2u);
    cache.forget(4);
    EXPECT_FALSE(cache.thumbnail_for(4).has_value());
    EXPECT_TRUE(cache.thumbnail_for(5).has_value());
}

}  // namespace
}  // namespace morvane::tiles

#include "morvane/tiles/strip_worker.hpp"

#include "morvane/support/test/log_capture.hpp"
#include "morvane/tiles/tiles.hpp"
#include "recording_sinks.hpp"

#include "morvane/support/thread_name.hpp"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace morvane::tiles {
namespace {

using support::test::count_lines_with;
using support::test::LogCapture;
using test::fixture;
using test::RecordingStripSink;
using test::refusal_cases;
using test::RefusalCase;

// Queues the messages, closes the queue and runs the worker's loop on this
// thread until it has served everything.
std::vector<RecordingStripSink::Delivery> serve_all(std::vector<StripMsg> messages,
                                                    const std::shared_ptr<RecordingStripSink>& sink) {
    auto [sender, receiver] = support::unbounded<StripMsg>();
    for (StripMsg& message : messages) EXPECT_TRUE(sender.send(std::move(message)));
    { auto closed = std::move(sender); }
    strip_worker_loop(std::move(receiver), sink);
    return sink->deliveries();
}

// The red channel at the middle of a picture.
int middle_red(const RgbaImage& image) {
    const std::size_t at = (static_cast<std::size_t>(image.height / 2) * image.width + image.width / 2) * 4;
    return image.pixels.at(at);
}

bool painted(const RgbaImage& tile, std::uint32_t col, std::uint32_t row) {
    return tile.pixels.at((static_cast<std::size_t>(row) * tile.width + col) * 4 + 3) != 0;
}

TEST(StripWorker, ServesNewestRequestFirstAfterApplyingQueuedRegistrations) {
    auto sink = std::make_shared<RecordingStripSink>();
    const auto delivered = serve_all(
        {
            FilmstripRequest{{0}, 1},               // A
            WaveformRequest{{0}, 2, 0},             // B
            FilmstripRequest{{3'000'000}, 1},       // C
            RegisterMedia{fixture("ramp.mp4"), 1},  // queued behind the requests
            RegisterMedia{fixture("half.wav"), 2},
        },
        sink);
    ASSERT_EQ(delivered.size(), 3u);

    const auto& c = std::get<FilmstripDelivery>(delivered[0]);
    ASSERT_EQ(c.frames.size(), 1u);
    EXPECT_EQ(c.frames[0].start_us, 3'000'000);
    EXPECT_TRUE(c.frames[0].picture.has_value());

    const auto& b = std::get<WaveformDelivery>(delivered[1]);
    EXPECT_EQ(b.media_id, 2u);
    ASSERT_EQ(b.tiles.size(), 1u);
    EXPECT_TRUE(b.tiles[0].picture.has_value());

    const auto& a = std::get<FilmstripDelivery>(delivered[2]);
    ASSERT_EQ(a.frames.size(), 1u);
    EXPECT_EQ(a.frames[0].start_us, 0);
    EXPECT_TRUE(a.frames[0].picture.has_value());
}

TEST(StripWorker, FilmstripFramesBelongToTheirInstants) {
    auto sink = std::make_shared<RecordingStripSink>();
    const auto delivered = serve_all(
        {RegisterMedia{fixture("ramp.mp4"), 5}, FilmstripRequest{{3'000'000, 1'000'000, 2'500'000}, 5}}, sink);
    ASSERT_EQ(delivered.size(), 1u);
    const auto& frames = std::get<FilmstripDelivery>(delivered[0]).frames;
    ASSERT_EQ(frames.size(), 3u);
    for (const DeliveredTile& frame : frames) {
        ASSERT_TRUE(frame.picture.has_value());
        // 64 x 48 fits the 256 x 128 box as it is: never enlarged.
        EXPECT_EQ(frame.picture->width, 64u);
        EXPECT_EQ(frame.picture->height, 48u);
    }
    // The ramp brightens by about 40 luma steps per second.
    EXPECT_EQ(frames[0].start_us, 3'000'000);
    EXPECT_EQ(frames[1].start_us, 1'000'000);
    EXPECT_EQ(frames[2].start_us, 2'500'000);
    EXPECT_GT(middle_red(*frames[0].picture), middle_red(*frames[2].picture) + 20);
    EXPECT_GT(middle_red(*frames[2].picture), middle_red(*frames[1].picture) + 20);
}

TEST(StripWorker, EachDecodeIsCountedAsItBeginsAndEnds) {
    // Newest first: the second waveform decodes the peaks, the first finds
    // them decoded, the filmstrip decodes its own.
    auto sink = std::make_shared<RecordingStripSink>();
    LogCapture capture;
    const auto delivered = serve_all(
        {
            RegisterMedia{fixture("ramp.mp4"), 1},
            RegisterMedia{fixture("half.wav"), 2},
            FilmstripRequest{{0}, 1},
            WaveformRequest{{0}, 2, 0},
            WaveformRequest{{1'000'000}, 2, 0},
        },
        sink);
    const std::string& log = capture.text();
    EXPECT_EQ(delivered.size(), 3u);
    EXPECT_EQ(sink->decode_counts(), (std::vector<std::uint32_t>{1, 0, 1, 0}));
    EXPECT_EQ(count_lines_with(log, "waveform decode started media_id=2"), 1) << log;
    EXPECT_EQ(count_lines_with(log, "filmstrip decode started media_id=1"), 1) << log;
    EXPECT_EQ(count_lines_with(log, "stopped part way"), 0) << log;
}

TEST(StripWorker, UnknownOrBrokenMediaStillGetDeliveriesWithoutPictures) {
    auto sink = std::make_shared<RecordingStripSink>();
    LogCapture capture;
    const auto delivered = serve_all(
        {
            FilmstripRequest{{0, 1'000'000}, 9},
            FilmstripRequest{{0}, 9},
            WaveformRequest{{0}, 9, 0},
            WaveformRequest{{0, 1'000'000}, 9, 0},
            RegisterMedia{fixture("broken.mp4"), 4},
            FilmstripRequest{{0}, 4},
            WaveformRequest{{0}, 4, 3},
            WaveformRequest{{8'000'000}, 4, 3},
        },
        sink);
    const std::string& log = capture.text();
    ASSERT_EQ(delivered.size(), 7u);
    std::size_t tiles = 0;
    for (const auto& delivery : delivered) {
        std::visit(
            [&](const auto& d) {
                const auto& list = [&]() -> const std::vector<DeliveredTile>& {
                    if constexpr (std::is_same_v<std::decay_t<decltype(d)>, FilmstripDelivery>)
                        return d.frames;
                    else
                        return d.tiles;
                }();
                for (const DeliveredTile& tile : list) {
                    EXPECT_FALSE(tile.picture.has_value());
                    ++tiles;
                }
            },
            delivery);
    }
    EXPECT_EQ(tiles, 9u);
    // Filmstrip failures are logged per request, peak failures per media.
    EXPECT_EQ(count_lines_with(log, "filmstrip request for unregistered media"), 2);
    EXPECT_EQ(count_lines_with(log, "waveform request for unregistered media"), 1);
    EXPECT_EQ(count_lines_with(log, "filmstrip decode failed: "), 1);
    EXPECT_EQ(count_lines_with(log, "audio peak decode failed: "), 1);
}

TEST(StripWorker, ALongFileGetsAtMostTwoMillionPeaksAtALowerRate) {
    // long.wav: 25 000 s, silent before 20 000 s and at half scale after.
    // With 2 000 000 peaks its rate is 80 per second; a tile drawn at 100
    // per second would show sound at 19 000 s and nothing at 24 000 s.
    auto sink = std::make_shared<RecordingStripSink>();
    LogCapture capture;
    const auto delivered = serve_all(
        {RegisterMedia{fixture("long.wav"), 3}, WaveformRequest{{19'000'000'000, 24'000'000'000}, 3, 0}}, sink);
    const std::string& log = capture.text();
    EXPECT_EQ(count_lines_with(log, "peaks=2000000 per_second=80"), 1) << log;

    ASSERT_EQ(delivered.size(), 1u);
    const auto& tiles = std::get<WaveformDelivery>(delivered[0]).tiles;
    ASSERT_EQ(tiles.size(), 2u);
    ASSERT_TRUE(tiles[0].picture && tiles[1].picture);
    const RgbaImage& quiet = *tiles[0].picture;
    const RgbaImage& loud = *tiles[1].picture;
    EXPECT_EQ(quiet.width, kWaveTileWidth);
    EXPECT_EQ(quiet.height, kWaveTileHeight);
    // A silent bar is 2 pixels tall; half scale is 27 of 54 pixels each way.
    EXPECT_TRUE(painted(quiet, 252, 55));
    EXPECT_FALSE(painted(quiet, 252, 54));
    EXPECT_TRUE(painted(loud, 252, 29));
    EXPECT_FALSE(painted(loud, 252, 28));
    EXPECT_TRUE(painted(loud, 0, 82));
    EXPECT_FALSE(painted(loud, 0, 83));
}

// A loop that does not take a delivery is an error; one that ended because
// the program closes is the close going as it should.
TEST(StripWorker, RefusedDeliveriesAreLoggedAndTheWorkerGoesOn) {
    for (const RefusalCase& c : refusal_cases()) {
        auto sink = std::make_shared<RecordingStripSink>();
        sink->refuse(c.refusal);
        LogCapture capture;
        serve_all({FilmstripRequest{{0}, 9}, WaveformRequest{{0}, 9, 0}, FilmstripRequest{{}, 9}}, sink);
        const std::string& log = capture.text();
        const std::string failed = " " + c.level + " morvane_ui::strips: failed to ";
        EXPECT_EQ(count_lines_with(log, failed + "deliver filmstrip frames to UI: " + c.refusal.text), 1) << log;
        EXPECT_EQ(count_lines_with(log, failed + "deliver waveform tiles to UI: " + c.refusal.text), 1) << log;
        // No other line of either level.
        EXPECT_EQ(count_lines_with(log, ": failed to "), 2) << log;
    }
}

TEST(StripWorker, SpawnedWorkerFillsTheTileCaches) {
    auto sink = std::make_shared<RecordingStripSink>();
    auto worker = StripWorker::spawn(sink);
    ASSERT_TRUE(worker.has_value()) << worker.error();
    worker->handle().register_media(6, fixture("half.wav"));

    // A two-second clip at 128 pixels per second: one waveform tile of a second.
    StripTiles tiles;
    const TileQuery query{"6", 0.0f, 2, 1, 1, 1.0f, 128.0f, 0, 0};
    auto shown = tiles.waveform_tiles(worker->handle(), query);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[0].image.empty());

    const auto delivered = sink->wait_for(1);
    ASSERT_EQ(delivered.size(), 1u);
    tiles.apply_waveform(std::get<WaveformDelivery>(delivered[0]));
    shown = tiles.waveform_tiles(worker->handle(), query);
    for (const ui::StripTile& tile : shown) {
        ASSERT_FALSE(tile.image.empty());
        EXPECT_EQ(tile.image.width, kWaveTileWidth);
    }
    // The two-second file has bars up to the end of the second tile and
    // none in the third.
    EXPECT_EQ(shown[1].image.pixels->at((56 * kWaveTileWidth + 252) * 4 + 3), 216);
    EXPECT_EQ(*shown[2].image.pixels, std::vector<std::uint8_t>(kWaveTileWidth * kWaveTileHeight * 4, 0));

#if defined(__linux__)
    // The worker's thread yields to playback: it runs below this one.
    const int ours = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    int strip_threads = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "morvane-strips") continue;
        ++strip_threads;
        const auto tid = static_cast<id_t>(std::stoi(task.path().filename().string()));
        EXPECT_EQ(getpriority(PRIO_PROCESS, tid), std::min(ours + support::kBackgroundNiceStep, 19));
    }
    EXPECT_EQ(strip_threads, 1);
#endif
}

// A request stopped on its way delivers nothing: the interface it would go
// to is going away, and a filmstrip cut short is incomplete.
TEST(StripWorker, AStoppedRequestDeliversNothing) {
    const std::vector<StripMsg> requests = {
        FilmstripRequest{{0, 1'000'000, 2'000'000}, 1},
        WaveformRequest{{0}, 2, 0},
    };
    for (const StripMsg& request : requests) {
        auto sink = std::make_shared<RecordingStripSink>();
        std::stop_source stop;
        StripService service(sink, stop.get_token());
        service.triage(RegisterMedia{fixture("ramp.mp4"), 1});
        service.triage(RegisterMedia{fixture("half.wav"), 2});
        service.triage(request);
        stop.request_stop();
        EXPECT_TRUE(service.serve_newest());
        EXPECT_TRUE(sink->deliveries().empty()) << request.index();
        // Taken up after the stop, it began no decode.
        EXPECT_TRUE(sink->decode_counts().empty()) << request.index();
    }
}

// A stop that comes while a decode runs ends it part way: the log says so,
// nothing is delivered, and the end of the decode is not posted to an
// interface that is going away. Stopped as the decode is announced, before
// its first packet, however long the file.
TEST(StripWorker, AStopDuringADecodeEndsItPartWay) {
    struct Case {
        StripMsg request;
        const char* stopped_line;
    };
    const Case cases[] = {
        {FilmstripRequest{{0, 1'000'000, 2'000'000}, 1}, "filmstrip decode stopped part way media_id=1"},
        {WaveformRequest{{0}, 2, 0}, "waveform decode stopped part way media_id=2"},
    };
    for (const Case& c : cases) {
        auto sink = std::make_shared<RecordingStripSink>();
        std::stop_source stop;
        sink->on_decode_count = [&](std::uint32_t count) {
            if (count == 1) stop.request_stop();
        };
        StripService service(sink, stop.get_token());
        service.triage(RegisterMedia{fixture("ramp.mp4"), 1});
        service.triage(RegisterMedia{fixture("half.wav"), 2});
        service.triage(c.request);
        LogCapture capture;
        EXPECT_TRUE(service.serve_newest());
        const std::string& log = capture.text();
        EXPECT_EQ(count_lines_with(log, c.stopped_line), 1) << log;
        EXPECT_EQ(count_lines_with(log, "computed audio peak file"), 0) << log;
        EXPECT_TRUE(sink->deliveries().empty()) << c.stopped_line;
        EXPECT_EQ(sink->decode_counts(), (std::vector<std::uint32_t>{1})) << c.stopped_line;
    }
}

// The program's exit waits for the thread. A long clip's filmstrip can queue
// many slow decodes, so the shutdown serves none of what is queued once the
// request in hand is done, ends the thread whatever copies of its handle are
// still held, and the thread lets go of its sink.
TEST(StripWorker, ShutdownLeavesTheQueueUnservedAndEndsTheThread) {
    auto sink = std::make_shared<RecordingStripSink>();
    sink->gate.hold();
    auto worker = StripWorker::spawn(sink);
    ASSERT_TRUE(worker.has_value()) << worker.error();
    const StripHandle kept = worker->handle();
    kept.register_media(1, fixture("ramp.mp4"));
    kept.request_filmstrip(1, {0});
    // The thread is delivering that filmstrip while twenty more are queued.
    ASSERT_TRUE(sink->gate.wait_held());
    for (std::int64_t i = 1; i <= 20; ++i) kept.request_filmstrip(1, {i * 100'000});

    // Held in its delivery, it cannot have ended.
    EXPECT_FALSE(worker->shutdown(std::chrono::milliseconds(0)));
    sink->gate.release();
    EXPECT_TRUE(worker->shutdown(test::kWait));
    EXPECT_EQ(sink->deliveries().size(), 1u);
    EXPECT_EQ(sink.use_count(), 1);
}

// The shutdown's stop reaches a decode that has begun: held as it announces
// its peak pass, the thread cannot end; let go, it stops that pass part way
// and ends without delivering.
TEST(StripWorker, ShutdownStopsTheDecodeInHand) {
    auto sink = std::make_shared<RecordingStripSink>();
    std::promise<void> began;
    std::promise<void> let_go;
    auto go = let_go.get_future().share();
    sink->on_decode_count = [&began, go](std::uint32_t count) {
        if (count != 1) return;
        began.set_value();
        go.wait();
    };
    auto worker = StripWorker::spawn(sink);
    ASSERT_TRUE(worker.has_value()) << worker.error();
    LogCapture capture;
    worker->handle().register_media(1, fixture("long.wav"));
    worker->handle().request_waveform(1, {0}, 0);
    ASSERT_EQ(began.get_future().wait_for(test::kWait), std::future_status::ready);

    EXPECT_FALSE(worker->shutdown(std::chrono::milliseconds(0)));
    let_go.set_value();
    EXPECT_TRUE(worker->shutdown(test::kWait));
    const std::string& log = capture.text();
    EXPECT_EQ(count_lines_with(log, "waveform decode stopped part way media_id=1"), 1) << log;
    EXPECT_TRUE(sink->deliveries().empty());
    EXPECT_EQ(sink->decode_counts(), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(sink.use_count(), 1);
}

}  // namespace
}  // namespace morvane::tiles

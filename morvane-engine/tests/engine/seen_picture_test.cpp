// A file whose picture is seen otherwise than stored (a display matrix's turn
// or mirror, non-square pixels, odd sides) makes a canvas of its size as seen
// and is shown upright in the preview and the export, each compared at
// several times with FFmpeg's own reading of the same file (the shared
// geometry fixtures' raw frames of the ffmpeg command line). A still with an
// EXIF orientation is decoded upright.

#include "engine_test_access.hpp"
#include "morvane/engine/composite.hpp"
#include "morvane/engine/engine.hpp"
#include "morvane/engine/export.hpp"
#include "morvane/support/test/temp_dir.hpp"

extern "C" {
#include <libswscale/swscale.h>
}

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvane::engine {
namespace {

namespace fs = std::filesystem;
using commands::EditCommand;
using commands::ProjectCommand;
using models::RationalTime;

// A new engine's project runs at 24 ticks a second; the fixtures at 10
// frames a second. Each tick lies inside its source frame, not on an edge.
constexpr models::Rational kRate{24, 1};
struct Moment {
    std::int64_t tick;
    int source_frame;
};
constexpr Moment kMoments[] = {{0, 0}, {10, 4}, {22, 9}};

fs::path geometry_fixture(const std::string& name) {
    const char* dir = std::getenv("MORVANE_FIXTURES");
    EXPECT_NE(dir, nullptr) << "MORVANE_FIXTURES is not set (run the tests through ctest)";
    return fs::canonical(fs::path(dir ? dir : ".") / "geometry" / name);
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct SwsDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// Frame `n` of FFmpeg's 4:2:0 reading of the fixture, in RGBA at its own
// size (swscale's conversion: BT.601, limited range, as the file is untagged).
std::vector<std::uint8_t> reading_rgba(const std::string& file, int width, int height, int n) {
    const std::vector<std::uint8_t> all = read_bytes(geometry_fixture(file).string() + ".yuv");
    const int chroma_width = (width + 1) / 2;
    const int chroma_height = (height + 1) / 2;
    const std::size_t luma = std::size_t(width) * height;
    const std::size_t chroma = std::size_t(chroma_width) * chroma_height;
    const std::size_t frame_bytes = luma + 2 * chroma;
    EXPECT_GE(all.size(), frame_bytes * std::size_t(n + 1));
    if (all.size() < frame_bytes * std::size_t(n + 1)) return {};
    const std::uint8_t* frame = all.data() + frame_bytes * std::size_t(n);
    std::unique_ptr<SwsContext, SwsDeleter> context(sws_getContext(
        width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_RGBA,
        SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr));
    EXPECT_TRUE(context);
    if (!context) return {};
    const std::uint8_t* src[4] = {frame, frame + luma, frame + luma + chroma, nullptr};
    const int src_stride[4] = {width, chroma_width, chroma_width, 0};
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    std::uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
    const int dst_stride[4] = {width * 4, 0, 0, 0};
    sws_scale(context.get(), src, src_stride, 0, height, dst, dst_stride);
    return rgba;
}

// The mean absolute difference of R, G and B over the reading's picture,
// which lies in the top-left corner of `got` (`got_width` pixels a row).
double difference(const std::uint8_t* got, int got_width, const std::vector<std::uint8_t>& want, int width,
                  int height) {
    if (want.empty()) return 255;
    double total = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                total += std::abs(int(got[(std::size_t(y) * got_width + x) * 4 + c]) -
                                  int(want[(std::size_t(y) * width + x) * 4 + c]));
            }
        }
    }
    return total / (double(width) * height * 3);
}

struct SeenCase {
    const char* file;
    std::uint32_t width;  // as seen
    std::uint32_t height;
};

std::ostream& operator<<(std::ostream& os, const SeenCase& c) { return os << c.file; }

// The compositor converts and samples on the GPU, swscale on the CPU.
constexpr double kPreviewTolerance = 3.0;
// The export is coded lossily, at the default quality.
constexpr double kExportTolerance = 6.0;

class SeenPictureProject : public ::testing::Test {
public:
    void SetUp() override {
        EngineConfig config;
        config.cache_dir = dir_ / "cache";
        config.cache_budget_bytes = 1ull << 30;
        auto made = Engine::create(std::move(config));
        ASSERT_TRUE(made) << made.error().message();
        engine_.emplace(std::move(*made));
    }
    void TearDown() override {
        if (engine_) {
            EXPECT_EQ(EngineTestAccess::validation_messages(*engine_), 0u);
        }
    }

    Engine& e() { return *engine_; }
    ApplyOutcome apply(commands::EditCommand command) {
        auto outcome = e().apply(std::move(command));
        EXPECT_TRUE(outcome) << outcome.error().message();
        return outcome ? std::move(*outcome) : ApplyOutcome(ApplyOutcome::Saved{});
    }
    ApplyOutcome apply(commands::ProjectCommand command) {
        auto outcome = e().apply(std::move(command));
        EXPECT_TRUE(outcome) << outcome.error().message();
        return outcome ? std::move(*outcome) : ApplyOutcome(ApplyOutcome::Saved{});
    }

    // A clip of the media's first second on a new video track, at the start.
    void add_clip(models::MediaId media) {
        const auto track_outcome = apply(EditCommand::AddTrack{models::TrackKind::Video, "video", std::nullopt});
        const auto* track_edit = track_outcome.get_if<ApplyOutcome::Edited>();
        ASSERT_NE(track_edit, nullptr);
        const auto* track = track_edit->change.get_if<EditChange::CreatedTrack>();
        ASSERT_NE(track, nullptr);
        const models::Rational rate = e().project().media(media)->frame_rate;
        const models::TimeRange range{RationalTime{0, rate}, models::resample(RationalTime{24, kRate}, rate)};
        apply(EditCommand::AddClip{track->id, media, range, RationalTime{0, kRate}});
    }

    // The project exported, every frame as FFmpeg decodes the file: RGBA at
    // the canvas size, 24 frames; empty after a failure.
    std::vector<std::uint8_t> export_frames(std::uint32_t canvas_width, std::uint32_t canvas_height) {
        const fs::path out = dir_ / "export.mp4";
        auto stats = export_loop::export_project_with(e().project(), out.string(), PixelPath::Gpu, {},
                                                      [](std::uint64_t, std::uint64_t) { return true; });
        EXPECT_TRUE(stats) << stats.error().message();
        if (!stats) return {};
        EXPECT_EQ(stats->frames, 24u);
        const fs::path raw = dir_ / "export.rgba";
        const std::string command =
            fmt::format("ffmpeg -hide_banner -loglevel error -nostdin -y -i '{}' -f rawvideo -pix_fmt rgba '{}'",
                        out.string(), raw.string());
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<std::uint8_t> exported = read_bytes(raw);
        EXPECT_EQ(exported.size(), std::size_t(canvas_width) * canvas_height * 4 * 24)
            << "the export is not " << canvas_width << "x" << canvas_height;
        if (exported.size() != std::size_t(canvas_width) * canvas_height * 4 * 24) return {};
        return exported;
    }

protected:
    support::test::TempDir dir_{"morvane-seen-picture"};
    std::optional<Engine> engine_;
};

class SeenPicture : public SeenPictureProject, public ::testing::WithParamInterface<SeenCase> {};

TEST_P(SeenPicture, MakesItsCanvasAndIsShownAndExportedAsFfmpegReadsIt) {
    const SeenCase& c = GetParam();
    const auto imported = apply(ProjectCommand(ProjectCommand::Import{geometry_fixture(c.file).string()}));
    const auto* media = imported.get_if<ApplyOutcome::Imported>();
    ASSERT_NE(media, nullptr);
    const models::MediaSource* source = e().project().media(media->media);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->width, c.width);
    EXPECT_EQ(source->height, c.height);

    add_clip(media->media);

    // The canvas is the size as seen, even.
    const auto [canvas_width, canvas_height] = composite::composite_canvas_size(e().project());
    EXPECT_EQ(canvas_width, c.width + (c.width & 1U));
    EXPECT_EQ(canvas_height, c.height + (c.height & 1U));

    for (const Moment& moment : kMoments) {
        SCOPED_TRACE(fmt::format("tick {}", moment.tick));
        auto frame = e().get_frame(RationalTime{moment.tick, kRate});
        ASSERT_TRUE(frame) << frame.error().message();
        // Every case fits the preview's lines: the preview is the canvas.
        ASSERT_EQ(frame->width, canvas_width);
        ASSERT_EQ(frame->height, canvas_height);
        const auto want = reading_rgba(c.file, int(c.width), int(c.height), moment.source_frame);
        EXPECT_LE(difference(frame->data.data(), int(frame->width), want, int(c.width), int(c.height)),
                  kPreviewTolerance);
    }

    const std::vector<std::uint8_t> exported = export_frames(canvas_width, canvas_height);
    ASSERT_FALSE(exported.empty());
    const std::size_t frame_bytes = std::size_t(canvas_width) * canvas_height * 4;
    for (const Moment& moment : kMoments) {
        SCOPED_TRACE(fmt::format("exported frame {}", moment.tick));
        const auto want = reading_rgba(c.file, int(c.width), int(c.height), moment.source_frame);
        EXPECT_LE(difference(exported.data() + frame_bytes * std::size_t(moment.tick), int(canvas_width), want,
                             int(c.width), int(c.height)),
                  kExportTolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SeenPicture,
                         ::testing::Values(SeenCase{"upright.mp4", 320, 180}, SeenCase{"turn90.mp4", 180, 320},
                                           SeenCase{"turn180.mp4", 320, 180}, SeenCase{"turn90_mirror.mp4", 180, 320},
                                           SeenCase{"pal_16x9.mp4", 1024, 576}, SeenCase{"odd_vp9.webm", 319, 179},
                                           // A header claiming pixels ninety times wider than tall.
                                           SeenCase{"absurd_sar.mp4", 320, 180}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                             return name;
                         });

// A project saved by an earlier version, which recorded a turned file's
// stored size and showed its picture as stored, shows it so still: its
// landscape canvas holds the sideways picture whole (so Fit, Fill and a turn
// the user made by hand act as they did), in the preview and the export
// alike, each frame FFmpeg's reading of the picture as stored (the file is
// the upright fixture with a turn tag added).
TEST_F(SeenPictureProject, SavedByAnEarlierVersionIsShownAsStored) {
    const auto imported = apply(ProjectCommand(ProjectCommand::Import{geometry_fixture("turn90.mp4").string()}));
    const auto* media = imported.get_if<ApplyOutcome::Imported>();
    ASSERT_NE(media, nullptr);
    models::MediaSource* source = EngineTestAccess::project(e()).media_mut(media->media);
    ASSERT_NE(source, nullptr);
    source->width = 320;
    source->height = 180;
    source->reading = models::MediaReading::StoredPicture;
    add_clip(media->media);
    const auto [canvas_width, canvas_height] = composite::composite_canvas_size(e().project());
    ASSERT_EQ(canvas_width, 320u);
    ASSERT_EQ(canvas_height, 180u);

    const std::vector<std::uint8_t> exported = export_frames(canvas_width, canvas_height);
    ASSERT_FALSE(exported.empty());
    const std::size_t frame_bytes = std::size_t(canvas_width) * canvas_height * 4;
    for (const Moment& moment : kMoments) {
        SCOPED_TRACE(fmt::format("tick {}", moment.tick));
        const std::vector<std::uint8_t> stored = reading_rgba("upright.mp4", 320, 180, moment.source_frame);
        EXPECT_LE(difference(exported.data() + frame_bytes * moment.tick, int(canvas_width), stored, 320, 180),
                  kExportTolerance);
        auto frame = e().get_frame(RationalTime{moment.tick, kRate});
        ASSERT_TRUE(frame) << frame.error().message();
        ASSERT_EQ(frame->width, canvas_width);
        ASSERT_EQ(frame->height, canvas_height);
        EXPECT_LE(difference(frame->data.data(), int(frame->width), stored, 320, 180), kPreviewTolerance);
    }
}

TEST(SeenStill, IsDecodedUprightByItsExifOrientation) {
    DecoderPool pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
    auto still = pool.still(models::MediaId(1), geometry_fixture("exif6.jpg"));
    ASSERT_TRUE(still) << still.error().message();
    EXPECT_EQ(still->width, 180u);
    EXPECT_EQ(still->height, 320u);
    const std::vector<std::uint8_t> want = read_bytes(geometry_fixture("exif6.jpg").string() + ".rgba");
    EXPECT_LE(difference(still->rgba->data(), int(still->width), want, 180, 320), kPreviewTolerance);
}

}  // namespace
}  // namespace morvane::engine

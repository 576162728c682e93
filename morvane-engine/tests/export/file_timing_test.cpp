// Files whose timestamps are not a plain count from zero, and a damaged one,
// in the engine's preview frames and in the export: at every timeline frame
// the picture is the one FFmpeg shows at that time of the file (the last
// frame whose timestamp is at or before it; nothing before a late picture's
// first frame, the first decodable frame of a cut that starts on pictures it
// cannot decode, the last frame held under a longer sound). FFmpeg's reading
// is taken with the ffmpeg tools: every frame's time and its frame number,
// which the fixtures write into their pixels.

#include "../gpu_test_support.hpp"
#include "export_test_support.hpp"
#include "morvane/engine/composite.hpp"
#include "morvane/engine/export.hpp"
#include "morvane/probe/probe.hpp"
#include "morvane/support/test/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace morvane::engine::export_loop {
namespace {

namespace fs = std::filesystem;
using export_test::fixture;
using export_test::ProjectBuilder;
using export_test::quoted;
using export_test::run;

constexpr models::Rational kRate{30, 1};
constexpr int kColumns = 10;
constexpr int kColumnWidth = 16;

// The number in a luma plane's middle row; none where a column is neither
// bright nor dark. Nothing shown (the black canvas) reads as -1.
std::optional<int> number_in(const std::uint8_t* luma, std::size_t stride, std::size_t height) {
    const std::uint8_t* row = luma + (height / 2) * stride;
    int number = 0;
    int darkest = 255;
    for (int bit = 0; bit < kColumns; ++bit) {
        const int value = row[bit * kColumnWidth + kColumnWidth / 2];
        darkest = std::min(darkest, value);
        if (value > 170) {
            number |= 1 << bit;
        } else if (value >= 80) {
            return std::nullopt;
        }
    }
    // The dark columns are written at 30, the canvas is black (16).
    if (number == 0 && darkest < 23) return -1;
    return number;
}

struct ShownFrame {
    double seconds = 0;  // from the file's start
    std::optional<int> number;
    std::vector<std::uint8_t> picture;  // Y, U and V as FFmpeg decodes them
};

// FFmpeg's reading of the file: each frame's time from the container's start
// and the number it shows, in display order.
std::vector<ShownFrame> ffmpeg_reading(const fs::path& file, std::uint32_t width, std::uint32_t height) {
    const double start = std::stod(run("ffprobe -v error -show_entries format=start_time -of csv=p=0 " + quoted(file)));
    std::istringstream times(
        run("ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time "
            "-of csv=p=0 " +
            quoted(file)));
    // Y as stored: a conversion to grey would stretch the range.
    const fs::path raw = file.string() + ".reading.yuv";
    run("ffmpeg -v error -nostdin -y -i " + quoted(file) + " -map 0:v:0 -vsync 0 -f rawvideo -pix_fmt yuv420p " +
        quoted(raw));
    std::ifstream in(raw, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    fs::remove(raw);
    std::vector<ShownFrame> frames;
    const std::size_t size = std::size_t{width} * height * 3 / 2;
    std::size_t at = 0;
    for (std::string line; std::getline(times, line) && at + size <= bytes.size();) {
        // A frame with side data ends its line with an empty field and a line of its own.
        line = line.substr(0, line.find(','));
        if (line.empty()) continue;
        at += size;
        frames.push_back(ShownFrame{.seconds = std::stod(line) - start,
                                    .number = number_in(bytes.data() + at - size, width, height),
                                    .picture = {bytes.begin() + static_cast<std::ptrdiff_t>(at - size),
                                                bytes.begin() + static_cast<std::ptrdiff_t>(at)}});
    }
    return frames;
}

// Which frames of a damaged file's reading are intact: the undamaged file's
// own picture at the same time. Over the damage FFmpeg conceals a picture
// from whatever its buffers hold, which depends on how it got there (a seek
// conceals from nothing), so no other reading need repeat it, though its
// number may read right.
std::vector<bool> intact_frames(const std::vector<ShownFrame>& damaged, const std::vector<ShownFrame>& whole) {
    std::vector<bool> intact;
    for (const ShownFrame& frame : damaged) {
        intact.push_back(std::ranges::any_of(whole, [&](const ShownFrame& own) {
            return std::abs(own.seconds - frame.seconds) < 1e-6 && own.picture == frame.picture;
        }));
    }
    return intact;
}

// What FFmpeg shows at `seconds`: the last frame at or before it; more than
// half a timeline frame before a picture's first frame, nothing (-1), as a
// constant-rate reading rounds a first frame onto the nearest output frame.
// The reading's times are rounded to microseconds, so "at" allows one. With
// `intact` (see `intact_frames`), none where that frame is not intact.
std::optional<int> shown_at(const std::vector<ShownFrame>& frames, double seconds, double picture_start,
                            const std::vector<bool>* intact = nullptr) {
    const double half_frame = 0.5 * kRate.den / kRate.num;
    if (seconds + half_frame + 1e-6 < picture_start) return -1;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].seconds <= seconds + 1e-6) shown = i;
    }
    if (intact && !(*intact)[shown]) return std::nullopt;
    return frames[shown].number;
}

struct Case {
    const char* file;
    std::uint32_t width;
    std::uint32_t height;
    // Where the picture starts on the file's timeline (before: nothing).
    double picture_start;
    // For a damaged file, the file before its damage.
    const char* undamaged = nullptr;
};

class FileTimingExport : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { gpu_test::open_compositor(gpu_, compositor_); }
    void TearDown() override {
        compositor_.reset();
        gpu_.reset();
    }

    support::test::TempDir temp_{"morvane-file-timing"};
    std::unique_ptr<compositor::GpuContext> gpu_;
    std::unique_ptr<compositor::Compositor> compositor_;
};

TEST_P(FileTimingExport, PreviewAndExportShowWhatFfmpegShows) {
    const Case& c = GetParam();
    const fs::path file = fixture(c.file);
    const std::vector<ShownFrame> reading = ffmpeg_reading(file, c.width, c.height);
    ASSERT_FALSE(reading.empty());
    const bool damaged = c.undamaged != nullptr;
    const std::vector<bool> intact =
        damaged ? intact_frames(reading, ffmpeg_reading(fixture(c.undamaged), c.width, c.height)) : std::vector<bool>();

    // The media as an import describes it, on the timeline whole.
    auto probed = probe::probe(file);
    ASSERT_TRUE(probed) << probed.error().message();
    ProjectBuilder b(kRate);
    const auto media =
        b.media(file, probed->has_audio, probed->width, probed->height, probed->frame_rate, probed->duration_ticks);
    const auto video = b.track(models::TrackKind::Video);
    const models::RationalTime length =
        models::resample(models::RationalTime{probed->duration_ticks, probed->frame_rate}, kRate);
    const models::Clip clip = b.clip(video, media, 0, length.value, 0, probed->duration_ticks);

    const auto compared = [&](double seconds) {
        return shown_at(reading, seconds, c.picture_start, damaged ? &intact : nullptr);
    };

    DecoderPool pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
    int compared_frames = 0;
    for (std::int64_t tick = 0; tick < length.value; ++tick) {
        const double seconds = static_cast<double>(tick) * kRate.den / kRate.num;
        auto frame = composite::media_frame_at(b.project, nullptr, pool, clip, models::RationalTime{tick, kRate});
        ASSERT_TRUE(frame) << c.file << " at tick " << tick << ": " << frame.error().message();
        const std::optional<int> expected = compared(seconds);
        if (!expected) continue;
        ++compared_frames;
        const std::optional<int> got =
            *frame ? number_in((*frame)->planes[0].data.data(), (*frame)->planes[0].stride, (*frame)->height)
                   : std::optional<int>(-1);
        EXPECT_EQ(got, expected) << c.file << ": the preview at tick " << tick << " (" << seconds << " s)";
    }
    EXPECT_GT(compared_frames, length.value / 2);
    EXPECT_EQ(!pool.unreadable_clips().empty(), damaged);

    const fs::path out = temp_.path() / "out.mp4";
    std::optional<std::vector<UnreadableClip>> unreadable;
    ExportOptions options;
    options.unreadable = [&](std::vector<UnreadableClip> clips) { unreadable = std::move(clips); };
    DecoderPool export_pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
    auto stats = export_timeline_with(b.project, export_pool, *gpu_, *compositor_, out.string(), PixelPath::Gpu,
                                      options, [](std::uint64_t, std::uint64_t) { return true; });
    ASSERT_TRUE(stats) << c.file << ": " << stats.error().message();
    ASSERT_EQ(stats->frames, static_cast<std::uint64_t>(length.value));
    if (damaged) {
        ASSERT_TRUE(unreadable);
        ASSERT_EQ(unreadable->size(), 1u);
        EXPECT_EQ(unreadable->front().clip, clip.id);
        EXPECT_EQ(unreadable->front().path, file);
    } else {
        EXPECT_FALSE(unreadable);
    }
    const std::vector<ShownFrame> exported = ffmpeg_reading(out, c.width, c.height);
    ASSERT_EQ(exported.size(), stats->frames);
    for (std::size_t i = 0; i < exported.size(); ++i) {
        const std::optional<int> expected = compared(exported[i].seconds);
        if (!expected) continue;
        EXPECT_EQ(exported[i].number, expected)
            << c.file << ": exported frame " << i << " (" << exported[i].seconds << " s)";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FileTimingExport,
                         ::testing::Values(
                             // 30 fps, then 24 fps.
                             Case{"numbered_vfr.mp4", 160, 48, 0.0},
                             // The picture half a second after the sound.
                             Case{"numbered_late.mp4", 160, 48, 0.5},
                             // The picture 10 ms after the sound: the first tick shows it.
                             Case{"numbered_lead.mp4", 160, 48, 0.01},
                             // A cut whose picture starts 24 ms into the file, on pictures that
                             // need a keyframe it does not hold.
                             Case{"numbered_cut.mp4", 160, 48, 0.024},
                             // The sound 2 s past the picture.
                             Case{"numbered_long_sound.mp4", 160, 48, 0.0},
                             // 64 KiB of garbage in the middle of the picture.
                             Case{"numbered_damaged.mp4", 320, 96, 0.0, "numbered_noisy.mp4"}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& ch : name) {
                                 if (ch == '.') ch = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace morvane::engine::export_loop

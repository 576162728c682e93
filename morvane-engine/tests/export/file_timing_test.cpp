// Files whose timestamps are not a plain count from zero, and a damaged one,
// in the engine's preview frames and in the export: at every timeline frame
// the picture is the one FFmpeg's constant-rate reading of the file at the
// timeline's rate (`-vf fps=RATE`, its default rounding) shows at that
// frame: each source frame on the nearest timeline frame, nothing before a
// late picture's first frame or before the first decodable frame of a cut
// that starts on pictures it cannot decode, the last frame held under a
// longer sound. Frames are identified by the number the fixtures write into
// their pixels.

#include "../gpu_test_support.hpp"
#include "export_test_support.hpp"
#include "morvane/engine/composite.hpp"
#include "morvane/engine/export.hpp"
#include "morvane/models/project_file.hpp"
#include "morvane/models/project_json.hpp"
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
    // Y as stored: a conversion to grey would stretch the range. Tests
    // running at once read the same fixtures, each into a directory of its own.
    const support::test::TempDir scratch{"morvane-reading"};
    const fs::path raw = scratch.path() / "reading.yuv";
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

// FFmpeg's constant-rate reading of the file at `rate` (`-vf fps`, its
// default rounding): every output frame with its time (its output frame
// number over the rate, counted from the file's start as the ffmpeg tool
// counts) and the number it shows. Its first frame's number is the first
// timeline frame the picture shows on. The sound is read too, as a plain
// `ffmpeg -i FILE -vf fps=RATE` reads it: with the picture alone the tool
// counts an MPEG-TS or program stream from the picture's start.
std::vector<ShownFrame> fps_reading(const fs::path& file, models::Rational rate, std::uint32_t width,
                                    std::uint32_t height) {
    const support::test::TempDir scratch{"morvane-fps-reading"};
    const fs::path raw = scratch.path() / "fps.yuv";
    std::istringstream log_in(run("ffmpeg -v info -nostats -nostdin -y -i " + quoted(file) +
                                      " -map 0:v:0 -vf fps=" + std::to_string(rate.num) + "/" +
                                      std::to_string(rate.den) + ",showinfo -vsync 0 -f rawvideo -pix_fmt yuv420p " +
                                      quoted(raw) + " -map 0:a? -f null -",
                                  true));
    std::ifstream in(raw, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<ShownFrame> frames;
    const std::size_t size = std::size_t{width} * height * 3 / 2;
    std::size_t at = 0;
    for (std::string line; std::getline(log_in, line) && at + size <= bytes.size();) {
        const std::size_t filter = line.find("Parsed_showinfo");
        const std::size_t key = filter == std::string::npos ? filter : line.find(" pts:", filter);
        if (key == std::string::npos) continue;
        const long long pts = std::stoll(line.substr(key + 5));
        at += size;
        frames.push_back(ShownFrame{.seconds = static_cast<double>(pts) * rate.den / rate.num,
                                    .number = number_in(bytes.data() + at - size, width, height),
                                    .picture = {bytes.begin() + static_cast<std::ptrdiff_t>(at - size),
                                                bytes.begin() + static_cast<std::ptrdiff_t>(at)}});
    }
    fs::remove(raw);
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

// What FFmpeg's constant-rate reading shows at `seconds` (a timeline
// frame's time): its frame there, the last one held after its end, nothing
// (-1) before its first. The times are whole frames of the rate, so "at"
// allows a microsecond. With `intact` (see `intact_frames`), none where that
// frame is not intact.
std::optional<int> shown_at(const std::vector<ShownFrame>& frames, double seconds,
                            const std::vector<bool>* intact = nullptr) {
    if (frames.empty() || seconds + 1e-6 < frames.front().seconds) return -1;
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
    // The timeline's rate.
    models::Rational rate;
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
    const models::Rational rate = c.rate;
    const std::vector<ShownFrame> reading = fps_reading(file, rate, c.width, c.height);
    ASSERT_FALSE(reading.empty());
    const bool damaged = c.undamaged != nullptr;
    const std::vector<bool> intact =
        damaged ? intact_frames(reading, fps_reading(fixture(c.undamaged), rate, c.width, c.height))
                : std::vector<bool>();

    // The media as an import describes it, on the timeline whole.
    auto probed = probe::probe(file);
    ASSERT_TRUE(probed) << probed.error().message();
    ProjectBuilder b(rate);
    const auto media =
        b.media(file, probed->has_audio, probed->width, probed->height, probed->frame_rate, probed->duration_ticks);
    const auto video = b.track(models::TrackKind::Video);
    const models::RationalTime length =
        models::resample(models::RationalTime{probed->duration_ticks, probed->frame_rate}, rate);
    const models::Clip clip = b.clip(video, media, 0, length.value, 0, probed->duration_ticks);

    const auto compared = [&](double seconds) { return shown_at(reading, seconds, damaged ? &intact : nullptr); };

    DecoderPool pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
    int compared_frames = 0;
    for (std::int64_t tick = 0; tick < length.value; ++tick) {
        const double seconds = static_cast<double>(tick) * rate.den / rate.num;
        auto frame = composite::media_frame_at(b.project, nullptr, pool, clip, models::RationalTime{tick, rate});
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

// The preview's one-frame steps on one decoder: tick n, then n - 1, for every
// tick of the clip, each the frame FFmpeg's constant-rate reading shows
// there. Walking forward and seeking back, in every container of the table
// (program streams with sound too).
// A damaged file is concealed differently after a seek, so its steps have
// no one reading to match: the table below leaves it out.
class FileTimingStep : public FileTimingExport {};

TEST_P(FileTimingStep, EachFrameThenTheOneBeforeIt) {
    const Case& c = GetParam();
    const fs::path file = fixture(c.file);
    const std::vector<ShownFrame> reading = fps_reading(file, c.rate, c.width, c.height);
    ASSERT_FALSE(reading.empty());
    auto probed = probe::probe(file);
    ASSERT_TRUE(probed) << probed.error().message();
    ProjectBuilder b(c.rate);
    const auto media =
        b.media(file, probed->has_audio, probed->width, probed->height, probed->frame_rate, probed->duration_ticks);
    const auto video = b.track(models::TrackKind::Video);
    const models::RationalTime length =
        models::resample(models::RationalTime{probed->duration_ticks, probed->frame_rate}, c.rate);
    const models::Clip clip = b.clip(video, media, 0, length.value, 0, probed->duration_ticks);

    DecoderPool pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
    int missed = 0;
    const auto check = [&](std::int64_t tick, const char* step) {
        auto frame = composite::media_frame_at(b.project, nullptr, pool, clip, models::RationalTime{tick, c.rate});
        ASSERT_TRUE(frame) << c.file << " at tick " << tick << ": " << frame.error().message();
        const std::optional<int> got =
            *frame ? number_in((*frame)->planes[0].data.data(), (*frame)->planes[0].stride, (*frame)->height)
                   : std::optional<int>(-1);
        const std::optional<int> expected = shown_at(reading, static_cast<double>(tick) * c.rate.den / c.rate.num);
        if (got != expected) ++missed;
        EXPECT_EQ(got, expected) << c.file << ": " << step << " tick " << tick;
    };
    for (std::int64_t tick = 1; tick < length.value; ++tick) {
        check(tick, "forward to");
        check(tick - 1, "back to");
    }
    EXPECT_EQ(missed, 0) << c.file << ": of " << 2 * (length.value - 1) << " steps";
}

// An MP4 whose edit list plays its media from 0 to 2 s and from 3 to 5 s (its
// header still claiming 5 s) is what FFmpeg's demuxer makes of it: frames 0
// to 47, then 72 to 119, and 4 s long. The frames' places are checked with
// the other files above.
TEST(FileTimingEditList, LastsAsLongAsItsEditsPlay) {
    const fs::path file = fixture("numbered_edits.mp4");
    const std::vector<ShownFrame> reading = fps_reading(file, {24, 1}, 160, 48);
    ASSERT_EQ(reading.size(), 96u);
    EXPECT_EQ(reading[47].number, 47);
    EXPECT_EQ(reading[48].number, 72);
    EXPECT_EQ(reading[95].number, 119);
    auto probed = probe::probe(file);
    ASSERT_TRUE(probed) << probed.error().message();
    EXPECT_EQ(models::resample(models::RationalTime{probed->duration_ticks, probed->frame_rate}, {24, 1}).value, 96);
}

// A project an earlier version saved (kept beside this test as that version
// wrote it: no media item says how it was read) counts its source positions
// from the picture's first frame and shows at each instant the last frame at
// or before it, as that version did: a picture half a second after its
// sound shows frame 10 + t at tick t of a clip from source frame 10, where a
// clip of a file read as shown shows what FFmpeg's constant-rate reading
// shows there. Saved again, the project keeps what its items mean.
class EarlierProject : public FileTimingExport {};

TEST_F(EarlierProject, PlaysAsThatVersionPlayedItAndKeepsItsReadingWhenSaved) {
    std::ifstream kept(fs::path(MORVANE_EXPORT_TEST_DIR) / "saved_before.morvane");
    std::string text{std::istreambuf_iterator<char>(kept), {}};
    ASSERT_FALSE(text.empty());
    const std::string marker = "@FIXTURES@";
    for (std::size_t at; (at = text.find(marker)) != std::string::npos;) {
        text.replace(at, marker.size(), fixture("numbered_late.mp4").parent_path().string());
    }
    const fs::path saved = temp_.path() / "saved_before.morvane";
    std::ofstream(saved) << text;
    auto loaded = models::Project::load_from_file(saved);
    ASSERT_TRUE(loaded) << loaded.error().message();
    models::Project project = std::move(*loaded);
    ASSERT_EQ(project.media_pool.size(), 1u);
    const models::MediaId earlier = project.media_pool.begin()->first;
    EXPECT_EQ(project.media(earlier)->reading, models::MediaReading::StoredPicture);

    // Beside it, the same file imported now, read as shown.
    const fs::path file = fixture("numbered_late.mp4");
    models::MediaSource fresh = *project.media(earlier);
    fresh.id = models::MediaId::next();
    fresh.reading = models::MediaReading::AsShown;
    const models::MediaId today = project.add_media(fresh);
    const models::TrackId track = project.timeline.order.front();
    const models::Rational rate = project.timeline.frame_rate;
    const models::Clip clip = project.timeline.track(track)->clips.begin()->second;
    ASSERT_NE(clip.content.as_media(), nullptr);
    models::Clip now = clip;
    now.id = models::ClipId::next();
    now.content = models::ClipSource::media(today, clip.content.as_media()->source);
    now.timeline.start = models::RationalTime{50, rate};
    ASSERT_TRUE(project.timeline.add_clip(track, now));
    ASSERT_EQ(clip.timeline.start.value, 0);
    ASSERT_EQ(clip.timeline.duration.value, 50);
    ASSERT_EQ(clip.content.as_media()->source.start.value, 10);

    const std::vector<ShownFrame> reading = fps_reading(file, rate, 160, 48);
    ASSERT_FALSE(reading.empty());
    // At tick t of the timeline: the earlier clip frame 10 + t; the clip of
    // today's reading what the constant-rate reading shows at its source
    // instant (source frame 10 is tick 10 of the file's timeline).
    const auto expected_at = [&](std::int64_t tick) -> std::optional<int> {
        if (tick < 50) return static_cast<int>(10 + tick);
        return shown_at(reading, static_cast<double>(tick - 50 + 10) * rate.den / rate.num);
    };
    ASSERT_EQ(expected_at(0), 10);
    ASSERT_NE(expected_at(50), 10) << "the two readings must differ on this file";

    DecoderPool pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
    for (std::int64_t tick = 0; tick < 100; ++tick) {
        const models::Clip& shown = tick < 50 ? clip : now;
        auto frame = composite::media_frame_at(project, nullptr, pool, shown, models::RationalTime{tick, rate});
        ASSERT_TRUE(frame) << "tick " << tick << ": " << frame.error().message();
        const std::optional<int> got =
            *frame ? number_in((*frame)->planes[0].data.data(), (*frame)->planes[0].stride, (*frame)->height)
                   : std::optional<int>(-1);
        EXPECT_EQ(got, expected_at(tick)) << "the preview at tick " << tick;
    }

    const fs::path out = temp_.path() / "out.mp4";
    DecoderPool export_pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
    auto stats = export_timeline_with(project, export_pool, *gpu_, *compositor_, out.string(), PixelPath::Gpu, {},
                                      [](std::uint64_t, std::uint64_t) { return true; });
    ASSERT_TRUE(stats) << stats.error().message();
    const std::vector<ShownFrame> exported = ffmpeg_reading(out, 160, 48);
    ASSERT_EQ(exported.size(), 100u);
    for (std::size_t i = 0; i < exported.size(); ++i) {
        EXPECT_EQ(exported[i].number, expected_at(static_cast<std::int64_t>(i))) << "exported frame " << i;
    }

    // Saved again: the earlier item still says nothing (so it reads as it
    // did), today's says it is read as shown; read back, the same project.
    auto written = models::project_file_text(project);
    ASSERT_TRUE(written) << written.error().message;
    auto reread = models::load_project_text(*written);
    ASSERT_TRUE(reread) << reread.error().message();
    EXPECT_EQ(reread->media(earlier)->reading, models::MediaReading::StoredPicture);
    EXPECT_EQ(reread->media(today)->reading, models::MediaReading::AsShown);
    EXPECT_EQ(reread->media_pool, project.media_pool);
    std::size_t named = 0;
    for (std::size_t at = 0; (at = written->find("\"reading\"", at)) != std::string::npos; ++at) ++named;
    EXPECT_EQ(named, 1u);
}

const std::vector<Case> kCases = {
    // 30 fps, then 24 fps.
    Case{"numbered_vfr.mp4", 160, 48, {30, 1}}, Case{"numbered_vfr.mp4", 160, 48, {24, 1}},
    // The picture half a second after the sound.
    Case{"numbered_late.mp4", 160, 48, {30, 1}},
    // The picture 10 ms after the sound.
    Case{"numbered_lead.mp4", 160, 48, {30, 1}},
    // A cut whose picture starts 24 ms into the file, on pictures that
    // need a keyframe it does not hold.
    Case{"numbered_cut.mp4", 160, 48, {30, 1}}, Case{"numbered_cut.mp4", 160, 48, {24, 1}},
    // The sound 2 s past the picture.
    Case{"numbered_long_sound.mp4", 160, 48, {30, 1}},
    // MPEG-TS with AC-3 sound leading the picture, at its own rate and at
    // 24 fps; an MPEG-2 program stream with sound; MP4 from 0.
    Case{"numbered_24.ts", 160, 48, {24, 1}}, Case{"numbered_25.ts", 160, 48, {24, 1}},
    Case{"numbered_25.ts", 160, 48, {25, 1}}, Case{"numbered_30.mpg", 160, 48, {24, 1}},
    Case{"numbered_30.mpg", 160, 48, {30, 1}}, Case{"numbered_av30.mp4", 160, 48, {24, 1}},
    Case{"numbered_av24.mp4", 160, 48, {24, 1}},
    // An edit list of two segments: media 0-2 s, then 3-5 s.
    Case{"numbered_edits.mp4", 160, 48, {24, 1}},
    // 64 KiB of garbage in the middle of the picture.
    Case{"numbered_damaged.mp4", 320, 96, {30, 1}, "numbered_noisy.mp4"}};

std::vector<Case> undamaged_cases() {
    std::vector<Case> cases;
    for (const Case& c : kCases) {
        if (c.undamaged == nullptr) cases.push_back(c);
    }
    return cases;
}

const auto case_name = [](const ::testing::TestParamInfo<Case>& info) {
    std::string name = std::string(info.param.file) + "_at_" + std::to_string(info.param.rate.num);
    for (char& ch : name) {
        if (ch == '.') ch = '_';
    }
    return name;
};

INSTANTIATE_TEST_SUITE_P(Files, FileTimingExport, ::testing::ValuesIn(kCases), case_name);
INSTANTIATE_TEST_SUITE_P(Files, FileTimingStep, ::testing::ValuesIn(undamaged_cases()), case_name);

}  // namespace
}  // namespace morvane::engine::export_loop

// The export loop end to end on the CPU Vulkan driver: real clips rendered,
// mixed, encoded and muxed, then checked with the ffmpeg command-line tools.

#include "morvane/engine/export.hpp"
#include "../gpu_test_support.hpp"
#include "export/export_stages.hpp"
#include "export_test_support.hpp"
#include "morvane/engine/preview.hpp"
#include "morvane/engine/raster/generator_raster.hpp"
#include "morvane/models/transition.hpp"
#include "morvane/support/test/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace morvane::engine::export_loop {
namespace {

namespace fs = std::filesystem;
using export_test::fixture;
using export_test::ProjectBuilder;
using export_test::quoted;
using export_test::run;
using models::TrackKind;

// key=value lines of one ffprobe section per stream, in stream order.
std::vector<std::map<std::string, std::string>> probe_streams(const fs::path& file) {
    const std::string text =
        run("ffprobe -v error -count_frames -show_entries stream=codec_type,codec_name,pix_fmt,"
            "color_range,color_space,color_transfer,color_primaries,width,height,"
            "nb_read_frames,sample_rate,channels -of default=nw=0:nk=0 " +
            quoted(file));
    std::vector<std::map<std::string, std::string>> streams;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line == "[STREAM]") streams.emplace_back();
        const auto eq = line.find('=');
        if (eq != std::string::npos && !streams.empty()) streams.back()[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return streams;
}

struct Decoded {
    std::vector<support::Yuv420pImage> frames;
};

// Every video frame of `file` as YUV 4:2:0 of the given size, through `raw`
// (beside the file unless named).
Decoded decode_frames(const fs::path& file, std::uint32_t width, std::uint32_t height, fs::path raw = {}) {
    if (raw.empty()) raw = file.string() + ".yuv";
    run("ffmpeg -v error -nostdin -y -i " + quoted(file) + " -f rawvideo -pix_fmt yuv420p " + quoted(raw));
    std::ifstream in(raw, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const std::size_t luma = std::size_t{width} * height;
    const std::size_t chroma = std::size_t{width / 2} * (height / 2);
    Decoded decoded;
    for (std::size_t at = 0; at + luma + 2 * chroma <= bytes.size(); at += luma + 2 * chroma) {
        support::Yuv420pImage image;
        image.width = width;
        image.height = height;
        image.y.assign(bytes.begin() + at, bytes.begin() + at + luma);
        image.u.assign(bytes.begin() + at + luma, bytes.begin() + at + luma + chroma);
        image.v.assign(bytes.begin() + at + luma + chroma, bytes.begin() + at + luma + 2 * chroma);
        decoded.frames.push_back(std::move(image));
    }
    return decoded;
}

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::pow(double(a[i]) - double(b[i]), 2.0);
    const double mse = sum / static_cast<double>(a.size());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

double mean(const std::vector<std::uint8_t>& plane) {
    double sum = 0.0;
    for (std::uint8_t v : plane) sum += v;
    return sum / static_cast<double>(plane.size());
}

// The RMS level in dB of the left channel between two times.
double rms_db(const fs::path& file, double start_s, double end_s) {
    const std::string text = run(
        "ffmpeg -nostdin -v info -i " + quoted(file) + " -vn -af 'atrim=start=" + std::to_string(start_s) +
            ":end=" + std::to_string(end_s) + ",pan=mono|c0=c0,astats=metadata=0:measure_overall=RMS_level' -f null -",
        true);
    const auto at = text.rfind("RMS level dB:");
    if (at == std::string::npos) return 1000.0;
    const std::string value = text.substr(at + 13, text.find('\n', at) - at - 13);
    if (value.find("inf") != std::string::npos) return -1000.0;
    return std::stod(value);
}

class ExportLoop : public ::testing::Test {
protected:
    void SetUp() override { gpu_test::open_compositor(gpu_, compositor_); }
    void TearDown() override {
        compositor_.reset();
        gpu_.reset();
    }

    std::expected<encoder::ExportStats, EngineError> run_export(const models::Project& project, const fs::path& out,
                                                                const ExportOptions& options = {},
                                                                const ExportProgress& progress = nullptr,
                                                                PixelPath pixel_path = PixelPath::Gpu) {
        DecoderPool pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
        const ExportProgress always = [](std::uint64_t, std::uint64_t) { return true; };
        return export_timeline_with(project, pool, *gpu_, *compositor_, out.string(), pixel_path, options,
                                    progress ? progress : always);
    }

    support::test::TempDir temp_{"morvane-export"};
    const fs::path dir_ = temp_.path();
    std::unique_ptr<compositor::GpuContext> gpu_;
    std::unique_ptr<compositor::Compositor> compositor_;
};

// Two clips with their own sound on the main track and a cross dissolve
// between them.
ProjectBuilder two_clips(std::int64_t each_ticks) {
    ProjectBuilder b;
    const auto a = b.media(fixture("tone_a.mp4"), true, 160, 90);
    const auto c = b.media(fixture("tone_b.mp4"), true, 160, 90);
    const auto video = b.track(TrackKind::Video);
    const auto left = b.clip(video, a, 0, each_ticks).id;
    const auto right = b.clip(video, c, each_ticks, each_ticks).id;
    b.track_mut(video).transitions.push_back(models::Transition{left, right, "crossfade", 10});
    return b;
}

struct RateCase {
    models::Rational rate;
    std::uint64_t frames;
    PixelPath pixel_path;
};

TEST_F(ExportLoop, WritesH264AndAacWithExactFrameCounts) {
    const ProjectBuilder b = two_clips(30);  // 60 ticks at 30/1: two seconds
    const RateCase cases[] = {
        {{30, 1}, 60, PixelPath::Gpu},
        {{24, 1}, 48, PixelPath::Gpu},
        {{60, 1}, 120, PixelPath::Gpu},
        {{30, 1}, 60, PixelPath::LegacyCpu},
    };
    for (const RateCase& c : cases) {
        const fs::path out = dir_ / ("out_" + std::to_string(c.rate.num) +
                                     (c.pixel_path == PixelPath::LegacyCpu ? "_cpu" : "") + ".mp4");
        std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
        ExportOptions options;
        options.frame_rate = c.rate;
        auto stats = run_export(
            b.project, out, options,
            [&](std::uint64_t done, std::uint64_t total) {
                calls.emplace_back(done, total);
                return true;
            },
            c.pixel_path);
        ASSERT_TRUE(stats.has_value()) << stats.error().message();
        EXPECT_EQ(*stats, (encoder::ExportStats{c.frames, 160, 90, fs::absolute(out)}));
        ASSERT_EQ(calls.size(), c.frames + 1);
        for (std::uint64_t i = 0; i <= c.frames; ++i) EXPECT_EQ(calls[i], std::make_pair(i, c.frames));

        const auto streams = probe_streams(out);
        ASSERT_EQ(streams.size(), 2u) << out;
        const auto& video = streams[0];
        EXPECT_EQ(video.at("codec_name"), "h264");
        EXPECT_EQ(video.at("pix_fmt"), "yuv420p");
        EXPECT_EQ(video.at("color_range"), "tv");
        EXPECT_EQ(video.at("color_space"), "smpte170m");
        EXPECT_EQ(video.at("color_primaries"), "smpte170m");
        EXPECT_EQ(video.at("color_transfer"), "smpte170m");
        EXPECT_EQ(video.at("nb_read_frames"), std::to_string(c.frames));
        const auto& audio = streams[1];
        EXPECT_EQ(audio.at("codec_name"), "aac");
        EXPECT_EQ(audio.at("sample_rate"), "48000");
        EXPECT_EQ(audio.at("channels"), "2");
        EXPECT_EQ(run("ffmpeg -nostdin -v error -i " + quoted(out) + " -f null -", true), "") << out;
    }
}

TEST_F(ExportLoop, EncodedFramesMatchTheEnginesExportFrames) {
    const ProjectBuilder b = two_clips(30);
    for (const models::Rational rate : {models::Rational{30, 1}, models::Rational{24, 1}}) {
        const fs::path out = dir_ / ("psnr_" + std::to_string(rate.num) + ".mp4");
        ExportOptions options;
        options.frame_rate = rate;
        ASSERT_TRUE(run_export(b.project, out, options).has_value());
        const Decoded decoded = decode_frames(out, 160, 90);
        const std::uint64_t frames = rate.num == 30 ? 60 : 48;
        ASSERT_EQ(decoded.frames.size(), frames);

        DecoderPool pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
        GeneratorRaster raster;
        double worst = 99.0;
        for (std::uint64_t i = 0; i < frames; ++i) {
            const std::int64_t tick = static_cast<std::int64_t>(i * 30 / static_cast<std::uint64_t>(rate.num));
            auto expected = preview::get_export_yuv_frame(b.project, pool, raster, *gpu_, *compositor_,
                                                          models::RationalTime{tick, {30, 1}}, PixelPath::Gpu, 0.0f);
            ASSERT_TRUE(expected.has_value()) << expected.error().message();
            const auto& got = decoded.frames[i];
            worst = std::min({worst, psnr(expected->y, got.y), psnr(expected->u, got.u), psnr(expected->v, got.v)});
        }
        EXPECT_GT(worst, 40.0) << "export at " << rate.num << "/" << rate.den;
    }
}

TEST_F(ExportLoop, AudioLevelsFollowGainsFadesAndMutes) {
    ProjectBuilder b;
    const auto a = b.media(fixture("tone_a.mp4"), true, 160, 90);
    const auto c = b.media(fixture("tone_b.mp4"), true, 160, 90);
    const auto video = b.track(TrackKind::Video);
    const auto audio = b.track(TrackKind::Audio);
    const auto muted = b.track(TrackKind::Audio);
    b.track_mut(video).muted = true;  // pictures only
    b.track_mut(muted).muted = true;
    b.clip(video, a, 0, 60);
    b.clip(video, c, 60, 60);
    b.clip(audio, a, 0, 30);                                      // second 0: full level
    b.clip(audio, c, 30, 30).volume = models::ScalarParam(0.5f);  // second 1: half
    b.clip(muted, c, 60, 30);                                     // second 2: muted
    b.clip(audio, a, 90, 30).fade_in = 30;                        // second 3: fading in

    const fs::path out = dir_ / "levels.mp4";
    ASSERT_TRUE(run_export(b.project, out).has_value());
    // A 0.5 sine is 20 log10(0.5 / sqrt 2) = -9.03 dB; measured 0.1 s inside
    // each second to stay clear of the edges.
    const double full = 20.0 * std::log10(0.5 / std::sqrt(2.0));
    EXPECT_NEAR(rms_db(out, 0.1, 0.9), full, 0.3);
    EXPECT_NEAR(rms_db(out, 1.1, 1.9), full + 20.0 * std::log10(0.5), 0.3);
    EXPECT_LT(rms_db(out, 2.1, 2.9), -80.0);
    // A linear fade over the second: RMS of the ramp from 0.1 to 0.9.
    const double ramp = std::sqrt((0.9 * 0.9 * 0.9 - 0.1 * 0.1 * 0.1) / (3.0 * 0.8));
    EXPECT_NEAR(rms_db(out, 3.1, 3.9), full + 20.0 * std::log10(ramp), 0.5);
}

TEST_F(ExportLoop, NoAudibleClipMeansNoAudioStream) {
    ProjectBuilder b;
    const auto a = b.media(fixture("tone_a.mp4"), false, 160, 90);
    const auto video = b.track(TrackKind::Video);
    b.clip(video, a, 0, 10);
    const fs::path out = dir_ / "silent.mkv";
    auto stats = run_export(b.project, out);
    ASSERT_TRUE(stats.has_value()) << stats.error().message();
    const auto streams = probe_streams(out);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].at("codec_type"), "video");
    EXPECT_EQ(streams[0].at("nb_read_frames"), "10");
}

TEST_F(ExportLoop, KeyframedOpacityRendersEverySubFrame) {
    // White fading in over black; exported at twice the timeline rate.
    ProjectBuilder b;
    const auto size = b.media(fixture("tone_a.mp4"), false, 160, 90);
    const auto video = b.track(TrackKind::Video);
    b.clip(video, size, 0, 10).transform.opacity = models::ScalarParam(0.0f);
    const auto stickers = b.track(TrackKind::Sticker);
    auto& solid = b.solid(stickers, 0, 10);
    solid.content.as_generated()->value = models::Generator::SolidColor{{255, 255, 255, 255}};
    solid.transform.opacity = models::ScalarParam::keyframed({{0, 0.0f, {}}, {10, 1.0f, {}}});

    ExportOptions options;
    options.frame_rate = models::Rational{60, 1};
    const fs::path out = dir_ / "fade.mp4";
    auto stats = run_export(b.project, out, options);
    ASSERT_TRUE(stats.has_value()) << stats.error().message();
    const Decoded decoded = decode_frames(out, 160, 90);
    ASSERT_EQ(decoded.frames.size(), 20u);
    for (std::size_t i = 1; i < 18; ++i)
        EXPECT_GT(mean(decoded.frames[i].y), mean(decoded.frames[i - 1].y) + 2.0) << "frame " << i;

    // The same without keyframes: each composite serves two frames.
    solid.transform.opacity = models::ScalarParam(0.5f);
    const fs::path still = dir_ / "still.mp4";
    ASSERT_TRUE(run_export(b.project, still, options).has_value());
    const Decoded same = decode_frames(still, 160, 90);
    ASSERT_EQ(same.frames.size(), 20u);
    for (std::size_t i = 0; i < 20; i += 2) EXPECT_GT(psnr(same.frames[i].y, same.frames[i + 1].y), 45.0);
}

TEST_F(ExportLoop, CancellingLeavesNoOutputAndKeepsAnExistingFile) {
    const ProjectBuilder b = two_clips(15);
    for (const std::uint64_t stop_at : {std::uint64_t{0}, std::uint64_t{3}}) {
        const fs::path out = dir_ / "kept.mp4";
        {
            std::ofstream existing(out);
            existing << "an earlier export";
        }
        std::uint64_t last_done = 0;
        int calls = 0;
        auto stats = run_export(b.project, out, {}, [&](std::uint64_t done, std::uint64_t) {
            ++calls;
            last_done = done;
            return done < stop_at;
        });
        ASSERT_FALSE(stats.has_value());
        EXPECT_EQ(stats.error().kind(), EngineError::Kind::ExportCancelled);
        EXPECT_EQ(stats.error().message(), "export cancelled");
        EXPECT_EQ(last_done, stop_at);
        EXPECT_EQ(calls, static_cast<int>(stop_at) + 1) << "stops after the frame in progress";
        std::ifstream in(out);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier export");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1)
            << "no partial file beside the target";
    }
}

TEST_F(ExportLoop, FailuresBeforeAndDuringTheLoop) {
    // Nothing on the timeline: refused before anything is opened.
    const fs::path out = dir_ / "out.mp4";
    auto empty = run_export(models::Project("empty", {30, 1}), out);
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().message(), "export: timeline has no content to export");

    // A file name no container matches: the encoder's error.
    const ProjectBuilder b = two_clips(5);
    auto bad_name = run_export(b.project, dir_ / "out.notacontainer");
    ASSERT_FALSE(bad_name.has_value());
    EXPECT_EQ(bad_name.error().kind(), EngineError::Kind::Encode);

    // A clip whose sound cannot be read stops the export with the mixer's
    // error, and nothing is left at the target.
    ProjectBuilder broken = two_clips(5);
    const auto bad = broken.media(fixture("not_media.wav"), true);
    broken.clip(broken.track(TrackKind::Audio), bad, 0, 5);
    auto failed = run_export(broken.project, out);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message().rfind("export: open audio source " + fixture("not_media.wav").string(), 0), 0u)
        << failed.error().message();
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 0);

    // A picture that cannot be decoded, some frames in: the export stops at
    // the frame that needs it, saying which clip, file and time, with the
    // decoder's error, and nothing is left at the target (frames are
    // resolved ahead of the compositor, so this checks that the failure
    // arrives in order and is not lost).
    ProjectBuilder undecodable = two_clips(5);
    const auto junk = undecodable.media(fixture("not_media.wav"), false, 160, 90);
    undecodable.clip(undecodable.track(TrackKind::Video), junk, 7, 3);
    std::uint64_t done_before = 0;
    auto stopped = run_export(undecodable.project, out, {}, [&](std::uint64_t done, std::uint64_t) {
        done_before = done;
        return true;
    });
    ASSERT_FALSE(stopped.has_value());
    EXPECT_EQ(stopped.error().kind(), EngineError::Kind::Export) << stopped.error().message();
    const std::string said = stopped.error().message();
    EXPECT_NE(said.find("the clip \"not_media.wav\" cannot be read at 0:00:00.233 on the timeline"), std::string::npos)
        << said;
    EXPECT_NE(said.find(fixture("not_media.wav").string()), std::string::npos) << said;
    EXPECT_EQ(done_before, 7u);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 0);
}

// ---- Frames that show one picture unchanged

// The picture's samples as tight planes.
support::Yuv420pImage tight(const compositor::Yuv& picture) {
    support::Yuv420pImage image;
    image.width = picture.width;
    image.height = picture.height;
    const auto copy = [](const std::vector<std::uint8_t>& plane, std::size_t stride, std::size_t row, std::size_t rows,
                         std::vector<std::uint8_t>& out) {
        for (std::size_t r = 0; r < rows; ++r) {
            out.insert(out.end(), plane.begin() + static_cast<std::ptrdiff_t>(r * stride),
                       plane.begin() + static_cast<std::ptrdiff_t>(r * stride + row));
        }
    };
    copy(picture.y, picture.y_stride, picture.width, picture.height, image.y);
    copy(picture.u, picture.u_stride, picture.width / 2, picture.height / 2, image.u);
    copy(picture.v, picture.v_stride, picture.width / 2, picture.height / 2, image.v);
    return image;
}

// One clip of the 170 x 96 picture from 0 to 30 on the main track, to which
// each case adds or changes something.
struct PlainTimeline {
    ProjectBuilder b;
    models::TrackId video = b.track(TrackKind::Video);
    models::MediaId a = b.media(fixture("plain_a.mp4"), true, 170, 96);
    models::ClipId first = b.clip(video, a, 0, 30).id;

    models::Clip& first_clip() { return *b.project.timeline.clip_mut(first); }
    // A second clip from tick 30 to 60 of the named fixture.
    models::ClipId cut_to(const char* name, std::uint32_t width, std::uint32_t height, bool image = false) {
        const auto media = b.media(fixture(name), !image, width, height);
        b.project.media_mut(media)->is_image = image;
        return b.clip(video, media, 30, 30).id;
    }
    void title(std::int64_t start, std::int64_t length, bool shown) {
        const auto text = b.track(TrackKind::Text);
        b.track_mut(text).enabled = shown;
        models::Generator title;
        title.value = models::Generator::Text{"Title", models::TextStyle{}};
        models::Clip clip(
            models::ClipId::next(), models::ClipSource::generated(title),
            models::TimeRange{models::RationalTime{start, {30, 1}}, models::RationalTime{length, {30, 1}}});
        ASSERT_TRUE(b.project.timeline.add_clip(text, clip).has_value());
    }
};

// Which frames show their one picture unchanged, and so skip the compositor:
// exactly those whose composite could only be that picture.
TEST(UnchangedFrames, OnlyFramesOfOnePlainFullCanvasPicture) {
    struct Case {
        const char* name;
        std::function<void(PlainTimeline&)> change;
        std::vector<std::pair<std::int64_t, bool>> ticks;  // tick, unchanged
    };
    const Case cases[] = {
        {"a plain cut",
         [](PlainTimeline& t) { t.cut_to("plain_b.mp4", 170, 96); },
         {{0, true}, {29, true}, {30, true}, {59, true}}},
        // The window of a 10-tick wipe across the cut at 30 is [25, 35): the
        // frames at both of its edges are composited, the ones beside them not.
        {"a wipe across the cut",
         [](PlainTimeline& t) {
             const auto second = t.cut_to("plain_b.mp4", 170, 96);
             t.b.track_mut(t.video).transitions.push_back(models::Transition{t.first, second, "wipe_left", 10});
         },
         {{24, true}, {25, false}, {29, false}, {30, false}, {34, false}, {35, true}}},
        {"opacity 0.99",
         [](PlainTimeline& t) { t.first_clip().transform.opacity = models::ScalarParam(0.99f); },
         {{0, false}, {29, false}}},
        {"fading in over the first ten ticks",
         [](PlainTimeline& t) {
             t.first_clip().transform.opacity = models::ScalarParam::keyframed({{0, 0.0f, {}}, {10, 1.0f, {}}});
         },
         {{0, false}, {9, false}, {10, true}, {29, true}}},
        {"sound fading in", [](PlainTimeline& t) { t.first_clip().fade_in = 10; }, {{0, true}, {5, true}}},
        {"scaled", [](PlainTimeline& t) { t.first_clip().transform.scale = models::ScalarParam(0.5f); }, {{0, false}}},
        {"moved",
         [](PlainTimeline& t) {
             t.first_clip().transform.position = models::PointParam(models::Vec2{0.1f, 0.0f});
         },
         {{0, false}}},
        {"turned over",
         [](PlainTimeline& t) { t.first_clip().transform.rotation = models::ScalarParam(180.0f); },
         {{0, false}}},
        {"cropped",
         [](PlainTimeline& t) {
             t.first_clip().crop = models::CropRect{0.0f, 0.0f, 0.5f, 1.0f};
         },
         {{0, false}}},
        {"mirrored", [](PlainTimeline& t) { t.first_clip().flip_h = true; }, {{0, false}}},
        {"with an effect", [](PlainTimeline& t) { t.first_clip().effects.emplace_back("vignette"); }, {{0, false}}},
        {"twice the speed",
         [](PlainTimeline& t) {
             models::Clip& clip = t.first_clip();
             clip.content.as_media()->source.duration = models::RationalTime{60, {30, 1}};
             clip.speed = models::Rational{2, 1};
         },
         {{0, true}, {29, true}}},
        {"a smaller picture after the cut",
         [](PlainTimeline& t) { t.cut_to("plain_small.mp4", 96, 54); },
         {{29, true}, {30, false}}},
        {"a full-range picture after the cut",
         [](PlainTimeline& t) { t.cut_to("plain_full.mp4", 170, 96); },
         {{29, true}, {30, false}}},
        {"a still of the canvas size after the cut",
         [](PlainTimeline& t) { t.cut_to("plain_still.png", 170, 96, true); },
         {{29, true}, {30, false}}},
        {"a title over the first half",
         [](PlainTimeline& t) { t.title(0, 15, true); },
         {{0, false}, {14, false}, {15, true}}},
        {"a title on a hidden track", [](PlainTimeline& t) { t.title(0, 30, false); }, {{0, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlainTimeline t;
        c.change(t);
        const auto [width, height] = composite::composite_canvas_size(t.b.project);
        ASSERT_EQ(width, 170u);
        DecoderPool pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
        GeneratorRaster raster;
        for (const auto& [tick, unchanged] : c.ticks) {
            auto layers = preview::export_frame_layers(t.b.project, pool, raster, models::RationalTime{tick, {30, 1}},
                                                       PixelPath::Gpu, 0.0f);
            ASSERT_TRUE(layers.has_value()) << layers.error().message();
            EXPECT_EQ(unchanged_picture(*layers, width, height, preview::export_matrix(t.b.project)) != nullptr,
                      unchanged)
                << "tick " << tick;
        }
    }
}

// A wipe or a slide between two plain pictures is put together from their
// samples: every luma sample is the one the transition's program shows at
// that pixel, every chroma sample its side's or, across the edge, the
// rounded mean of both; the compositor's frame of the same layers differs
// only by its round trip through RGB. A slide by an odd number of pixels and
// a cross-fade are composited.
TEST_F(ExportLoop, WipesAndSlidesAreJoinedFromTheirSidesSamples) {
    struct Case {
        const char* kind;
        bool across_rows;
        // At position `pos` along the axis the transition moves on (of `n`
        // pixels), at progress p: whether the incoming side shows there, and
        // the position on that side it shows, as the transition's program
        // computes them from the pixel's centre. None: never joined.
        std::function<std::pair<bool, std::uint32_t>(std::uint32_t pos, float p, float n)> shows;
    };
    const auto at = [](std::uint32_t pos, float n) { return (static_cast<float>(pos) + 0.5f) / n; };
    const Case cases[] = {
        {"wipe_left", false,
         [&](auto x, float p, float n) {
             return std::pair{at(x, n) >= 1.0f - p, x};
         }},
        {"wipe_right", false,
         [&](auto x, float p, float n) {
             return std::pair{at(x, n) <= p, x};
         }},
        {"wipe_up", true,
         [&](auto y, float p, float n) {
             return std::pair{at(y, n) >= 1.0f - p, y};
         }},
        {"wipe_down", true,
         [&](auto y, float p, float n) {
             return std::pair{at(y, n) <= p, y};
         }},
        {"slide", false,
         [&](auto x, float p, float n) {
             const bool incoming = at(x, n) >= 1.0f - p;
             const float moved = std::round(p * n);
             return std::pair{incoming,
                              static_cast<std::uint32_t>(static_cast<float>(x) + moved - (incoming ? n : 0.0f))};
         }},
        {"crossfade", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        PlainTimeline t;
        const auto second = t.cut_to("plain_b.mp4", 170, 96);
        t.b.track_mut(t.video).transitions.push_back(models::Transition{t.first, second, c.kind, 10});
        DecoderPool pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
        GeneratorRaster raster;
        int joined = 0;
        // The window is [25, 35): progress k / 10 at tick 25 + k.
        for (std::int64_t tick = 25; tick < 35; ++tick) {
            SCOPED_TRACE(tick);
            auto layers = preview::export_frame_layers(t.b.project, pool, raster, models::RationalTime{tick, {30, 1}},
                                                       PixelPath::Gpu, 0.0f);
            ASSERT_TRUE(layers.has_value()) << layers.error().message();
            const auto image = joined_transition(*layers, 170, 96, preview::export_matrix(t.b.project));
            EXPECT_EQ(image.has_value(), skips_compositor(*layers, 170, 96, preview::export_matrix(t.b.project)));
            // A slide at k / 10 moves the pictures 17 k pixels.
            const bool expected = c.shows && (std::string_view(c.kind) != "slide" || (tick - 25) % 2 == 0);
            ASSERT_EQ(image.has_value(), expected);
            if (!image) continue;
            ++joined;
            const auto& transition = std::get<compositor::Transition>(layers->front().content);
            const support::Yuv420pImage from = tight(std::get<compositor::Yuv>(transition.from->content));
            const support::Yuv420pImage to = tight(std::get<compositor::Yuv>(transition.to->content));
            const float p = transition.progress;
            // Luma and chroma: a sample of `k` x `k` pixels at (x, y) of a
            // plane `w` samples wide.
            const auto check_plane = [&](const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& a,
                                         const std::vector<std::uint8_t>& b, std::uint32_t w, std::uint32_t h,
                                         std::uint32_t k, const char* plane) {
                int wrong = 0;
                for (std::uint32_t y = 0; y < h; ++y) {
                    for (std::uint32_t x = 0; x < w; ++x) {
                        std::uint32_t value[2] = {};
                        bool side[2] = {};
                        for (std::uint32_t i = 0; i < k; ++i) {
                            const std::uint32_t pos = (c.across_rows ? y : x) * k + i;
                            const auto [incoming, source] = c.shows(pos, p, c.across_rows ? 96.0f : 170.0f);
                            const std::uint32_t sx = c.across_rows ? x : source / k;
                            const std::uint32_t sy = c.across_rows ? source / k : y;
                            side[i] = incoming;
                            value[i] = (incoming ? b : a)[std::size_t{sy} * w + sx];
                        }
                        const std::uint32_t want =
                            k == 1 || side[0] == side[1] ? value[0] : (value[0] + value[1] + 1) / 2;
                        if (got[std::size_t{y} * w + x] != want && wrong++ == 0) {
                            ADD_FAILURE() << plane << " at " << x << "," << y << ": "
                                          << int(got[std::size_t{y} * w + x]) << " not " << want;
                        }
                    }
                }
                EXPECT_EQ(wrong, 0) << plane;
            };
            check_plane(image->y, from.y, to.y, 170, 96, 1, "luma");
            check_plane(image->u, from.u, to.u, 85, 48, 2, "Cb");
            check_plane(image->v, from.v, to.v, 85, 48, 2, "Cr");

            auto composited = preview::composite_export_frame(t.b.project, *gpu_, *compositor_, *layers, PixelPath::Gpu,
                                                              preview::export_matrix(t.b.project));
            ASSERT_TRUE(composited.has_value()) << composited.error().message();
            // As for a plain picture on this canvas (below): luma 43 dB,
            // chroma 29 dB at the test pictures' worst.
            EXPECT_GT(psnr(image->y, composited->y), 40.0);
            EXPECT_GT(std::min(psnr(image->u, composited->u), psnr(image->v, composited->v)), 26.0);
        }
        EXPECT_EQ(joined, !c.shows ? 0 : std::string_view(c.kind) == "slide" ? 5 : 10);
    }
}

// A lossless export (crf 0) of plain stretches, a wipe and a clip at 0.99
// opacity: the unchanged frames hold their pictures' samples exactly, the
// wipe's frames the samples joined from its sides, every other frame the
// compositor's, frame for frame at the right times, also at twice the
// timeline's rate where each picture serves two frames.
TEST_F(ExportLoop, UnchangedFramesHoldTheirPicturesSamples) {
    PlainTimeline t;
    const auto second = t.cut_to("plain_b.mp4", 170, 96);
    t.b.track_mut(t.video).transitions.push_back(models::Transition{t.first, second, "wipe_left", 10});
    t.b.clip(t.video, t.a, 60, 10).transform.opacity = models::ScalarParam(0.99f);
    const models::Project& project = t.b.project;
    const auto unchanged_at = [](std::int64_t tick) { return tick < 25 || (tick >= 35 && tick < 60); };
    // The pictures themselves, decoded by the ffmpeg command line.
    const Decoded a = decode_frames(fixture("plain_a.mp4"), 170, 96, dir_ / "a.yuv");
    const Decoded b = decode_frames(fixture("plain_b.mp4"), 170, 96, dir_ / "b.yuv");
    ASSERT_GE(a.frames.size(), 60u);
    ASSERT_GE(b.frames.size(), 30u);

    for (const models::Rational rate : {models::Rational{30, 1}, models::Rational{60, 1}}) {
        SCOPED_TRACE(rate.num);
        const std::uint64_t frames = rate.num == 30 ? 70 : 140;
        const fs::path out = dir_ / ("unchanged_" + std::to_string(rate.num) + ".mp4");
        ExportOptions options;
        options.frame_rate = rate;
        options.crf = 0;
        auto stats = run_export(project, out, options);
        ASSERT_TRUE(stats.has_value()) << stats.error().message();
        EXPECT_EQ(stats->frames, frames);

        // One frame every 1 / rate seconds from the first, which starts the
        // file (the container may delay it by the encoders' priming), and the
        // sound alongside.
        std::istringstream lines(
            run("ffprobe -v error -select_streams v -show_entries frame=pts_time -of csv=p=0 " + quoted(out)));
        std::vector<double> times;
        for (std::string line; std::getline(lines, line);) {
            line = line.substr(0, line.find(','));
            if (!line.empty()) times.push_back(std::stod(line));
        }
        const std::uint64_t n = times.size();
        ASSERT_FALSE(times.empty());
        EXPECT_LT(times[0], 1.0 / rate.num);
        for (std::size_t i = 0; i < times.size(); ++i) {
            EXPECT_NEAR(times[i] - times[0], static_cast<double>(i) / rate.num, 1e-3) << "frame " << i;
        }
        EXPECT_EQ(n, frames);
        const auto streams = probe_streams(out);
        ASSERT_EQ(streams.size(), 2u);
        EXPECT_EQ(streams[1].at("codec_type"), "audio");

        const Decoded decoded = decode_frames(out, 170, 96);
        ASSERT_EQ(decoded.frames.size(), frames);
        DecoderPool pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
        GeneratorRaster raster;
        int unchanged = 0;
        int joined = 0;
        double luma_psnr = 99.0;
        double chroma_psnr = 99.0;
        for (std::uint64_t i = 0; i < frames; ++i) {
            const auto tick = static_cast<std::int64_t>(i * 30 / static_cast<std::uint64_t>(rate.num));
            auto composited = preview::get_export_yuv_frame(project, pool, raster, *gpu_, *compositor_,
                                                            models::RationalTime{tick, {30, 1}}, PixelPath::Gpu, 0.0f);
            ASSERT_TRUE(composited.has_value()) << composited.error().message();
            const support::Yuv420pImage& got = decoded.frames[i];
            if (!unchanged_at(tick)) {
                auto layers = preview::export_frame_layers(project, pool, raster, models::RationalTime{tick, {30, 1}},
                                                           PixelPath::Gpu, 0.0f);
                ASSERT_TRUE(layers.has_value()) << layers.error().message();
                const auto joined_frame = joined_transition(*layers, 170, 96, preview::export_matrix(project));
                joined += joined_frame.has_value() ? 1 : 0;
                EXPECT_EQ(got, joined_frame ? *joined_frame : *composited) << "frame " << i;
                continue;
            }
            ++unchanged;
            const support::Yuv420pImage& picture =
                tick < 30 ? a.frames[static_cast<std::size_t>(tick)] : b.frames[static_cast<std::size_t>(tick - 30)];
            EXPECT_EQ(got, picture) << "unchanged frame " << i;
            luma_psnr = std::min(luma_psnr, psnr(got.y, composited->y));
            chroma_psnr = std::min({chroma_psnr, psnr(got.u, composited->u), psnr(got.v, composited->v)});
        }
        EXPECT_EQ(unchanged, rate.num == 30 ? 50 : 100);
        EXPECT_EQ(joined, rate.num == 30 ? 10 : 20);
        // Through the compositor, on this canvas of partial 8 x 2 blocks, the
        // same pictures come back drawn, converted to RGB and back: colours
        // outside RGB are clipped (luma moves too), and chroma is smoothed by
        // the filtered read of its half-size planes. Measured: luma 43.3 dB,
        // chroma 29.2 dB at the worst frame (steps of up to 20 and 71 at the
        // test pictures' sharpest colour edges). The pictures' own samples
        // are the right ones.
        EXPECT_LT(std::min(luma_psnr, chroma_psnr), 99.0) << "the unchanged frames went through the compositor";
        EXPECT_GT(luma_psnr, 40.0);
        EXPECT_GT(chroma_psnr, 26.0);
    }
}

// On a canvas of whole 8 x 2 blocks the compositor takes such a picture's
// samples too, so both paths give the same bytes.
TEST_F(ExportLoop, OnWholeBlocksTheCompositorGivesTheSameSamples) {
    ProjectBuilder b;
    const auto media = b.media(fixture("tone_a.mp4"), true, 160, 90);
    b.clip(b.track(TrackKind::Video), media, 0, 10);
    DecoderPool pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
    GeneratorRaster raster;
    for (const std::int64_t tick : {0, 9}) {
        auto layers = preview::export_frame_layers(b.project, pool, raster, {tick, {30, 1}}, PixelPath::Gpu, 0.0f);
        ASSERT_TRUE(layers.has_value()) << layers.error().message();
        auto composited = preview::composite_export_frame(b.project, *gpu_, *compositor_, *layers, PixelPath::Gpu,
                                                          preview::export_matrix(b.project));
        ASSERT_TRUE(composited.has_value()) << composited.error().message();
        const compositor::Yuv* picture = unchanged_picture(*layers, 160, 90, preview::export_matrix(b.project));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(tight(*picture), *composited) << "tick " << tick;
    }
}

TEST(ExportProject, BuildsItsOwnGpuAndDecoders) {
    const ProjectBuilder b = two_clips(10);
    const support::test::TempDir dir("morvane-export-own");
    const fs::path out = dir / "own.mov";
    auto stats = export_project_with(b.project, out.string(), PixelPath::Gpu, {},
                                     [](std::uint64_t, std::uint64_t) { return true; });
    ASSERT_TRUE(stats.has_value()) << stats.error().message();
    EXPECT_EQ(stats->frames, 20u);
    EXPECT_EQ(probe_streams(out).size(), 2u);
}

}  // namespace
}  // namespace morvane::engine::export_loop

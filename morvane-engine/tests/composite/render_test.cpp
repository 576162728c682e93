// Preview and export frames on the GPU (lavapipe under ctest), compared with
// CPU references of the expected composition: the background of an empty
// timeline, placement, crop, opacity, an effect, a transition midpoint, a
// text clip, the preview size cap, and frames served from the disk frame
// cache.

#include "../gpu_test_support.hpp"
#include "composite_test_support.hpp"
#include "morvane/cache/cache.hpp"
#include "morvane/compositor/compositor.hpp"
#include "morvane/compositor/context.hpp"
#include "morvane/engine/composite.hpp"
#include "morvane/engine/frame.hpp"
#include "morvane/engine/preview.hpp"
#include "morvane/support/test/log_capture.hpp"
#include "morvane/support/test/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <unistd.h>

namespace morvane::engine::test {
namespace {

using Rgb = std::array<int, 3>;
namespace fs = std::filesystem;

// Renders a small project through the real preview and export paths and compares the pixels with
// colours computed on the CPU. The GPU context and compositor are shared by the whole suite, while
// the project, decoder pools, raster and disk cache are new for each test. A test places its clips
// first, takes reference colours with source_colour, and then checks rendered frames with
// expect_close.
class Render : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (gpu_) return;
        gpu_test::open_compositor(gpu_, compositor_);
    }
    static void TearDownTestSuite() {
        compositor_.reset();  // before its context
        gpu_.reset();
    }

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the bodies can dereference
        // gpu_, compositor_ and cache_ without checking them.
        ASSERT_TRUE(gpu_ && compositor_);
        auto created = cache::FrameCache::create(cache_dir_, 256ull << 20);
        ASSERT_TRUE(created.has_value()) << created.error().message();
        cache_.emplace(std::move(*created));
    }
    void TearDown() override { cache_.reset(); }

    // Registers a video with the frame cache as import does: preview-sized
    // packed YUV 4:2:0.
    models::MediaId video(const std::string& name, std::uint32_t width, std::uint32_t height,
                          std::int64_t frames = 30) {
        const auto id = add_video(project, fixture(name), width, height, frames);
        auto fingerprint = cache::SourceFingerprint::from_path(fixture(name));
        EXPECT_TRUE(fingerprint.has_value());
        // The registered size has to be the preview size, not the source's: a 3840x2160 video is
        // registered as 1280x720.
        const auto [pw, ph] = composite::preview_scaled_dims(width, height);
        EXPECT_TRUE(cache_->register_source(*fingerprint, cache::FrameSpec{pw, ph, "yuv420p"}).has_value());
        return id;
    }

    // Hands the error back to the caller; frame() is the variant for tests that expect success.
    std::expected<compositor::RgbaFrame, EngineError> try_frame(std::int64_t t) {
        return preview::get_frame(pipeline(), tick(t));
    }
    preview::FramePipeline pipeline() {
        return preview::FramePipeline{
            .project = project,
            .frame_cache = *cache_,
            .decoders = pool,
            .raster = raster,
            .gpu = *gpu_,
            .compositor = *compositor_,
        };
    }
    // A failure is recorded without ending the test, and the caller gets a default-made frame to
    // carry on with.
    compositor::RgbaFrame frame(std::int64_t t) {
        auto f = try_frame(t);
        EXPECT_TRUE(f.has_value()) << (f ? "" : f.error().message());
        return f ? std::move(*f) : compositor::RgbaFrame{};
    }
    // Export takes its own decoder pool and no frame cache, so it neither reads preview frames nor
    // moves the preview's decoders.
    support::Yuv420pImage export_frame(std::int64_t t, PixelPath pixel_path = PixelPath::Gpu) {
        auto f =
            preview::get_export_yuv_frame(project, export_pool, raster, *gpu_, *compositor_, tick(t), pixel_path, 0.0f);
        EXPECT_TRUE(f.has_value()) << (f ? "" : f.error().message());
        return f ? std::move(*f) : support::Yuv420pImage{};
    }

    // The colour the clip's source frame has at (x, y), converted on the CPU.
    Rgb source_colour(models::ClipId clip, std::int64_t t, std::uint32_t x, std::uint32_t y) {
        // Passing no cache gives the frame at its source size, so x and y are source pixels, for
        // example (1920, 1080) for the middle of a 3840x2160 video. The separate pool keeps this
        // lookup from moving the decoders under test.
        auto decoded = composite::decode_media_frame(project, nullptr, reference_pool, *project.clip(clip), tick(t));
        EXPECT_TRUE(decoded.has_value());
        if (!decoded) return {};
        auto rgba = yuv420p_to_rgba(*decoded);
        EXPECT_TRUE(rgba.has_value());
        // Four bytes a pixel, row by row: (320, 180) in a 640-wide frame starts at (180 * 640 +
        // 320) * 4 = 462080.
        const std::size_t i = (std::size_t(y) * rgba->width + x) * 4;
        return {rgba->data[i], rgba->data[i + 1], rgba->data[i + 2]};
    }

    // Largest channel difference between the frame and the expected colour of
    // each pixel; pixels without an expectation (edges where sampling blends
    // neighbours) are skipped.
    static int max_difference(const compositor::RgbaFrame& got,
                              const std::function<std::optional<Rgb>(int, int)>& expected, std::string* where) {
        int worst = 0;
        for (int y = 0; y < int(got.height); ++y) {
            for (int x = 0; x < int(got.width); ++x) {
                const auto want = expected(x, y);
                // Skipping the pixel skips its alpha check as well.
                if (!want) continue;
                const std::uint8_t* px = &got.data[(std::size_t(y) * got.width + x) * 4];
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(int(px[c]) - (*want)[c]);
                    // The strict comparison keeps the first place where the largest difference
                    // occurs; `where` is left untouched when nothing differs.
                    if (d > worst) {
                        worst = d;
                        *where = fmt::format("({}, {}) channel {}: got {}, expected {}", x, y, c, px[c], (*want)[c]);
                    }
                }
                // Finished frames must be opaque wherever a colour is expected, whatever the
                // colour tolerance.
                EXPECT_EQ(px[3], 255);
            }
        }
        return worst;
    }

    void expect_close(const compositor::RgbaFrame& got, const std::function<std::optional<Rgb>(int, int)>& expected,
                      int tolerance = 3) {
        std::string where;
        // The comparison runs before the message is streamed, so `where` is already filled in when
        // a failure prints it.
        EXPECT_LE(max_difference(got, expected, &where), tolerance) << where;
    }

    static Rgb mix(Rgb a, Rgb b, float t) {
        Rgb out{};
        // Halves round away from zero: midway between 20 and 255 is 137.5, which gives 138.
        for (int c = 0; c < 3; ++c) out[c] = int(std::lround(a[c] + (b[c] - a[c]) * t));
        return out;
    }

    // Inside the half-open rectangle, 2 pixels clear of its edges; none on
    // the border band; `outside` elsewhere.
    static std::function<std::optional<Rgb>(int, int)> rect(int x0, int y0, int x1, int y1, Rgb inside, Rgb outside) {
        // The values are captured by copy because the returned function outlives this call.
        return [=](int x, int y) -> std::optional<Rgb> {
            // For rect(320, 180, 640, 360) the inside colour is required for x from 322 to 637 and
            // the outside colour below 318 or from 642 on. The columns between are left unchecked,
            // and rows work the same way.
            const bool in = x >= x0 + 2 && x < x1 - 2 && y >= y0 + 2 && y < y1 - 2;
            const bool out = x < x0 - 2 || x >= x1 + 2 || y < y0 - 2 || y >= y1 + 2;
            if (in) return inside;
            if (out) return outside;
            return std::nullopt;
        };
    }

    static constexpr Rgb kBackground{20, 40, 60};

    // Must stay equal to kBackground, which the expected colours use. The three channels differ,
    // so swapped channels would show up.
    models::Project project = [] {
        auto p = new_project();
        p.timeline.canvas.background = {20, 40, 60};
        return p;
    }();
    // Hardware decoding is off in all three pools, so the decoded pixels don't depend on the
    // machine's video hardware.
    DecoderPool pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
    DecoderPool export_pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
    // Used by source_colour alone. Sharing `pool` instead would move the decoder whose position
    // the cache test watches.
    DecoderPool reference_pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
    GeneratorRaster raster;
    // Declaration order matters from here: cache_dir_ is built from temp_, and cache_ is destroyed
    // before the directory it lives in.
    support::test::TempDir temp_{"morvane-render-test"};
    const fs::path cache_dir_ = temp_.path() / "cache";
    std::optional<cache::FrameCache> cache_;

    // Static so that they survive from one test to the next; TearDownTestSuite releases them in
    // order.
    inline static std::unique_ptr<compositor::GpuContext> gpu_;
    inline static std::unique_ptr<compositor::Compositor> compositor_;
};

// The frames the prefetch decodes ahead are shown without the decoder, by
// then past them, seeking back, even when the disk cache cannot store them
// (here another cache holds its directory), and with the same pixels.
TEST_F(Render, PrefetchedFramesAreShownWithoutSeekingBackWhenTheCacheKeepsNothing) {
    const auto track = add_track(project, models::TrackKind::Video);
    place(project, track, video("frames_640x360.mp4", 640, 360), 0, 30);
    // cache_ from SetUp already holds this directory, so the second cache opens successfully but
    // has no storage.
    auto storeless = cache::FrameCache::create(cache_dir_, 1 << 20);
    ASSERT_TRUE(storeless.has_value());
    // With storage the frames could be served from disk, and the test would no longer show that
    // they were kept in memory.
    ASSERT_FALSE(storeless->has_storage());
    // Pipelines made here differ only in their decoders, so the same tick can be rendered from
    // `pool` and from a pool with no history.
    const auto on = [&](DecoderPool& decoders) {
        return preview::FramePipeline{.project = project,
                                      .frame_cache = *storeless,
                                      .decoders = decoders,
                                      .raster = raster,
                                      .gpu = *gpu_,
                                      .compositor = *compositor_};
    };
    const preview::FramePipeline without_storage = on(pool);

    // Rendering tick 10 and then prefetching 11 to 14 leaves the decoder at 14. Showing 11 next
    // would need a seek back unless the prefetched frame had been kept.
    ASSERT_TRUE(preview::get_frame(without_storage, tick(10)).has_value());
    for (std::int64_t t = 11; t <= 14; ++t) ASSERT_TRUE(preview::prefetch_frame(without_storage, tick(t)).has_value());
    for (std::int64_t t = 11; t <= 14; ++t) {
        SCOPED_TRACE(t);
        // A new capture for each tick, started just before the call, so the counts below cover one
        // frame only.
        support::test::LogCapture capture;
        auto shown = preview::get_frame(without_storage, tick(t));
        const std::string logged = capture.text();
        ASSERT_TRUE(shown.has_value()) << shown.error().message();
        EXPECT_EQ(support::test::count_lines_with(logged, "seeked to keyframe"), 0) << logged;
        // Both counts match on log text, so rewording either message breaks or hollows out this
        // test. Exactly one line is wanted, as zero would mean the frame came by another route.
        EXPECT_EQ(support::test::count_lines_with(logged, "preview frame decoded recently"), 1) << logged;
        // An unused pool has nothing decoded ahead, so this reference really comes from the
        // decoder.
        DecoderPool fresh = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
        auto expected = preview::get_frame(on(fresh), tick(t));
        ASSERT_TRUE(expected.has_value());
        // Compared as a plain truth value, so a mismatch doesn't print two whole frames.
        EXPECT_TRUE(shown->data == expected->data);
    }
}

TEST_F(Render, EmptyTimelineIsTheBackground) {
    struct Case {
        std::array<std::uint8_t, 3> rgb;
        // Studio-range values. For red in BT.709, Y = 16 + 219 * 0.2126 = 62.6, so 63; U = 128 -
        // 224 * 0.2126 / 1.8556 = 102.3, so 102; V is at its upper limit of 240.
        std::array<std::uint8_t, 3> yuv;
    };
    // The export's 1080-line canvas is written in BT.709.
    for (const Case& c :
         {Case{{0, 0, 0}, {16, 128, 128}}, Case{{255, 255, 255}, {235, 128, 128}}, Case{{255, 0, 0}, {63, 102, 240}}}) {
        SCOPED_TRACE(::testing::Message() << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]));
        project.timeline.canvas.background = c.rgb;
        const auto preview = frame(0);
        EXPECT_EQ(preview.width, 1280u);
        EXPECT_EQ(preview.height, 720u);
        // 1280 * 720 * 4 bytes. It must hold before the loop, which reads four bytes at a time.
        ASSERT_EQ(preview.data.size(), 3'686'400u);
        for (std::size_t i = 0; i < preview.data.size(); i += 4) {
            // Fatal, so a wrong background reports its first pixel and not all 921600.
            ASSERT_EQ((std::array{preview.data[i], preview.data[i + 1], preview.data[i + 2], preview.data[i + 3]}),
                      (std::array<std::uint8_t, 4>{c.rgb[0], c.rgb[1], c.rgb[2], 255}))
                << "pixel " << i / 4;
        }
        const auto exported = export_frame(0);
        EXPECT_EQ(exported.width, 1920u);
        EXPECT_EQ(exported.height, 1080u);
        EXPECT_EQ(exported.y, std::vector<std::uint8_t>(1920 * 1080, c.yuv[0]));
        // 4:2:0 halves both sides for chroma, hence 960x540 against 1920x1080 luma.
        EXPECT_EQ(exported.u, std::vector<std::uint8_t>(960 * 540, c.yuv[1]));
        EXPECT_EQ(exported.v, std::vector<std::uint8_t>(960 * 540, c.yuv[2]));
    }
}

TEST_F(Render, GapOnA720LineCanvasIsTheBackground) {
    const auto track = add_track(project, models::TrackKind::Video);
    // The clip covers ticks 10 to 14, so tick 0 is a gap, yet its video still sets the canvas:
    // 3840x2160, previewed at 1280x720.
    place(project, track, video("big_3840x2160.mp4", 3840, 2160, 5), 10, 5);
    const auto gap = frame(0);
    EXPECT_EQ(gap.data.size(), 3'686'400u);
    // No picture is sampled in a gap, so the background has to match exactly.
    expect_close(
        gap, [](int, int) { return kBackground; }, 0);
}

// An export canvas wider than the device holds is refused by the compositor,
// and the refusal keeps the compositor's own kind and text on both pixel
// paths.
TEST_F(Render, ACanvasTheDeviceCannotHoldIsTheCompositorsError) {
    // The wide video sets the canvas; only the solid clip is on screen at 0.
    const auto video_track = add_track(project, models::TrackKind::Video);
    // The declared size is what sets the canvas, not the file's own. The clip starts at tick 20,
    // so the mismatch with the 640x360 file plays no part at tick 0.
    place(project, video_track, add_video(project, fixture("frames_640x360.mp4"), 8194, 4608), 20, 5);
    place_generated(project, add_track(project, models::TrackKind::Sticker), solid(10, 20, 30), 0, 10);
    const auto [w, h] = composite::composite_canvas_size(project);
    ASSERT_EQ(w, 8194u);
    for (PixelPath pixel_path : {PixelPath::Gpu, PixelPath::LegacyCpu}) {
        SCOPED_TRACE(pixel_path == PixelPath::LegacyCpu ? "cpu conversion" : "gpu conversion");
        auto exported =
            preview::get_export_yuv_frame(project, export_pool, raster, *gpu_, *compositor_, tick(0), pixel_path, 0);
        ASSERT_FALSE(exported.has_value());
        EXPECT_EQ(exported.error().kind(), EngineError::Kind::Compositor);
        // Points into the error held by `exported`, so it is valid only while that lives.
        const auto* refused = exported.error().get_if<compositor::CompositorError>();
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(*refused, compositor::CompositorError::invalid_canvas(w, h));
        EXPECT_EQ(exported.error().message(), refused->message());
    }
}

TEST_F(Render, OtherRatesAreRefused) {
    // 12 at 25 a second is 0.48 s, or tick 4.8 of this timeline, which is no whole frame. Such
    // times are refused, not rounded, by preview and export alike.
    const models::RationalTime other{12, {25, 1}};
    const std::string expected = models::ModelError::rate_mismatch(kRate, other.rate).message();
    auto preview = preview::get_frame(pipeline(), other);
    ASSERT_FALSE(preview.has_value());
    EXPECT_EQ(preview.error().kind(), EngineError::Kind::Model);
    EXPECT_EQ(text_of(preview.error()), expected);
    auto exported =
        preview::get_export_yuv_frame(project, export_pool, raster, *gpu_, *compositor_, other, PixelPath::Gpu, 0);
    ASSERT_FALSE(exported.has_value());
    EXPECT_EQ(text_of(exported.error()), expected);
}

TEST_F(Render, PlacesScaledVideoAndStills) {
    const auto track = add_track(project, models::TrackKind::Video);
    const auto clip = place(project, track, video("orange_640x360.mp4", 640, 360), 0, 10);
    models::ClipTransform t;
    t.scale = 0.5f;
    t.anchor_point = {0, 0};
    ASSERT_TRUE(models::set_transform(project, clip, t, std::nullopt).has_value());
    // Taken at the tick that is rendered, from the middle of the source picture. The transform
    // doesn't affect it, since only the media is decoded.
    const Rgb orange = source_colour(clip, 3, 320, 180);
    // Anchor (0, 0) on the canvas centre: the 320 x 180 picture hangs
    // down-right of it.
    expect_close(frame(3), rect(320, 180, 640, 360, orange, kBackground));

    // A still at half scale is drawn texel for texel in the middle, over the
    // video.
    const auto stills = add_track(project, models::TrackKind::Video);
    const auto png = place(project, stills, add_still(project, fixture("violet_320x180.png"), 320, 180), 0, 10);
    models::ClipTransform half;
    // The 320x180 still is first fitted to the 640x360 canvas, a factor of 2, so half scale brings
    // it back to its own size. Centred, it covers x from 160 to 479 and y from 90 to 269.
    half.scale = 0.5f;
    ASSERT_TRUE(models::set_transform(project, png, half, std::nullopt).has_value());
    const auto picture = frame(3);
    expect_close(picture, [&](int x, int y) -> std::optional<Rgb> {
        // Tested before the video's rectangle because the later track is drawn on top. Drawn texel
        // for texel, the still has no blended edge, so no border is skipped.
        if (x >= 160 && x < 480 && y >= 90 && y < 270) return Rgb{0x80, 0x40, 0xC0};
        return rect(320, 180, 640, 360, orange, kBackground)(x, y);
    });
}

TEST_F(Render, CropShowsTheKeptRegionFitted) {
    const auto track = add_track(project, models::TrackKind::Video);
    const auto clip = place(project, track, video("split_640x360.mp4", 640, 360), 0, 10);
    // x = 480 is the middle of the right half, which is the part the crop keeps.
    const Rgb green = source_colour(clip, 2, 480, 180);
    // The crop is given in fractions as left, top, width and height. The kept 320x360 already
    // fills the canvas height, so its scale is 1, and centring puts it at (640 - 320) / 2 = 160.
    ASSERT_TRUE(models::set_clip_crop(project, clip, {0.5f, 0, 0.5f, 1}, false, false).has_value());
    // The right half (320 x 360) fitted into 640 x 360 stays 320 x 360.
    expect_close(frame(2), rect(160, 0, 480, 360, green, kBackground));
}

TEST_F(Render, OpacityBlendsOverTheBackground) {
    const auto track = add_track(project, models::TrackKind::Video);
    const auto clip = place(project, track, video("orange_640x360.mp4", 640, 360), 0, 10);
    const Rgb orange = source_colour(clip, 5, 320, 180);
    models::ClipTransform t;
    t.opacity = 0.5f;
    ASSERT_TRUE(models::set_transform(project, clip, t, std::nullopt).has_value());
    // The reference blends the stored channel values directly, with no step through linear light.
    const Rgb blended = mix(kBackground, orange, 0.5f);
    expect_close(frame(5), [&](int, int) { return blended; });
}

TEST_F(Render, MirrorEffectFoldsTheRightHalfOverTheLeft) {
    const auto track = add_track(project, models::TrackKind::Video);
    const auto clip = place(project, track, video("split_640x360.mp4", 640, 360), 0, 10);
    const Rgb red = source_colour(clip, 4, 160, 180);
    const Rgb green = source_colour(clip, 4, 480, 180);
    auto halves = [&](Rgb left, Rgb right) {
        return [=](int x, int) -> std::optional<Rgb> {
            // The two colours blend around the seam at x = 320, so columns 318 to 321 are not
            // checked.
            if (x >= 318 && x < 322) return std::nullopt;
            return x < 320 ? left : right;
        };
    };
    // Checked before the effect is added, to show that the halves start out different.
    expect_close(frame(4), halves(red, green));
    ASSERT_TRUE(models::add_effect(project, clip, "mirror").has_value());
    expect_close(frame(4), halves(red, red));  // mode 0: left onto right
    // Effect 0, parameter 0: the value 1 reverses the fold, so the right half now covers the left.
    ASSERT_TRUE(models::set_effect_param(project, clip, 0, 0, 1.0f).has_value());
    expect_close(frame(4), halves(green, green));
}

TEST_F(Render, CrossfadeMidpointMixesBothSides) {
    const auto track = add_track(project, models::TrackKind::Video);
    const auto left = place(project, track, video("orange_640x360.mp4", 640, 360), 0, 20);
    // Starts exactly where the left clip ends; the cut at tick 20 is where the transition sits.
    const auto right = place(project, track, video("teal_640x360.mp4", 640, 360), 20, 20);
    ASSERT_TRUE(models::add_transition(project, left, "crossfade").has_value());
    // Ten ticks centred on the cut run from 15 to 25. Tick 20 is therefore (20 - 15) / 10 = 0.5 of
    // the way, and tick 25 is the first to show the right clip alone.
    ASSERT_TRUE(models::set_transition_duration(project, left, 10).has_value());
    // The left clip covers ticks 0 to 19, so 19 is the last one at which its colour can be looked
    // up.
    const Rgb from = source_colour(left, 19, 320, 180);
    const Rgb to = source_colour(right, 20, 320, 180);
    const Rgb midpoint = mix(from, to, 0.5f);
    expect_close(frame(20), [&](int, int) { return midpoint; });
    expect_close(frame(25), [&](int, int) { return to; });
}

TEST_F(Render, TextClipIsItsRasterOverTheBackground) {
    const auto track = add_track(project, models::TrackKind::Text);
    auto title = text("Morvane");
    auto& style = std::get<models::Generator::Text>(title.value).style;
    style.fill = {250, 200, 40, 255};
    style.size = 160;
    // The generator is passed by value, so `title` remains intact and can be rasterised again
    // below as the reference.
    place_generated(project, track, title, 0, 10);

    const auto picture = frame(0);
    ASSERT_EQ(picture.width, 1280u);
    // Has to be asked for at the preview size. The project has no video, so its canvas is
    // 1920x1080 and the preview 1280x720.
    const auto glyphs = raster.entry(title, 1280, 720);
    ASSERT_TRUE(glyphs.has_value());
    ASSERT_EQ(glyphs->width, 1280u) << "the text fits the canvas";
    // A blank raster would make the expected picture plain background, and a render without any
    // text would pass.
    ASSERT_GT(glyphs->content_width, 0u);
    const auto& px = *glyphs->pixels;
    expect_close(picture, [&](int x, int y) {
        const std::uint8_t* p = &px[(std::size_t(y) * 1280 + x) * 4];
        Rgb out{};
        for (int c = 0; c < 3; ++c) {
            // The raster's colour is not premultiplied, so alpha weights it here: 250 over 20 at
            // alpha 128 gives 20 + 230 * 128 / 255 = 135.
            out[c] = int(std::lround(kBackground[c] + (p[c] - kBackground[c]) * (p[3] / 255.0f)));
        }
        return std::optional<Rgb>(out);
    });
}

TEST_F(Render, PreviewIsCappedAt720LinesAndExportIsFullSize) {
    const auto track = add_track(project, models::TrackKind::Video);
    const auto clip = place(project, track, video("big_3840x2160.mp4", 3840, 2160, 5), 0, 5);
    const Rgb blue = source_colour(clip, 1, 1920, 1080);

    const auto preview = frame(1);
    EXPECT_EQ(preview.width, 1280u);
    EXPECT_EQ(preview.height, 720u);
    expect_close(preview, [&](int, int) { return blue; });

    // Given the cache, the same call returns the preview-sized frame; source_colour passes none
    // and gets the full size.
    auto decoded = composite::decode_media_frame(project, &*cache_, pool, *project.clip(clip), tick(1));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 1280u) << "preview source frames are scaled before caching";
    EXPECT_EQ(decoded->height, 720u);

    for (PixelPath pixel_path : {PixelPath::Gpu, PixelPath::LegacyCpu}) {
        SCOPED_TRACE(pixel_path == PixelPath::LegacyCpu ? "cpu conversion" : "gpu conversion");
        const auto exported = export_frame(1, pixel_path);
        EXPECT_EQ(exported.width, 3840u);
        EXPECT_EQ(exported.height, 2160u);
        // Fatal, because the smallest and largest elements are dereferenced below and an empty
        // plane has neither.
        ASSERT_EQ(exported.y.size(), 3840u * 2160u);
        ASSERT_EQ(exported.u.size(), 1920u * 1080u);
        ASSERT_EQ(exported.v.size(), 1920u * 1080u);
        // Studio-range luma of the source colour.
        const int y = ((66 * blue[0] + 129 * blue[1] + 25 * blue[2] + 128) >> 8) + 16;
        // If both the darkest and the brightest luma are near the expected value, so is every
        // pixel between them.
        const auto [lo, hi] = std::minmax_element(exported.y.begin(), exported.y.end());
        EXPECT_LE(std::abs(int(*lo) - y), 3);
        EXPECT_LE(std::abs(int(*hi) - y), 3);
    }
}

// A frame rendered again comes from the disk frame cache: the cache holds the
// frame's key beforehand and the clip's decoder does not move (a miss would
// decode and leave the decoder at the re-rendered frame), and the pixels are
// the same as the first time.
TEST_F(Render, RepeatedFramesComeFromTheFrameCache) {
    const auto track = add_track(project, models::TrackKind::Video);
    const auto media = video("frames_640x360.mp4", 640, 360);
    const auto clip = place(project, track, media, 0, 30);
    const auto path = fixture("frames_640x360.mp4");
    const std::uint64_t source = cache::SourceFingerprint::from_path(path)->id();

    // A frame's key: the tick just before half a frame after its instant.
    auto pts_of = [&](std::int64_t t) {
        // Half a frame after tick t is (2t + 1) / 20 seconds at this rate, 0.35 s for tick 3. It
        // is kept as a fraction of whole numbers until the conversion to stream ticks, so no
        // floating-point rounding can shift the key.
        return pool.index(media)->seconds_to_stream_ticks(decoder::WideTicks{2 * t + 1} * kRate.den, 2 * kRate.num) - 1;
    };
    auto decoder_position = [&] {
        // Leases the decoder the preview uses for this clip and reads its last position without
        // decoding anything.
        auto lease = pool.decoder_and_index(clip, media, path);
        EXPECT_TRUE(lease.has_value());
        return lease ? lease->decoder.last_pts() : std::nullopt;
    };
    auto wait_until_cached = [&](std::int64_t t) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // A rendered frame may reach the cache only after the call has returned, so its key is
        // polled for up to 20 seconds.
        while (!cache_->get(source, pts_of(t))) {
            // Returns from this lambda only; the test itself goes on after the failure.
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "tick " << t << " never reached the cache";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };

    const std::vector<std::int64_t> ticks = {3, 8, 13};
    std::vector<compositor::RgbaFrame> cold;
    for (std::int64_t t : ticks) {
        cold.push_back(frame(t));
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
    }
    // Must finish before the second pass, since a frame still on its way to the cache would be
    // decoded again and move the decoder.
    for (std::int64_t t : ticks) wait_until_cached(t);
    // If the ticks looked alike, a cache handing back the wrong frame would go unnoticed.
    EXPECT_NE(cold[0].data, cold[1].data);

    // Prefetch decodes and caches without compositing; it also moves the
    // decoder away from every tick rendered above.
    ASSERT_TRUE(preview::prefetch_frame(pipeline(), tick(27)).has_value());
    wait_until_cached(27);
    const auto parked = decoder_position();
    // Without a value here, two empty positions would compare equal below and count as hits.
    ASSERT_TRUE(parked.has_value());

    int hits = 0;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const auto warm = frame(ticks[i]);
        // One miss moves the decoder off the parked position, so the ticks after it stop counting
        // too. Reaching 3 takes a hit at every tick.
        if (decoder_position() == parked) ++hits;
        EXPECT_EQ(warm.data, cold[i].data) << "tick " << ticks[i];
    }
    EXPECT_EQ(hits, 3);
    frame(27);
    EXPECT_EQ(decoder_position(), parked) << "the prefetched frame came from the cache";

    // Without a frame cache (export) nothing is read from it: the decoder
    // moves.
    auto full = composite::decode_media_frame(project, nullptr, pool, *project.clip(clip), tick(3));
    ASSERT_TRUE(full.has_value());
    EXPECT_NE(decoder_position(), parked);
}

}  // namespace
}  // namespace morvane::engine::test

// Preview frames of an engine (lavapipe) whose project is built through its
// commands alone: media imported from generated files (a video with sound, a
// sound-only file, PNG and JPEG stills, a 30000/1001 clip, flat-colour
// videos), tracks and clips with transforms, crops, opacity, an effect, a
// cross-dissolve and a text clip. Each frame is compared with a CPU picture
// of the expected composition, and undo and redo move the rendered frame
// back and forth between the states of the edit.

#include "../composite/composite_test_support.hpp"
#include "engine_test_access.hpp"
#include "engine_test_support.hpp"
#include "morvane/engine/composite.hpp"
#include "morvane/engine/engine.hpp"
#include "morvane/engine/frame.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace morvane::engine {
namespace {

namespace fs = std::filesystem;
using commands::EditCommand;
using commands::ProjectCommand;
using models::ClipId;
using models::MediaId;
using models::Rational;
using models::RationalTime;
using models::TrackId;
using models::TrackKind;
using Rgb = std::array<int, 3>;

// A new engine's project runs at 24 ticks a second.
constexpr Rational kRate{24, 1};
constexpr std::array<std::uint8_t, 3> kBackgroundBytes{20, 40, 60};
constexpr Rgb kBackground{20, 40, 60};

// Flat colours of the generated media (engine_composite and engine_engine).
// The pictures are compared with colours decoded on the CPU; these only tell
// which of two frames a clip showed.
constexpr Rgb kNtscRed{0xC0, 0x30, 0x30};
constexpr Rgb kNtscBlue{0x30, 0x40, 0xC0};

fs::path composite_media(const std::string& name) { return fs::canonical(test::fixture(name)); }
fs::path engine_media(const std::string& name) { return fs::canonical(engine_test::fixture(name)); }

Rgb mix(Rgb below, Rgb above, float amount) {
    Rgb out{};
    for (int c = 0; c < 3; ++c) out[c] = int(std::lround(below[c] + (above[c] - below[c]) * amount));
    return out;
}

int distance(Rgb a, Rgb b) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[c] - b[c]));
    return worst;
}

// The expected picture, painted bottom layer first as the compositor draws
// it. A pixel within two pixels of a layer's edge inside the picture has no
// expectation: sampling blends the layer with its surroundings there.
class Reference {
public:
    Reference(int width, int height, Rgb background)
        : width_(width), height_(height), pixels_(std::size_t(width) * height, background) {}

    // An upright layer of one colour over [x0, x1) x [y0, y1).
    Reference& layer(int x0, int y0, int x1, int y1, Rgb colour, float opacity = 1.0f) {
        for (int y = std::max(0, y0 - 2); y < std::min(height_, y1 + 2); ++y) {
            for (int x = std::max(0, x0 - 2); x < std::min(width_, x1 + 2); ++x) {
                std::optional<Rgb>& px = at(x, y);
                const bool near_edge = (x0 > 0 && std::abs(x - x0) < 2) || (x1 < width_ && std::abs(x - x1) < 2) ||
                                       (y0 > 0 && std::abs(y - y0) < 2) || (y1 < height_ && std::abs(y - y1) < 2);
                const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                if (near_edge)
                    px.reset();
                else if (inside && px)
                    px = mix(*px, colour, opacity);
            }
        }
        return *this;
    }
    Reference& fill(Rgb colour, float opacity = 1.0f) { return layer(0, 0, width_, height_, colour, opacity); }

    // A picture-sized RGBA raster (straight alpha) drawn texel for texel.
    Reference& raster(const std::vector<std::uint8_t>& rgba) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                std::optional<Rgb>& px = at(x, y);
                const std::uint8_t* p = &rgba[(std::size_t(y) * width_ + x) * 4];
                if (px) px = mix(*px, Rgb{p[0], p[1], p[2]}, p[3] / 255.0f);
            }
        }
        return *this;
    }

    int width() const { return width_; }
    int height() const { return height_; }
    const std::optional<Rgb>& at(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }

private:
    std::optional<Rgb>& at(int x, int y) { return pixels_[std::size_t(y) * width_ + x]; }

    int width_, height_;
    std::vector<std::optional<Rgb>> pixels_;
};

// The frame has the reference's size, is opaque, and no channel of a pixel
// with an expectation is further than `tolerance` from it.
void expect_matches(const compositor::RgbaFrame& got, const Reference& want, int tolerance = 3) {
    ASSERT_EQ(got.width, std::uint32_t(want.width()));
    ASSERT_EQ(got.height, std::uint32_t(want.height()));
    ASSERT_EQ(got.data.size(), std::size_t(got.width) * got.height * 4);
    int worst = 0;
    std::size_t compared = 0, transparent = 0;
    std::string where;
    for (int y = 0; y < want.height(); ++y) {
        for (int x = 0; x < want.width(); ++x) {
            const std::uint8_t* px = &got.data[(std::size_t(y) * got.width + x) * 4];
            if (px[3] != 255) ++transparent;
            const std::optional<Rgb>& expected = want.at(x, y);
            if (!expected) continue;
            ++compared;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(px[c]) - (*expected)[c]);
                if (d > worst) {
                    worst = d;
                    where = fmt::format("({}, {}) channel {}: got {}, expected {}", x, y, c, px[c], (*expected)[c]);
                }
            }
        }
    }
    EXPECT_EQ(transparent, 0u);
    // Edge bands are a small part of every reference.
    EXPECT_GT(compared, std::size_t(want.width()) * want.height() * 9 / 10);
    EXPECT_LE(worst, tolerance) << where;
}

// An engine on a temporary cache directory, with the helpers that build its
// timeline through commands and measure its media on the CPU.
class EngineRenderTest : public ::testing::Test {
public:
    void SetUp() override {
        EngineConfig config;
        config.cache_dir = dir_ / "cache";
        config.cache_budget_bytes = 1ull << 30;
        auto made = Engine::create(std::move(config));
        ASSERT_TRUE(made) << made.error().message();
        engine_.emplace(std::move(*made));
        apply(EditCommand::SetCanvas{models::CanvasAspect::Auto, kBackgroundBytes});
    }
    void TearDown() override {
        if (engine_) {
            EXPECT_EQ(EngineTestAccess::validation_messages(*engine_), 0u)
                << "the validation layer reported messages (see the log)";
        }
    }

    Engine& e() { return *engine_; }

    ApplyOutcome apply(EditCommand command) {
        auto outcome = e().apply(std::move(command));
        EXPECT_TRUE(outcome) << outcome.error().message();
        return outcome ? std::move(*outcome) : ApplyOutcome(ApplyOutcome::Saved{});
    }
    template <class Change>
    auto created(const ApplyOutcome& outcome) {
        const auto* edited = outcome.get_if<ApplyOutcome::Edited>();
        const Change* change = edited ? edited->change.get_if<Change>() : nullptr;
        EXPECT_NE(change, nullptr) << debug(outcome);
        return change ? change->id : decltype(change->id)();
    }

    MediaId import(const fs::path& path) {
        ApplyOutcome outcome = apply(ProjectCommand(ProjectCommand::Import{path.string()}));
        const auto* imported = outcome.get_if<ApplyOutcome::Imported>();
        EXPECT_NE(imported, nullptr) << debug(outcome);
        return imported ? imported->media : MediaId();
    }
    TrackId add_track(TrackKind kind = TrackKind::Video) {
        return created<EditChange::CreatedTrack>(apply(EditCommand::AddTrack{kind, "track", std::nullopt}));
    }
    // A clip of the media's first `ticks` worth of source at `start`.
    ClipId add_clip(TrackId track, MediaId media, std::int64_t start, std::int64_t ticks) {
        const models::MediaSource* source = e().project().media(media);
        EXPECT_NE(source, nullptr);
        if (source == nullptr) return ClipId();
        const Rational rate = source->frame_rate;
        const models::TimeRange range{RationalTime{0, rate}, models::resample(RationalTime{ticks, kRate}, rate)};
        return created<EditChange::Created>(
            apply(EditCommand::AddClip{track, media, range, RationalTime{start, kRate}}));
    }
    ClipId add_generated(TrackId track, models::Generator generator, std::int64_t start, std::int64_t ticks) {
        const models::TimeRange range{RationalTime{start, kRate}, RationalTime{ticks, kRate}};
        return created<EditChange::Created>(apply(EditCommand::AddGenerated{track, std::move(generator), range}));
    }
    void set_transform(ClipId clip, models::Vec2 position, float scale, models::Vec2 anchor = {0.5f, 0.5f}) {
        models::ClipTransform transform;
        transform.position = position;
        transform.scale = scale;
        transform.anchor_point = anchor;
        apply(EditCommand::SetClipTransform{clip, transform, std::nullopt});
    }

    compositor::RgbaFrame frame(std::int64_t tick) {
        auto got = e().get_frame(RationalTime{tick, kRate});
        EXPECT_TRUE(got) << "tick " << tick << ": " << (got ? "" : got.error().message());
        return got ? std::move(*got) : compositor::RgbaFrame{};
    }

    // What the clip's source shows at (x, y) at `tick`, decoded at full size
    // and converted on the CPU, away from the engine's own decoders and cache.
    Rgb source_colour(ClipId clip, std::int64_t tick, std::uint32_t x, std::uint32_t y) {
        const models::Clip* found = e().project().clip(clip);
        EXPECT_NE(found, nullptr);
        if (found == nullptr) return {};
        auto decoded =
            composite::decode_media_frame(e().project(), nullptr, reference_, *found, RationalTime{tick, kRate});
        EXPECT_TRUE(decoded) << (decoded ? "" : decoded.error().message());
        if (!decoded) return {};
        auto rgba = yuv420p_to_rgba(*decoded);
        EXPECT_TRUE(rgba) << (rgba ? "" : rgba.error().message());
        if (!rgba) return {};
        const std::uint8_t* px = &rgba->data[(std::size_t(y) * rgba->width + x) * 4];
        return {px[0], px[1], px[2]};
    }
    // The centre pixel of a still, decoded on the CPU.
    Rgb still_colour(MediaId media) {
        auto still = reference_.still(media, e().project().media(media)->path);
        EXPECT_TRUE(still) << (still ? "" : still.error().message());
        if (!still) return {};
        const std::size_t centre = std::size_t(still->height / 2) * still->width + still->width / 2;
        const std::uint8_t* px = &(*still->rgba)[centre * 4];
        return {px[0], px[1], px[2]};
    }

protected:
    engine_test::TempDir dir_;
    std::optional<Engine> engine_;
    DecoderPool reference_ = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
};

// One composition: `build` makes the timeline through the engine's commands
// and answers the frames to render with their references (made once the
// media's decoded colours are known).
struct Check {
    std::int64_t tick;
    Reference expected;
};
struct Composition {
    std::string name;
    std::function<std::vector<Check>(EngineRenderTest&)> build;
};

// Test names and failures show the composition's name, not its bytes.
void PrintTo(const Composition& composition, std::ostream* out) { *out << composition.name; }

class CompositionTest : public EngineRenderTest, public ::testing::WithParamInterface<Composition> {};

// Canvas 640 x 360 (the largest video on a video track); stills and the
// 320 x 180 video are fitted into it (factor 2) and then scaled. The sound
// on an audio track draws nothing, and tracks stack bottom first.
std::vector<Check> placement(EngineRenderTest& t) {
    const MediaId orange = t.import(composite_media("orange_640x360.mp4"));
    const MediaId lime = t.import(engine_media("lime_av_320x180.mp4"));
    const MediaId violet = t.import(composite_media("violet_320x180.png"));
    const MediaId yellow = t.import(composite_media("yellow_320x180.jpg"));
    const MediaId tone = t.import(engine_media("tone.m4a"));
    const ClipId base = t.add_clip(t.add_track(), orange, 0, 24);
    // Size 320 x 180 centred at (160, 90): the top-left quarter.
    const ClipId video = t.add_clip(t.add_track(), lime, 0, 24);
    t.set_transform(video, {-0.25f, -0.25f}, 0.5f);
    // The bottom-right quarter.
    const ClipId png = t.add_clip(t.add_track(), violet, 0, 24);
    t.set_transform(png, {0.25f, 0.25f}, 0.5f);
    // Size 160 x 90 with its bottom-right corner on the canvas centre.
    const ClipId jpeg = t.add_clip(t.add_track(), yellow, 0, 24);
    t.set_transform(jpeg, {0.0f, 0.0f}, 0.25f, {1.0f, 1.0f});
    t.add_clip(t.add_track(TrackKind::Audio), tone, 0, 24);

    Reference expected(640, 360, kBackground);
    expected.fill(t.source_colour(base, 12, 320, 180))
        .layer(0, 0, 320, 180, t.source_colour(video, 12, 160, 90))
        .layer(320, 180, 640, 360, t.still_colour(violet))
        .layer(160, 90, 320, 180, t.still_colour(yellow));
    return {{12, expected}};
}

// The right half of the split video's middle band (320 x 180) fitted into
// 640 x 360 (factor 2) at scale 0.5: green, 320 x 180 in the middle.
std::vector<Check> crop(EngineRenderTest& t) {
    const MediaId split = t.import(composite_media("split_640x360.mp4"));
    const ClipId clip = t.add_clip(t.add_track(), split, 0, 24);
    t.apply(EditCommand::SetClipCrop{clip, {0.5f, 0.25f, 0.5f, 0.5f}, false, false});
    t.set_transform(clip, {0.0f, 0.0f}, 0.5f);
    Reference expected(640, 360, kBackground);
    expected.layer(160, 90, 480, 270, t.source_colour(clip, 6, 480, 180));
    return {{6, expected}};
}

// A quarter-opaque video over another one.
std::vector<Check> opacity(EngineRenderTest& t) {
    const MediaId teal = t.import(composite_media("teal_640x360.mp4"));
    const MediaId orange = t.import(composite_media("orange_640x360.mp4"));
    const ClipId below = t.add_clip(t.add_track(), teal, 0, 24);
    const ClipId above = t.add_clip(t.add_track(), orange, 0, 24);
    t.apply(EditCommand::SetParamConstant{above, models::ClipParam::Opacity, models::ParamValue::scalar(0.25f)});
    Reference expected(640, 360, kBackground);
    expected.fill(t.source_colour(below, 9, 320, 180)).fill(t.source_colour(above, 9, 320, 180), 0.25f);
    return {{9, expected}};
}

// Mirror in mode 1 copies the right half (green) onto the left (red).
std::vector<Check> effect(EngineRenderTest& t) {
    const MediaId split = t.import(composite_media("split_640x360.mp4"));
    const ClipId clip = t.add_clip(t.add_track(), split, 0, 24);
    t.apply(EditCommand::AddEffect{clip, "mirror"});
    t.apply(EditCommand::SetEffectParam{clip, 0, 0, 1.0f});
    const Rgb green = t.source_colour(clip, 15, 480, 180);
    Reference expected(640, 360, kBackground);
    expected.layer(0, 0, 320, 360, green).layer(320, 0, 640, 360, green);
    return {{15, expected}};
}

// A cross-dissolve of 12 ticks at the cut at tick 24 covers ticks 18 to 29:
// half way at the cut (the outgoing clip holds its last frame), three
// quarters at tick 27, plain clips outside.
std::vector<Check> transition(EngineRenderTest& t) {
    const MediaId orange = t.import(composite_media("orange_640x360.mp4"));
    const MediaId teal = t.import(composite_media("teal_640x360.mp4"));
    const TrackId track = t.add_track();
    const ClipId left = t.add_clip(track, orange, 0, 24);
    const ClipId right = t.add_clip(track, teal, 24, 24);
    t.apply(EditCommand::AddTransition{left, "crossfade"});
    t.apply(EditCommand::SetTransition{left, 12});
    const Rgb from = t.source_colour(left, 23, 320, 180);
    const Rgb to = t.source_colour(right, 24, 320, 180);
    auto picture = [&](Rgb colour) { return Reference(640, 360, kBackground).fill(colour); };
    return {{17, picture(from)},
            {24, picture(mix(from, to, 0.5f))},
            {27, picture(mix(from, to, 0.75f))},
            {30, picture(to)}};
}

// A title over a video: its raster, as large as the canvas, drawn texel for
// texel over the video.
std::vector<Check> text(EngineRenderTest& t) {
    const MediaId orange = t.import(composite_media("orange_640x360.mp4"));
    const ClipId video = t.add_clip(t.add_track(), orange, 0, 24);
    models::Generator title = test::text("Morvane");
    auto& style = std::get<models::Generator::Text>(title.value).style;
    style.fill = {250, 200, 40, 255};
    style.size = 200;
    t.add_generated(t.add_track(TrackKind::Text), title, 0, 24);

    const auto raster = EngineTestAccess::raster(t.e()).entry(title, 640, 360);
    EXPECT_TRUE(raster.has_value());
    if (!raster) return {};
    EXPECT_EQ(raster->width, 640u) << "the title fits the canvas";
    EXPECT_EQ(raster->height, 360u);
    EXPECT_GT(raster->content_width, 0u);
    Reference expected(640, 360, kBackground);
    expected.fill(t.source_colour(video, 3, 320, 180)).raster(*raster->pixels);
    return {{3, expected}};
}

// A 30000/1001 clip at tick 24 of a 24/1 timeline: a gap before it, the red
// first half a quarter second in, the blue second half three quarters in.
std::vector<Check> ntsc(EngineRenderTest& t) {
    const MediaId media = t.import(engine_media("redblue_ntsc_320x180.mp4"));
    EXPECT_EQ(t.e().project().media(media)->frame_rate, (Rational{30000, 1001}));
    const ClipId clip = t.add_clip(t.add_track(), media, 24, 24);
    const Rgb red = t.source_colour(clip, 30, 160, 90);
    const Rgb blue = t.source_colour(clip, 42, 160, 90);
    EXPECT_LE(distance(red, kNtscRed), 8) << red[0] << "," << red[1] << "," << red[2];
    EXPECT_LE(distance(blue, kNtscBlue), 8) << blue[0] << "," << blue[1] << "," << blue[2];
    auto picture = [](Rgb colour) { return Reference(320, 180, kBackground).fill(colour); };
    return {{12, picture(kBackground)}, {30, picture(red)}, {42, picture(blue)}};
}

// A 3840 x 2160 video makes a 3840 x 2160 canvas, previewed at 1280 x 720;
// a still on it is fitted to the preview canvas (factor 4) and scaled by 1/4.
std::vector<Check> preview_cap(EngineRenderTest& t) {
    const MediaId big = t.import(engine_media("size_3840x2160.mkv"));
    const MediaId violet = t.import(composite_media("violet_320x180.png"));
    const ClipId video = t.add_clip(t.add_track(), big, 0, 24);
    const ClipId png = t.add_clip(t.add_track(), violet, 0, 24);
    t.set_transform(png, {0.0f, 0.0f}, 0.25f);
    EXPECT_EQ(composite::composite_canvas_size(t.e().project()), (std::pair<std::uint32_t, std::uint32_t>{3840, 2160}));
    Reference expected(1280, 720, kBackground);
    expected.fill(t.source_colour(video, 5, 1920, 1080)).layer(480, 270, 800, 450, t.still_colour(violet));
    return {{5, expected}};
}

TEST_P(CompositionTest, PreviewMatchesTheCpuReference) {
    std::vector<Check> checks = GetParam().build(*this);
    ASSERT_FALSE(HasFailure()) << "building the timeline failed";
    ASSERT_FALSE(checks.empty());
    for (const Check& check : checks) {
        SCOPED_TRACE(::testing::Message() << "tick " << check.tick);
        expect_matches(frame(check.tick), check.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Compositions, CompositionTest,
                         ::testing::Values(Composition{"placement", placement}, Composition{"crop", crop},
                                           Composition{"opacity", opacity}, Composition{"effect", effect},
                                           Composition{"transition", transition}, Composition{"text", text},
                                           Composition{"ntsc", ntsc}, Composition{"preview_cap", preview_cap}),
                         [](const ::testing::TestParamInfo<Composition>& info) { return info.param.name; });

// Each edit changes the picture; undoing the edits one by one shows each
// earlier picture again, byte for byte, and redoing them shows the later ones.
TEST_F(EngineRenderTest, UndoAndRedoMoveThePictureBackAndForth) {
    const MediaId orange = import(composite_media("orange_640x360.mp4"));
    const MediaId split = import(composite_media("split_640x360.mp4"));
    const TrackId bottom = add_track();
    const TrackId top = add_track();
    const ClipId base = add_clip(bottom, orange, 0, 24);
    ASSERT_FALSE(HasFailure());
    constexpr std::int64_t kTick = 12;
    const Rgb orange_px = source_colour(base, kTick, 320, 180);

    ClipId halves;
    Rgb red{}, green{};
    struct Step {
        std::string name;
        std::function<void()> edit;
        std::function<Reference()> expected;
    };
    auto canvas = [] { return Reference(640, 360, kBackground); };
    const std::vector<Step> steps = {
        {"add the split clip above",
         [&] {
             halves = add_clip(top, split, 0, 24);
             red = source_colour(halves, kTick, 160, 180);
             green = source_colour(halves, kTick, 480, 180);
         },
         [&] { return canvas().layer(0, 0, 320, 360, red).layer(320, 0, 640, 360, green); }},
        {"crop it to its right half",
         [&] {
             apply(EditCommand::SetClipCrop{halves, {0.5f, 0.0f, 0.5f, 1.0f}, false, false});
         },
         [&] { return canvas().fill(orange_px).layer(160, 0, 480, 360, green); }},
        {"make it half opaque",
         [&] {
             apply(EditCommand::SetParamConstant{halves, models::ClipParam::Opacity, models::ParamValue::scalar(0.5f)});
         },
         [&] { return canvas().fill(orange_px).layer(160, 0, 480, 360, green, 0.5f); }},
        {"disable the bottom track",
         [&] {
             apply(EditCommand::SetTrackEnabled{bottom, false});
         },
         [&] { return canvas().layer(160, 0, 480, 360, green, 0.5f); }},
    };

    std::vector<compositor::RgbaFrame> frames{frame(kTick)};
    expect_matches(frames.back(), canvas().fill(orange_px));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.edit();
        ASSERT_FALSE(HasFailure());
        frames.push_back(frame(kTick));
        expect_matches(frames.back(), step.expected());
        EXPECT_NE(frames.back().data, frames[frames.size() - 2].data);
    }
    for (std::size_t i = steps.size(); i > 0; --i) {
        SCOPED_TRACE("undo " + steps[i - 1].name);
        ASSERT_TRUE(e().undo());
        EXPECT_EQ(frame(kTick).data, frames[i - 1].data);
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("redo " + steps[i].name);
        ASSERT_TRUE(e().redo());
        EXPECT_EQ(frame(kTick).data, frames[i + 1].data);
    }
    EXPECT_FALSE(e().redo());
}

}  // namespace
}  // namespace morvane::engine

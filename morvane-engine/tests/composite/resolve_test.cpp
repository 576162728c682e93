// Layer resolution without a GPU: which clips make which layers at an
// instant, transition windows and sides, crops, flips, opacity, effects,
// generated content and the errors of a media frame.

#include "composite_test_support.hpp"
#include "morvane/compositor/registry.hpp"
#include "morvane/engine/composite.hpp"
#include "morvane/engine/frame.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace morvane::engine::test {
namespace {

using compositor::CompositeLayer;
using compositor::Transition;
using compositor::Yuv;

// Builds a small project in memory, resolves it into compositor layers at one instant and checks
// each layer's content, placement, texture rectangle, opacity and effects. A test edits the
// project first and then calls layers_at, which turns a tick into a time and goes through
// resolve_at to composite::resolve_layers; ok unwraps the result. The decoder pool and text raster
// live as long as the test's project, so a test can ask them for the buffer a layer should be
// sharing. gtest makes a new fixture for each test, so no edit reaches the next one.
// TransitionWindow starts from the same helpers with two abutting clips already placed.
class Resolve : public ::testing::Test {
protected:
    std::expected<std::vector<CompositeLayer>, EngineError> layers_at(
        std::int64_t t, const composite::TransformOverride& transform_override = std::nullopt,
        const composite::GeneratorOverride& generator_override = std::nullopt, PixelPath pixel_path = PixelPath::Gpu) {
        return resolve_at(tick(t), transform_override, generator_override, pixel_path);
    }
    // Takes a full time rather than a tick, so that a test can pass a time whose rate differs from
    // the project's. The error stays in the result, which the failure tests inspect directly and
    // the others pass through ok.
    std::expected<std::vector<CompositeLayer>, EngineError> resolve_at(
        models::RationalTime time, const composite::TransformOverride& transform_override = std::nullopt,
        const composite::GeneratorOverride& generator_override = std::nullopt, PixelPath pixel_path = PixelPath::Gpu) {
        // The canvas is worked out again on each call, so it follows the project's current media:
        // with a 640x360 video the tests expect sizes fitted to 640x360, and with generated clips
        // alone they expect 1920x1080.
        const auto [w, h] = composite::composite_canvas_size(project);
        const compositor::CompositeCanvas canvas{w, h, {0, 0, 0}};
        // The last argument is the part of a tick past `time`. Zero samples exactly on the tick;
        // AnimatedTransformIsSampledAtTheClipTick calls resolve_layers itself to pass 0.5.
        return composite::resolve_layers(sources(pixel_path, transform_override, generator_override), time, canvas,
                                         0.0f);
    }
    composite::LayerSources sources(PixelPath pixel_path = PixelPath::Gpu,
                                    const composite::TransformOverride& transform_override = std::nullopt,
                                    const composite::GeneratorOverride& generator_override = std::nullopt) {
        // With no frame cache the frames come from the decoder pool. The project, pool and raster
        // are the fixture's own, so what one call decodes or rasterises there can be looked up by
        // the test afterwards.
        return composite::LayerSources{
            .project = project,
            .frame_cache = nullptr,
            .decoders = pool,
            .raster = raster,
            .pixel_path = pixel_path,
            .transform_override = transform_override,
            .generator_override = generator_override,
        };
    }
    // The frame the clip shows at `t`, decoded at full size.
    decoder::DecodedFrame frame_of(models::ClipId clip, std::int64_t t) {
        // Calls the media decoding function directly, without going through layer resolution,
        // which gives the tests a picture to compare a layer with. The clip id has to exist in the
        // project, because the lookup is dereferenced here.
        auto frame = composite::decode_media_frame(project, nullptr, pool, *project.clip(clip), tick(t));
        EXPECT_TRUE(frame.has_value()) << (frame ? "" : frame.error().message());
        return frame ? std::move(*frame) : decoder::DecodedFrame{};
    }
    // Uses EXPECT because gtest's ASSERT macros can only be used in functions returning void. On
    // an error the test is marked failed and gets an empty list, so callers check the size with
    // ASSERT before they index into it.
    std::vector<CompositeLayer> ok(std::expected<std::vector<CompositeLayer>, EngineError> layers) {
        EXPECT_TRUE(layers.has_value()) << (layers ? "" : layers.error().message());
        return layers ? std::move(*layers) : std::vector<CompositeLayer>{};
    }

    models::Project project = new_project();
    // Hardware decoding is off, so the expected pictures do not depend on the decoder of the
    // machine that runs the tests.
    DecoderPool pool = DecoderPool::with_hw_accel(decoder::HwAccelMode::Off);
    GeneratorRaster raster;
};

// Two clips of a video whose frames all differ, abutting at tick 100, with a
// crossfade between them.
class TransitionWindow : public Resolve {
protected:
    // The left clip covers ticks 80 to 99 and the right one 100 to 119. The transition belongs to
    // the left clip, which is why set_duration names `left`. A failed ASSERT in SetUp makes gtest
    // skip the test body.
    void SetUp() override {
        track = add_track(project, models::TrackKind::Video);
        const auto media = add_video(project, fixture("frames_640x360.mp4"), 640, 360);
        left = place(project, track, media, 80, 20, 0);
        right = place(project, track, media, 100, 20, 10);
        ASSERT_TRUE(models::add_transition(project, left, "crossfade").has_value());
    }
    void set_duration(std::int64_t d) { ASSERT_TRUE(models::set_transition_duration(project, left, d).has_value()); }

    models::TrackId track;
    models::ClipId left;
    models::ClipId right;
};

// The window opens duration / 2 ticks, rounded down, before the cut and is half-open, so progress
// is (tick - opening) / duration and stays below 1.
TEST_F(TransitionWindow, OpensHalfTheDurationBeforeTheCut) {
    struct Case {
        std::int64_t duration;
        std::int64_t tick;
        std::optional<float> progress;  // none: the plain clip under the tick
    };
    // Duration 10 opens at 100 - 5 = 95, so tick 104 gives 9 / 10 and tick 105 is outside.
    // Duration 9 opens at 100 - 4 = 96, so the cut itself gives 4 / 9 rather than one half.
    // Duration 1 opens at the cut and lasts for that tick alone, with progress 0.
    const std::vector<Case> cases = {
        {10, 94, std::nullopt}, {10, 95, 0.0f}, {10, 100, 0.5f},        {10, 104, 0.9f},       {10, 105, std::nullopt},
        {9, 95, std::nullopt},  {9, 96, 0.0f},  {9, 100, 4.0f / 9.0f},  {9, 104, 8.0f / 9.0f}, {9, 105, std::nullopt},
        {1, 99, std::nullopt},  {1, 100, 0.0f}, {1, 101, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "duration " << c.duration << " tick " << c.tick);
        set_duration(c.duration);
        auto layers = ok(layers_at(c.tick));
        // Inside the window both clips are folded into a single Transition layer, and outside it
        // only the clip under the tick is drawn, so the count is one in every case.
        ASSERT_EQ(layers.size(), 1u);
        const auto* transition = std::get_if<Transition>(&layers[0].content);
        if (!c.progress) {
            EXPECT_EQ(transition, nullptr);
            EXPECT_TRUE(std::holds_alternative<Yuv>(layers[0].content));
            continue;
        }
        ASSERT_NE(transition, nullptr);
        EXPECT_EQ(transition->kind, "crossfade");
        EXPECT_FLOAT_EQ(transition->progress, *c.progress);
    }
}

// During the window one of the two clips is always outside its own range. Its side then shows the
// nearest frame it has: the first frame of the right clip before the cut, the last frame of the
// left clip from the cut on.
TEST_F(TransitionWindow, SidesHoldTheirEdgeFramesOutsideTheirClips) {
    set_duration(10);
    struct Case {
        std::int64_t tick;
        std::int64_t left_tick;
        std::int64_t right_tick;
    };
    // At tick 95 the right clip has not begun and holds its frame of tick 100. At tick 100 the
    // left clip, whose end is exclusive, holds tick 99. At tick 104 the left clip still holds 99
    // while the right one has moved on to 104.
    for (const Case& c : {Case{95, 95, 100}, Case{100, 99, 100}, Case{104, 99, 104}}) {
        SCOPED_TRACE(::testing::Message() << "tick " << c.tick);
        auto layers = ok(layers_at(c.tick));
        ASSERT_EQ(layers.size(), 1u);
        const auto& transition = std::get<Transition>(layers[0].content);
        const auto& from = std::get<Yuv>(transition.from->content);
        const auto& to = std::get<Yuv>(transition.to->content);
        EXPECT_EQ(from.y, frame_of(left, c.left_tick).planes[0].data);
        EXPECT_EQ(to.y, frame_of(right, c.right_tick).planes[0].data);
        // The two sides must differ, otherwise the comparisons above would also pass with the
        // sides swapped.
        EXPECT_NE(from.y, to.y);
    }
}

TEST_F(TransitionWindow, ClipsThatNoLongerAbutGetNoTransition) {
    set_duration(10);
    // Moves the right clip by writing to the model directly, which leaves the transition in place.
    // Resolution therefore has to check for itself that the clips still meet.
    clip_mut(project, right).timeline.start = tick(101);
    // Tick 99 would lie inside the window of 95 to 104 if the clips still abutted, so a plain left
    // clip here shows that the transition was ignored.
    auto layers = ok(layers_at(99));
    ASSERT_EQ(layers.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<Yuv>(layers[0].content));
    EXPECT_EQ(std::get<Yuv>(layers[0].content).y, frame_of(left, 99).planes[0].data);
    EXPECT_TRUE(ok(layers_at(100)).empty());  // the gap
}

TEST_F(Resolve, ASideWithoutALayerFallsBackToThePlainClip) {
    const auto stickers = add_track(project, models::TrackKind::Sticker);
    // This Sticker generator gives no layer, so the transition has nothing to use for its outgoing
    // side.
    const auto sticker = place_generated(project, stickers, models::Generator(models::Generator::Sticker{}), 80, 20);
    place_generated(project, stickers, solid(10, 20, 30), 100, 20);
    ASSERT_TRUE(models::add_transition(project, sticker, "crossfade").has_value());
    ASSERT_TRUE(models::set_transition_duration(project, sticker, 10).has_value());

    // The cut is at tick 100 and the window covers 95 to 104. Resolution falls back to the clip
    // under the tick, which here is the solid colour at full opacity.
    auto layers = ok(layers_at(100));
    ASSERT_EQ(layers.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<compositor::Solid>(layers[0].content));
    EXPECT_EQ(std::get<compositor::Solid>(layers[0].content).rgba, (std::array<std::uint8_t, 4>{10, 20, 30, 255}));
    // Tick 98 is also inside the window, but the clip under it is the sticker. The fallback does
    // not borrow the incoming colour early, so the result is empty.
    EXPECT_TRUE(ok(layers_at(98)).empty());  // the sticker itself draws nothing
}

TEST_F(Resolve, TracksStackInOrderSkippingDisabledAndAudioTracks) {
    const auto media = add_video(project, fixture("orange_640x360.mp4"), 640, 360);
    const auto audio = add_track(project, models::TrackKind::Audio);
    place(project, audio, media, 0, 10);
    const auto hidden = add_track(project, models::TrackKind::Video);
    place(project, hidden, media, 0, 10);
    project.timeline.track_mut(hidden)->enabled = false;
    // Checked before the visible tracks exist: both clips cover tick 5, so an empty result can
    // only come from skipping the audio track and the disabled one.
    EXPECT_TRUE(ok(layers_at(5)).empty());

    const auto bottom = add_track(project, models::TrackKind::Sticker);
    place_generated(project, bottom, solid(1, 1, 1), 0, 10);
    const auto top = add_track(project, models::TrackKind::Sticker);
    place_generated(project, top, solid(2, 2, 2), 0, 10);
    auto layers = ok(layers_at(5));
    ASSERT_EQ(layers.size(), 2u);
    // The red value serves as a tag for the track. The track added first comes first in the list,
    // which is the bottom of the stack.
    EXPECT_EQ(std::get<compositor::Solid>(layers[0].content).rgba[0], 1);
    EXPECT_EQ(std::get<compositor::Solid>(layers[1].content).rgba[0], 2);
    EXPECT_TRUE(ok(layers_at(10)).empty());  // clips are half-open
}

TEST_F(Resolve, CropAndFlipsBecomeTheTextureRectangle) {
    const auto track = add_track(project, models::TrackKind::Video);
    const auto media = add_video(project, fixture("split_640x360.mp4"), 640, 360);
    const auto clip = place(project, track, media, 0, 10);
    struct Case {
        models::CropRect crop;
        bool flip_h;
        bool flip_v;
        std::array<float, 4> uv;
        std::array<float, 2> size;
    };
    // uv is {left, top, right, bottom}, and a flip swaps the two ends of its axis: a crop from x
    // 0.25 with width 0.5 spans 0.25 to 0.75 and flips to 0.75, 0.25. The size is the cropped
    // picture fitted to the 640x360 canvas. A 320x360 crop is already as tall as the canvas and
    // keeps its size, while a 320x180 crop is enlarged by 2 to 640x360.
    const std::vector<Case> cases = {
        {{}, false, false, {0, 0, 1, 1}, {640, 360}},
        {{0.25f, 0, 0.5f, 1}, true, false, {0.75f, 0, 0.25f, 1}, {320, 360}},
        {{0, 0.5f, 1, 0.5f}, false, true, {0, 1, 1, 0.5f}, {640, 180}},
        {{0.5f, 0.5f, 0.5f, 0.5f}, true, true, {1, 1, 0.5f, 0.5f}, {640, 360}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(models::set_clip_crop(project, clip, c.crop, c.flip_h, c.flip_v).has_value());
        auto layers = ok(layers_at(3));
        ASSERT_EQ(layers.size(), 1u);
        // Exact comparison works because all the fractions used are sums of powers of two, which
        // floats hold without rounding.
        EXPECT_EQ(layers[0].uv_rect, c.uv);
        EXPECT_EQ(layers[0].placement.size, c.size);
    }

    // A solid colour ignores crop and flips for its texture but is placed by
    // the crop, as if it were a canvas-sized picture.
    const auto stickers = add_track(project, models::TrackKind::Sticker);
    const auto colour = place_generated(project, stickers, solid(9, 9, 9), 0, 10);
    ASSERT_TRUE(models::set_clip_crop(project, colour, {0, 0, 0.5f, 1}, true, true).has_value());
    auto layers = ok(layers_at(3));
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[1].uv_rect, (std::array<float, 4>{0, 0, 1, 1}));
    EXPECT_EQ(layers[1].placement.size, (std::array<float, 2>{320, 360}));
}

TEST_F(Resolve, TransformOverrideReplacesTheNamedClipsTransformOnly) {
    const auto track = add_track(project, models::TrackKind::Sticker);
    const auto a = place_generated(project, track, solid(1, 1, 1), 0, 10);
    const auto other = add_track(project, models::TrackKind::Sticker);
    place_generated(project, other, solid(2, 2, 2), 0, 10);
    clip_mut(project, a).transform.opacity = models::ScalarParam(0.75f);

    // Opacity is clamped to the range 0 to 1, so 1.4 draws as 1 and -0.2 as 0. A layer with
    // opacity 0 stays in the list, which keeps the count at two.
    for (const auto& [opacity, drawn] : std::vector<std::pair<float, float>>{{1.4f, 1.0f}, {-0.2f, 0.0f}}) {
        models::ClipTransform t;
        t.opacity = opacity;
        t.scale = 0.5f;
        auto layers = ok(layers_at(0, std::pair{a, t}));
        ASSERT_EQ(layers.size(), 2u);
        EXPECT_EQ(layers[0].placement.opacity, drawn);
        EXPECT_EQ(layers[0].placement.size, (std::array<float, 2>{960, 540}));
        EXPECT_EQ(layers[1].placement.opacity, 1.0f);
        EXPECT_EQ(layers[1].placement.size, (std::array<float, 2>{1920, 1080}));
    }
    // Without the override the stored 0.75 is back, so the override applied to those calls only
    // and did not write to the project.
    auto layers = ok(layers_at(0));
    EXPECT_EQ(layers[0].placement.opacity, 0.75f);
}

TEST_F(Resolve, AnimatedTransformIsSampledAtTheClipTick) {
    const auto track = add_track(project, models::TrackKind::Sticker);
    const auto clip = place_generated(project, track, solid(1, 1, 1), 10, 20);
    // Keyframe times are timeline ticks, not offsets from the clip's start. The clip starts at
    // tick 10, and tick 15 lies half way between the keys at 10 and 20, which gives 0.5.
    ASSERT_TRUE(models::set_param_keyframe(project, clip, models::ClipParam::Opacity, tick(10),
                                           models::ParamValue::scalar(0.0f), models::Easing{})
                    .has_value());
    ASSERT_TRUE(models::set_param_keyframe(project, clip, models::ClipParam::Opacity, tick(20),
                                           models::ParamValue::scalar(1.0f), models::Easing{})
                    .has_value());
    EXPECT_FLOAT_EQ(ok(layers_at(15))[0].placement.opacity, 0.5f);
    const auto [w, h] = composite::composite_canvas_size(project);
    // Half a tick past tick 15 is 5.5 of the 10 ticks between the keys, so opacity becomes 0.55.
    // Animation is sampled between ticks, not rounded to the nearest one.
    auto layers = composite::resolve_layers(sources(), tick(15), {w, h, {}}, 0.5f);
    ASSERT_TRUE(layers.has_value());
    EXPECT_FLOAT_EQ((*layers)[0].placement.opacity, 0.55f);
}

TEST_F(Resolve, EffectsFillTheirCompositorSlots) {
    const auto track = add_track(project, models::TrackKind::Sticker);
    const auto clip = place_generated(project, track, solid(1, 1, 1), 0, 10);
    ASSERT_TRUE(models::add_effect(project, clip, "mirror").has_value());
    ASSERT_TRUE(models::add_effect(project, clip, "glow").has_value());
    // Sets parameter 0 of effect 0, which is the mirror at this point. It has to come before the
    // insertion below, which moves the mirror to index 1.
    ASSERT_TRUE(models::set_effect_param(project, clip, 0, 0, 1.0f).has_value());
    // An effect name the registry does not know is put in front of the others. It has to be left
    // out without an error and without disturbing the order or parameters of the effects after it.
    clip_mut(project, clip)
        .effects.insert(clip_mut(project, clip).effects.begin(), models::EffectInstance("no_such_effect"));

    auto layers = ok(layers_at(0));
    ASSERT_EQ(layers.size(), 1u);
    const auto& effects = layers[0].effects;
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].name, "mirror");
    std::array<float, 8> mirror{};
    // The slot is looked up by parameter name, and the slots that the effect does not name stay 0
    // in the expected array.
    mirror[*compositor::effect_param_index("mirror", "mode")] = 1.0f;
    EXPECT_EQ(effects[0].params, mirror);

    EXPECT_EQ(effects[1].name, "glow");
    const models::EffectSpec* glow = models::effect_spec("glow");
    ASSERT_NE(glow, nullptr);
    std::array<float, 8> glow_params{};
    // Glow was added without setting anything, so each of its parameters must arrive with the
    // default of its spec, in the slot the compositor assigns to that id.
    for (const auto& param : glow->params) {
        glow_params[*compositor::effect_param_index("glow", param.id)] = param.default_value;
    }
    EXPECT_EQ(effects[1].params, glow_params);
}

TEST_F(Resolve, AdjustmentClipsCarryOpacityAndEffectsOnly) {
    const auto track = add_track(project, models::TrackKind::Adjustment);
    const auto clip = place_generated(project, track, models::Generator(models::Generator::Adjustment{}), 0, 10);
    ASSERT_TRUE(models::add_effect(project, clip, "vignette").has_value());
    clip_mut(project, clip).transform.opacity = models::ScalarParam(0.4f);
    // A scale that would enlarge a drawn layer is set on purpose: the zero centre and size below
    // show that an adjustment ignores placement, while its opacity still comes through.
    clip_mut(project, clip).transform.scale = models::ScalarParam(3.0f);
    auto layers = ok(layers_at(0));
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<compositor::Adjustment>(layers[0].content));
    EXPECT_EQ(layers[0].placement.center, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(layers[0].placement.size, (std::array<float, 2>{0, 0}));
    EXPECT_EQ(layers[0].placement.rotation, 0.0f);
    EXPECT_FLOAT_EQ(layers[0].placement.opacity, 0.4f);
    ASSERT_EQ(layers[0].effects.size(), 1u);
    EXPECT_EQ(layers[0].effects[0].name, "vignette");
}

TEST_F(Resolve, TextUsesTheSharedRasterAndTheOverride) {
    const auto track = add_track(project, models::TrackKind::Text);
    const auto title = place_generated(project, track, text("Title"), 0, 10);
    const auto blank_track = add_track(project, models::TrackKind::Text);
    place_generated(project, blank_track, text("   "), 0, 10);

    auto layers = ok(layers_at(0));
    ASSERT_EQ(layers.size(), 1u) << "a text without ink draws nothing";
    const auto& rgba = std::get<compositor::Rgba>(layers[0].content);
    // Asks for the same text at the same canvas size as the layer used, so the raster answers with
    // the entry it already holds. The comparison below is between pointers, not pixels, and fails
    // if the layer made a copy.
    const auto stored = raster.entry(text("Title"), 1920, 1080);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(rgba.data, stored->pixels) << "the layer shares the cached raster's bytes";
    EXPECT_EQ(rgba.width, stored->width);
    EXPECT_EQ(layers[0].placement.size, (std::array<float, 2>{float(stored->width), float(stored->height)}));

    const models::Generator edited = text("Edited");
    // The override names the clip and points to a generator owned by the test, so `edited` has to
    // outlive the call. The blank text on the other track is unaffected and still gives no layer.
    auto overridden = ok(layers_at(0, std::nullopt, composite::GeneratorOverrideRef{title, &edited}));
    ASSERT_EQ(overridden.size(), 1u);
    EXPECT_EQ(std::get<compositor::Rgba>(overridden[0].content).data, raster.entry(edited, 1920, 1080)->pixels);
    EXPECT_NE(std::get<compositor::Rgba>(overridden[0].content).data, stored->pixels);
}

TEST_F(Resolve, StillsAndLegacyVideoBecomeRgbaLayers) {
    const auto track = add_track(project, models::TrackKind::Video);
    const auto png = add_still(project, fixture("violet_320x180.png"), 320, 180);
    place(project, track, png, 0, 10);
    const auto top = add_track(project, models::TrackKind::Video);
    const auto media = add_video(project, fixture("frames_640x360.mp4"), 640, 360);
    const auto clip = place(project, top, media, 0, 10);

    auto layers = ok(layers_at(4, std::nullopt, std::nullopt, PixelPath::LegacyCpu));
    ASSERT_EQ(layers.size(), 2u);
    const auto& still = std::get<compositor::Rgba>(layers[0].content);
    // Compares pointers: the layer shares the still's buffer held by the pool. The video below is
    // compared byte by byte, because the expected picture is converted separately into its own
    // buffer.
    EXPECT_EQ(still.data, pool.still(png, fixture("violet_320x180.png"))->rgba);
    EXPECT_EQ(layers[0].placement.size, (std::array<float, 2>{640, 360}));  // fitted to the canvas

    const auto& video = std::get<compositor::Rgba>(layers[1].content);
    auto expected = legacy_decoded_to_rgba(frame_of(clip, 4));
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(*video.data, expected->data);
    EXPECT_EQ(video.width, 640u);
}

TEST_F(Resolve, MediaFrameErrors) {
    const auto track = add_track(project, models::TrackKind::Video);
    const auto media = add_video(project, fixture("orange_640x360.mp4"), 640, 360);
    const auto clip = place(project, track, media, 10, 10);
    const auto stickers = add_track(project, models::TrackKind::Sticker);
    const auto colour = place_generated(project, stickers, solid(1, 1, 1), 0, 10);

    // The clip covers ticks 10 to 19. Unlike the sides of a transition, a direct request outside
    // that range is an error and is not held at the last frame.
    auto outside = composite::decode_media_frame(project, nullptr, pool, *project.clip(clip), tick(25));
    ASSERT_FALSE(outside.has_value());
    EXPECT_EQ(text_of(outside.error()), "preview: timeline position outside clip");

    auto generated = composite::decode_media_frame(project, nullptr, pool, *project.clip(colour), tick(5));
    ASSERT_FALSE(generated.has_value());
    EXPECT_EQ(text_of(generated.error()), "preview: clip has no backing media");

    // Tick 12 would be inside the clip, but its rate of 25 is not the project's, and times are not
    // converted silently. Only the start of the message is compared.
    auto other_rate = resolve_at(models::RationalTime{12, {25, 1}});
    ASSERT_FALSE(other_rate.has_value());
    EXPECT_EQ(other_rate.error().kind(), EngineError::Kind::Model);
    EXPECT_TRUE(text_of(other_rate.error()).starts_with("rate mismatch: expected ")) << text_of(other_rate.error());

    project.media_mut(media)->path = fixture("missing.mp4");
    // At tick 12 the colour clip has ended, so the video is the only clip to draw. Its failure
    // becomes the error of the whole call instead of a missing layer.
    auto missing = layers_at(12);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind(), EngineError::Kind::Io);

    // Has to be a copy, because erasing the entry destroys the original. It was taken after the
    // path was changed, so the path must be set again once the media is back.
    const models::MediaSource source = *project.media(media);
    project.media_pool.erase(media);
    auto unknown = layers_at(12);
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().kind(), EngineError::Kind::Model);
    EXPECT_EQ(text_of(unknown.error()), models::ModelError::unknown_media(media).message());

    // Fixing the media makes the next frame work again.
    project.add_media(source);
    project.media_mut(media)->path = fixture("orange_640x360.mp4");
    // Uses the same decoder pool as the failed calls, so this also shows that an earlier failure
    // to open the media is not remembered.
    auto fixed = ok(layers_at(12));
    ASSERT_EQ(fixed.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Yuv>(fixed[0].content));
}

}  // namespace
}  // namespace morvane::engine::test

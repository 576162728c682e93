// The inspector's queries: selection, keyframe state, samples, anchor
// compensation, ducking and the font filter.

#include "morvane/interface/geometry/inspector.hpp"
#include "geometry_rows.hpp"
#include "morvane/interface/rows/projection.hpp"
#include "morvane/interface/widgets/speed.hpp"
#include "morvane/models/edit.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace morvane::ui::geometry {
namespace {

using test::generated_clip;
using test::keyframe;
using test::media_clip;
using test::sequence_of;
using test::track_of;

TEST(InspectorKeyframeState, NeighboursOfThePlayhead) {
    // The easings 1, 3 and 2 all differ, so a state that took its easing from the wrong keyframe
    // would show.
    const std::vector<ParamKeyframe> keys = {keyframe(10, 0, 0, 1), keyframe(20, 0, 0, 3), keyframe(30, 0, 0, 2)};
    struct Case {
        std::vector<ParamKeyframe> keys;
        std::int32_t playhead;
        ParamRowState state;
    };
    // Easing is that of the keyframe exactly under the playhead and 0 between keyframes. A tick of
    // -1 means no neighbour on that side, and a keyframe under the playhead is not its own
    // neighbour: at 20 the neighbours are 10 and 30.
    const Case cases[] = {
        {keys, 20, {.easing = 3, .next_tick = 30, .prev_tick = 10, .animated = true, .on_keyframe = true}},
        {keys, 5, {.easing = 0, .next_tick = 10, .prev_tick = -1, .animated = true, .on_keyframe = false}},
        {keys, 40, {.easing = 0, .next_tick = -1, .prev_tick = 30, .animated = true, .on_keyframe = false}},
        {keys, 15, {.easing = 0, .next_tick = 20, .prev_tick = 10, .animated = true, .on_keyframe = false}},
        {{}, 20, {.easing = 0, .next_tick = -1, .prev_tick = -1, .animated = false, .on_keyframe = false}},
    };
    // The clip covers [0, 100), so none of the keyframes is hidden and only the playhead decides
    // the state.
    const Clip clip = media_clip("c", 0, 100);
    for (const Case& c : cases) EXPECT_EQ(keyframe_row_state(clip, c.keys, c.playhead), c.state) << c.playhead;
}

TEST(InspectorKeyframeState, KeyframesATrimHidAreNoNeighbours) {
    // The clip covers [100, 150): the keyframes at 90 and 150 lie before
    // its start and at its end, where trims left them.
    const Clip clip = media_clip("c", 100, 50);
    const std::vector<ParamKeyframe> keys = {keyframe(90, 0, 0, 1), keyframe(120, 0, 0, 3), keyframe(150, 0, 0, 2)};
    // The keyframe at 90 is nearer the playhead than none at all, yet prev_tick is -1 because 90
    // lies before the clip's start at 100.
    EXPECT_EQ(keyframe_row_state(clip, keys, 110),
              (ParamRowState{.easing = 0, .next_tick = 120, .prev_tick = -1, .animated = true, .on_keyframe = false}));
    // The end is exclusive, so the keyframe at 150 does not count as the next one.
    EXPECT_EQ(keyframe_row_state(clip, keys, 130),
              (ParamRowState{.easing = 0, .next_tick = -1, .prev_tick = 120, .animated = true, .on_keyframe = false}));
    // Only hidden keyframes: the value is still animated.
    EXPECT_EQ(keyframe_row_state(clip, {keyframe(90, 0)}, 110),
              (ParamRowState{.easing = 0, .next_tick = -1, .prev_tick = -1, .animated = true, .on_keyframe = false}));
}

TEST(InspectorSamples, ValuesAndRowsAtThePlayhead) {
    Clip clip = media_clip("c", 0, 100);
    // Tick 25 is halfway from 0 to 50, and with easing 0 the rotation there is half of 90 degrees.
    clip.kf_rotation = {keyframe(0, 0), keyframe(50, 90)};
    clip.kf_volume = {keyframe(20, 1), keyframe(60, 0, 0, 4)};
    // Without keyframes the static value is the sample, and the row reports that it is not
    // animated.
    clip.transform_opacity = 0.4f;
    const TransformSample t = sample_transform(clip, 25);
    EXPECT_FLOAT_EQ(t.rotation, 45.0f);
    EXPECT_EQ(t.opacity, 0.4f);
    EXPECT_EQ(t.rotation_row.prev_tick, 0);
    EXPECT_EQ(t.rotation_row.next_tick, 50);
    EXPECT_FALSE(t.opacity_row.animated);
    EXPECT_FALSE(t.position_row.animated);
    // Tick 60 is on the last volume keyframe, so the value is exactly 0 and the row carries that
    // keyframe's easing 4, with 20 as its previous neighbour.
    const AudioSample a = sample_audio(clip, 60);
    EXPECT_EQ(a.volume, 0.0f);
    EXPECT_TRUE(a.volume_row.on_keyframe);
    EXPECT_EQ(a.volume_row.easing, 4);
    EXPECT_EQ(a.volume_row.prev_tick, 20);
}

// A value typed into one box goes out with the sampled values of the other
// properties, which the model must find equal to its own curves there: then
// the keyframes they get at the playhead leave their curves as they were.
TEST(InspectorSamples, TheValuesSentBesideATypedOneKeepTheirCurves) {
    const models::Rational rate{30, 1};
    models::Project project("typed", rate);
    const auto track =
        project.timeline.add_track(models::Track(models::TrackId::next(), models::TrackKind::Sticker, "S1"));
    // These checks must stop the test, because the optional-like results are dereferenced right
    // after them.
    ASSERT_TRUE(track);
    const auto id = project.timeline.add_clip(
        *track, models::Clip(models::ClipId::next(),
                             models::ClipSource::generated(models::Generator::SolidColor{{1, 2, 3, 255}}),
                             {{40, rate}, {120, rate}}));
    ASSERT_TRUE(id);
    models::AnimatedTransform& t = project.timeline.clip_mut(*id)->transform;
    // Both curves are eased and have no keyframe at the playhead, so a new keyframe there has to
    // split a curved segment. Sampling a wrong value, or easing the two halves wrongly, would bend
    // the curve and fail the comparison below.
    t.rotation = models::ScalarParam::keyframed(
        {{32, 15.0f, models::Easing::ease_out()}, {68, 250.0f, models::Easing::linear()}});
    t.opacity = models::ScalarParam::keyframed(
        {{10, 0.9f, models::Easing::bezier(0.42f, 0.0f, 0.58f, 1.0f)}, {90, 0.15f, models::Easing::linear()}});
    // A copy, not a reference: t refers to the live clip, which set_transform changes.
    const models::AnimatedTransform before = t;

    // The clip starts at 40, so this is 56 ticks into it, between the rotation keyframes 32 and 68
    // and the opacity keyframes 10 and 90.
    constexpr std::int32_t kPlayhead = 40 + 56;
    // Goes through the same projection that fills the interface's rows, so the sampled values pass
    // from model to row and back to the model.
    const Track rows = projection::track_to_ui(project, *project.timeline.track(*track), {});
    ASSERT_EQ(rows.clips.size(), 1u);
    const TransformSample s = sample_transform(rows.clips.front(), kPlayhead);
    // Only the x position is typed. The other values come from the sample, since set_transform
    // takes the whole transform at once.
    const models::ClipTransform typed{.position = {0.7f, s.position_y},
                                      .anchor_point = {s.anchor_x, s.anchor_y},
                                      .scale = s.scale,
                                      .rotation = s.rotation,
                                      .opacity = s.opacity};
    ASSERT_TRUE(models::set_transform(project, *id, typed, models::RationalTime{kPlayhead, rate}));

    const models::AnimatedTransform& after = project.clip(*id)->transform;
    // Position had no keyframes, so the typed value replaces it as a constant instead of starting
    // an animation.
    EXPECT_EQ(after.position, models::PointParam(typed.position));
    for (double tick = 0.0; tick < 120.0; tick += 1.0) {
        // 235 is the rotation's span, 250 - 15, so the tolerance is one ten-thousandth of the
        // range. Opacity spans less than 1 and uses 1e-4 directly.
        EXPECT_NEAR(after.rotation.sample_at(tick), before.rotation.sample_at(tick), 235.0f * 1e-4f) << tick;
        EXPECT_NEAR(after.opacity.sample_at(tick), before.opacity.sample_at(tick), 1e-4f) << tick;
    }
}

TEST(InspectorSelection, FindsClipsOnAnyTrack) {
    // The disabled and the locked track are included because selection must still find their
    // clips, unlike the preview gestures, which refuse them.
    const Sequence s = sequence_of({
        track_of("v", TrackKind::Video, {media_clip("1", 0, 10)}),
        track_of("a", TrackKind::Audio, {media_clip("2", 0, 10)}),
        track_of("off", TrackKind::Video, {media_clip("3", 0, 10)}, false),
        track_of("lock", TrackKind::Text, {generated_clip("4", "text", 0, 10, 10, 10)}, true, true),
    });
    struct Case {
        const char* track;
        const char* clip;
        bool valid;
        TrackKind kind;
    };
    // The clip is looked up on the named track only: "2" exists, but on "a", so asking for it on
    // "v" fails. An unknown or empty id on either side fails too, and a failed lookup reports the
    // kind Video and an empty clip.
    const Case cases[] = {
        {"a", "2", true, TrackKind::Audio},     {"off", "3", true, TrackKind::Video},
        {"lock", "4", true, TrackKind::Text},   {"v", "2", false, TrackKind::Video},
        {"", "1", false, TrackKind::Video},     {"v", "", false, TrackKind::Video},
        {"none", "1", false, TrackKind::Video},
    };
    for (const Case& c : cases) {
        const SelectedClipInfo info = resolve_selection(s, c.track, c.clip);
        EXPECT_EQ(info.valid, c.valid) << c.track << "/" << c.clip;
        EXPECT_EQ(info.track_kind, c.kind);
        EXPECT_EQ(info.clip.id, c.valid ? c.clip : "");
    }
}

TEST(InspectorAnchor, CompensatedPositionKeepsThePicture) {
    // 400 x 300 centred on a 1920 x 1080 canvas; the anchor moves to the
    // top-left corner, which lies at (760, 390).
    const Clip clip = generated_clip("c", "rect", 0, 30, 400, 300);
    const Sequence s = sequence_of({track_of("t", TrackKind::Video, {clip})});
    // The last four arguments are the new anchor, the scale and the rotation. The result is the
    // position that keeps the content where it was.
    const CompensatedPosition p = compensate_anchor_position(clip, s, 0, 0.0f, 0.0f, 1.0f, 0.0f);
    // A position is the anchor point's offset from the canvas centre as a fraction of the canvas
    // side. Half of 400 x 300 is 200 x 150, so the corner is at (960 - 200, 540 - 150), and x
    // becomes -200/1920.
    EXPECT_FLOAT_EQ(p.x, (760.0f - 960.0f) / 1920.0f);
    EXPECT_FLOAT_EQ(p.y, (390.0f - 540.0f) / 1080.0f);
    // The same anchor again: the position stays.
    const CompensatedPosition same = compensate_anchor_position(clip, s, 0, 0.5f, 0.5f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(same.x, 0.0f);
    EXPECT_FLOAT_EQ(same.y, 0.0f);
    // Turned by 90 degrees, the top-left corner lies right and up of centre.
    const CompensatedPosition turned = compensate_anchor_position(clip, s, 0, 0.0f, 0.0f, 1.0f, 90.0f);
    // A 90 degree turn takes the corner offset (-200, -150) to (150, -200). The turn is done in
    // pixels, and each axis is divided by its own canvas side only afterwards; turning the
    // fractions would distort it.
    EXPECT_NEAR(turned.x, 150.0f / 1920.0f, 1e-6f);
    EXPECT_NEAR(turned.y, -200.0f / 1080.0f, 1e-6f);
}

TEST(InspectorAudio, FadeLimitIsTheClipLengthUpToTenSeconds) {
    struct Case {
        std::int32_t ticks;
        std::int32_t rate_num;
        std::int32_t rate_den;
        float limit;
    };
    // Seconds are ticks * rate_den / rate_num, so 90 ticks at 30000/1001 give 90 * 1001 / 30000 =
    // 3.003. A numerator of zero or below gives a limit of 0 rather than a division by zero or a
    // negative length.
    const Case cases[] = {
        {120, 30, 1, 4.0f},                            // 4 s
        {300, 30, 1, 10.0f},                           // exactly 10 s
        {301, 30, 1, 10.0f},                           // longer: capped
        {90, 30000, 1001, 3.003f},                     // NTSC ticks
        {0, 30, 1, 0.0f},          {120, 0, 1, 0.0f},  // no usable rate
        {120, -30, 1, 0.0f},
    };
    for (const Case& c : cases) {
        Clip clip = media_clip("a", 0, c.ticks);
        // media_clip always builds 30/1 times, so the rate is replaced on the duration, which is
        // the value the limit is worked out from.
        clip.timeline.duration.num = c.rate_num;
        clip.timeline.duration.den = c.rate_den;
        EXPECT_FLOAT_EQ(fade_limit(clip), c.limit) << c.ticks << " at " << c.rate_num << "/" << c.rate_den;
    }
}

TEST(InspectorAudio, PlayheadInClipExcludesTheEndTick) {
    // Start 30 and length 60 cover [30, 90), so 89 is the last tick inside.
    const Clip clip = media_clip("a", 30, 60);
    struct Case {
        std::int32_t playhead;
        bool inside;
    };
    const Case cases[] = {{29, false}, {30, true}, {60, true}, {89, true}, {90, false}, {-1, false}};
    for (const Case& c : cases) EXPECT_EQ(playhead_in_clip(clip, c.playhead), c.inside) << c.playhead;
}

TEST(InspectorDucking, AnotherVoiceTrackIsNeeded) {
    Track voice = track_of("voice", TrackKind::Audio, {});
    voice.duck_source = true;
    Track music = track_of("music", TrackKind::Audio, {});
    Track video = track_of("video", TrackKind::Video, {});
    video.duck_source = true;  // not an audio track: no voice
    const Sequence s = sequence_of({voice, music, video});
    // The only voice track cannot duck under itself, so its own flag does not count.
    EXPECT_FALSE(can_duck_under_voice(s, "voice"));
    EXPECT_TRUE(can_duck_under_voice(s, "music"));
    // The track that ducks may be of another kind; only the voice has to be an audio track.
    EXPECT_TRUE(can_duck_under_voice(s, "video"));
    // Without the audio voice the video track's duck_source flag is all that is left, and it is
    // not enough.
    EXPECT_FALSE(can_duck_under_voice(sequence_of({music, video}), "music"));
    EXPECT_FALSE(can_duck_under_voice(sequence_of({}), "music"));
}

TEST(InspectorFonts, CaseInsensitiveUntrimmedContains) {
    // "DejaVu Serif" shares its first word with a match but holds no "sans". The accented name
    // needs case folding beyond ASCII.
    const std::vector<std::string> families = {"DejaVu Sans", "DejaVu Serif", "Noto Sans Mono", "Sans", "ÉCOLE Grand"};
    struct Case {
        const char* search;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"sans", {"DejaVu Sans", "Noto Sans Mono", "Sans"}},
        {"SANS", {"DejaVu Sans", "Noto Sans Mono", "Sans"}},
        {" sans", {"DejaVu Sans", "Noto Sans Mono"}},  // not trimmed: needs a space before
        {"", families},
        {"école", {"ÉCOLE Grand"}},
        {"xyz", {}},
    };
    // The kept names are compared as a list, so the filter must also preserve the order of the
    // families.
    for (const Case& c : cases) EXPECT_EQ(filter_fonts(c.search, families), c.kept) << c.search;
}

// A ramp a preset made names the preset, as the projection shows the clip,
// also on a part of a split or a trimmed clip, which keep the whole's ramp; a
// ramp changed since is a ramp of its own.
TEST(InspectorRampPreset, AClipsRampNamesThePresetItIs) {
    const models::Rational rate{30, 1};
    // Builds a new project with one 300-tick clip for each call, lets the edit change the clip in
    // the model, and returns its projected row. The row is returned by value, so it outlives the
    // temporary track it is taken from.
    const auto row_of = [&](const std::function<void(models::Project&, models::ClipId)>& edit) {
        models::Project project{"p", rate};
        const auto track =
            project.timeline.add_track(models::Track(models::TrackId::next(), models::TrackKind::Sticker, "S1"));
        const auto id = project.timeline.add_clip(
            *track, models::Clip(models::ClipId::next(),
                                 models::ClipSource::generated(models::Generator::SolidColor{{1, 2, 3, 255}}),
                                 {{0, rate}, {300, rate}}));
        edit(project, *id);
        return projection::track_to_ui(project, *project.timeline.track(*track), {}).clips.front();
    };
    for (const widgets::RampPreset& preset : widgets::kRampPresets) {
        // An entry with an empty key is skipped, as the preset looked up by key is dereferenced
        // below.
        if (preset.key.empty()) continue;
        const Clip clip = row_of([&](models::Project& p, models::ClipId id) {
            p.timeline.clip_mut(id)->speed_curve = *models::speed_preset(preset.key);
        });
        EXPECT_EQ(ramp_preset_label(clip), preset.label) << preset.label;
        // A part of a split keeps the whole's ramp, and with it the name.
        const Clip part = row_of([&](models::Project& p, models::ClipId id) {
            models::Clip& c = *p.timeline.clip_mut(id);
            c.speed_curve = *models::speed_preset(preset.key);
            // Only the window is added and the curve stays the whole preset, so the label must be
            // found from the full ramp and not from the part the window shows.
            c.window = models::ClipWindow{100, 900, {{0, rate}, {900, rate}}};
        });
        EXPECT_EQ(ramp_preset_label(part), preset.label) << preset.label << ", a part";
    }
    const struct {
        const char* name;
        std::function<void(models::Project&, models::ClipId)> edit;
    } others[] = {
        {"no ramp", [](models::Project&, models::ClipId) {}},
        {"a handle dragged",
         [](models::Project& p, models::ClipId id) {
             // Works on a copy of the preset and then assigns it. Setting the keyframe at 500 to
             // 0.7 is one small change, and it must be enough to lose the name.
             auto curve = *models::speed_preset("montage");
             curve.set_keyframe(500, 0.7f, models::Easing::ease_in_out());
             p.timeline.clip_mut(id)->speed_curve = curve;
         }},
        {"Montage's speeds, linear",
         [](models::Project& p, models::ClipId id) {
             // Equal speeds do not make a preset: the default easings given by {} differ from
             // Montage's, so easing has to be part of the match.
             p.timeline.clip_mut(id)->speed_curve =
                 models::ScalarParam::keyframed({{0, 2.0f, {}}, {500, 0.5f, {}}, {1000, 2.0f, {}}});
         }},
    };
    // An empty label is the answer both for a clip without a ramp and for a ramp that matches no
    // preset.
    for (const auto& c : others) EXPECT_EQ(ramp_preset_label(row_of(c.edit)), "") << c.name;
}

}  // namespace
}  // namespace morvane::ui::geometry

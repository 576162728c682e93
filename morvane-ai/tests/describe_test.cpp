// The project digest as the model reads it: exact JSON texts for the members
// that are left out or widened, and a whole project for the order of tracks,
// clips, markers and media.

#include "morvane/ai/describe.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace morvane::models;
using morvane::ai::describe::EditorContext;
using morvane::ai::describe::file_name;
using morvane::ai::describe::state_json;
using morvane::ai::describe::summarize;
using nlohmann::json;

// At this rate 30 ticks are one second, which makes the expected seconds easy to check: tick 45 is
// 1.5.
constexpr Rational fps30{30, 1};

RationalTime at30(std::int64_t ticks) { return RationalTime{ticks, fps30}; }

// Tests compare dumped text because nlohmann's equality treats 2 and 2.0 as the same number, while
// the digest has to keep frame counts as integers and seconds as floating-point numbers.
std::string written(const json& value) { return value.dump(); }

// The start and duration are timeline ticks at 30 fps, not seconds.
Clip text_clip(std::uint64_t id, std::int64_t start, std::int64_t duration, std::string text = "Hi") {
    return Clip(ClipId(id), ClipSource::generated(Generator(Generator::Text{std::move(text), {}})),
                TimeRange{at30(start), at30(duration)});
}

// The duration is counted in ticks of the media's own rate, so 48 at 24/1 means two seconds
// whatever the project rate is.
MediaSource media_source(std::uint64_t id, std::string path, Rational rate, std::int64_t duration) {
    return MediaSource{MediaId(id), std::move(path), 1920, 1080, rate, RationalTime{duration, rate}, true, false};
}

// The JSON of the only clip of a project holding `clip` on a track of `kind`.
std::string clip_json(Clip clip, TrackKind kind = TrackKind::Text, const std::vector<MediaSource>& pool = {}) {
    // A fresh project for each call keeps cases independent. Its rate is the one used by at30, so
    // the tick counts in the clips agree with the timeline.
    Project project("P", fps30);
    for (const MediaSource& m : pool) {
        project.add_media(m);
    }
    // EXPECT_TRUE is used since this function returns a value, which rules out the ASSERT macros.
    // A refused track or clip is thereby reported where it happened.
    EXPECT_TRUE(project.timeline.add_track(Track(TrackId(1), kind, "T")));
    EXPECT_TRUE(project.timeline.add_clip(TrackId(1), std::move(clip)));
    const json summary = summarize(project);
    return written(summary["tracks"][0]["clips"][0]);
}

TEST(Summary, EmptyProjectWritesOnlyTheRequiredMembers) {
    Project project("Empty", fps30);
    EXPECT_EQ(written(summarize(project)),
              R"({"duration_seconds":0.0,"frame_rate_fps":30.0,"media":[],"name":"Empty","tracks":[]})");
}

// A text clip from tick 45 lasting 60 at 30/1, then one setting changed.
struct ClipCase {
    // Used as the name of the generated test, so it must be unique and made of letters, digits or
    // underscores.
    std::string name;
    // Edits the plain clip in place just before it is summarized; an empty body tests the plain
    // clip itself.
    std::function<void(Clip&)> change;
    // The members added to the plain clip's object, as written.
    std::string extra;
};

std::vector<ClipCase> clip_cases() {
    // Builds a curve with keyframes at ticks 0 and 30. The lambdas below that use it capture by
    // copy, because they are stored in the returned cases and run after this function has ended.
    auto keyframed = [](float a, float b) {
        return ScalarParam::keyframed({Keyframe<float>{0, a, Easing::linear()}, Keyframe<float>{30, b, {}}});
    };
    return {
        {"Plain", [](Clip&) {}, ""},
        {"HalfSpeed",
         [](Clip& c) {
             c.speed = Rational{1, 2};
         },
         R"("speed":0.5,)"},
        {"UnreducedNormalSpeed",
         [](Clip& c) {
             // 2/2 equals normal speed without being stored as 1/1, so the default has to be
             // recognised by value for the member to be left out.
             c.speed = Rational{2, 2};
         },
         ""},
        {"Reversed", [](Clip& c) { c.reversed = true; }, R"("reversed":true,)"},
        {"ConstantCurveOtherThanOne", [](Clip& c) { c.speed_curve = ScalarParam(2.0f); }, R"("speed_ramp":true,)"},
        {"KeyframedCurveEvenIfFlat", [=](Clip& c) { c.speed_curve = keyframed(1.0f, 1.0f); }, R"("speed_ramp":true,)"},
        {"PitchFollowsSpeed", [](Clip& c) { c.preserve_pitch = false; }, R"("pitch_follows_speed":true,)"},
        {"ConstantVolume", [](Clip& c) { c.volume = ScalarParam(0.5f); }, R"("volume":0.5,)"},
        {"VolumeWidenedFrom32Bits", [](Clip& c) { c.volume = ScalarParam(0.1f); }, R"("volume":0.10000000149011612,)"},
        {"KeyframedVolumeIsLeftOut", [=](Clip& c) { c.volume = keyframed(0.5f, 0.25f); }, ""},
        {"Fades",
         [](Clip& c) {
             // Fades are stored in ticks and written in seconds: 15/30 is 0.5 and 45/30 is 1.5.
             c.fade_in = 15;
             c.fade_out = 45;
         },
         R"("fade_in":0.5,"fade_out":1.5,)"},
        {"NonPositiveFadesAreLeftOut",
         [](Clip& c) {
             c.fade_in = 0;
             c.fade_out = -3;
         },
         ""},
        {"Crop",
         [](Clip& c) {
             // The rectangle holds x, y, width and height, while the digest lists the margins
             // left, top, right and bottom. The right margin is 1 - 0.25 - 0.5 = 0.25 and the
             // bottom one 1 - 0 - 1 = 0.
             c.crop = CropRect{0.25f, 0.0f, 0.5f, 1.0f};
         },
         R"("crop":[0.25,0.0,0.25,0.0],)"},
        {"CropMarginsIn32BitArithmetic",
         [](Clip& c) {
             // The subtraction has to happen in float before widening. The right margin 1 - 0.1 -
             // 0.7 then comes out as 0.19999998807907104; widening the operands to double first
             // would give a value slightly above 0.2.
             c.crop = CropRect{0.1f, 0.2f, 0.7f, 0.5f};
         },
         R"("crop":[0.10000000149011612,0.20000000298023224,0.19999998807907104,0.30000001192092896],)"},
        {"Flips",
         [](Clip& c) {
             c.flip_h = true;
             c.flip_v = true;
         },
         R"("flip_h":true,"flip_v":true,)"},
        {"Link", [](Clip& c) { c.link = LinkId(9); }, R"("link":9,)"},
        {"EffectDefaultsFromTheRegistry", [](Clip& c) { c.effects.emplace_back("vignette"); },
         R"("effects":[{"effect":"vignette","params":{"amount":0.6000000238418579}}],)"},
        {"EffectStoredValueAndDefaultSortedById",
         [](Clip& c) {
             // Only "seed" is stored on the effect; the expected "amount" of 0.5 is its default.
             // Both appear, ordered by parameter id.
             EffectParams params;
             params.emplace("seed", ScalarParam(3.0f));
             c.effects.emplace_back("glitch", std::move(params));
         },
         R"("effects":[{"effect":"glitch","params":{"amount":0.5,"seed":3.0}}],)"},
        {"EffectSampledAtTheFirstTick",
         [=](Clip& c) {
             // The radius runs from 10 at tick 0 to 20 at tick 30, and 10 is expected. The sample
             // is therefore taken at the clip's own first tick, not at its timeline start of 45,
             // which lies past both keyframes.
             EffectParams params;
             params.emplace("radius", keyframed(10.0f, 20.0f));
             c.effects.emplace_back("gaussian_blur", std::move(params));
         },
         R"("effects":[{"effect":"gaussian_blur","params":{"radius":10.0}}],)"},
        {"UnknownEffectHasOnlyItsId", [](Clip& c) { c.effects.emplace_back("sparkle"); },
         R"("effects":[{"effect":"sparkle"}],)"},
    };
}

class ClipMembers : public ::testing::TestWithParam<ClipCase> {};

// Applies one change to a plain clip and expects the plain object plus the members that change
// adds, and nothing else. A default value that leaks into the output fails the case with an empty
// extra.
TEST_P(ClipMembers, LeaveOutDefaultsAndWidenFloats) {
    Clip clip = text_clip(1, 45, 60);
    GetParam().change(clip);
    // Keys sort: content, crop, duration_*, effects, fade_*, flip_*, id, link,
    // pitch..., reversed, speed, speed_ramp, start_*, text, volume. Build the
    // expectation by merging into the plain object, which sorts it the same.
    json expected = json::parse(
        R"({"content":"text","duration_frames":60,"duration_seconds":2.0,"id":1,"start_frames":45,"start_seconds":1.5,"text":"Hi"})");
    // The guard is needed because pop_back on an empty string is undefined behaviour, and cases
    // that expect no additional member have an empty extra.
    if (!GetParam().extra.empty()) {
        std::string members = GetParam().extra;
        members.pop_back();  // the trailing comma
        // The extra members become a JSON object once wrapped in braces. update adds them to the
        // plain object, whose keys stay sorted.
        expected.update(json::parse("{" + members + "}"));
    }
    EXPECT_EQ(clip_json(std::move(clip)), written(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipMembers, ::testing::ValuesIn(clip_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(ClipContentMembers, MediaCountsSourceTimesAtTheMediaRate) {
    // The source range starts at tick 50 and lasts 100 ticks at 25 fps, giving 2.0 and 4.0
    // seconds. The timeline range is counted at the project's rate: 120/30 is also 4.0.
    Clip clip(ClipId(2), ClipSource::media(MediaId(3), TimeRange{{50, {25, 1}}, {100, {25, 1}}}),
              TimeRange{at30(0), at30(120)});
    EXPECT_EQ(clip_json(std::move(clip), TrackKind::Video, {media_source(3, "/footage/day 1/beach.mp4", {25, 1}, 500)}),
              R"({"content":"media","duration_frames":120,"duration_seconds":4.0,"file":"beach.mp4","id":2,)"
              R"("media":3,"source_duration_seconds":4.0,"source_start_seconds":2.0,"start_frames":0,)"
              R"("start_seconds":0.0})");
}

TEST(ClipContentMembers, MissingMediaIsNamedAndCountedAt24Fps) {
    // The media pool is empty, so no rate can be looked up and 24 fps is used instead of the 30
    // stored in the range: 48/24 is 2.0 and 12/24 is 0.5. Counting at 30 would give 1.6 and 0.4.
    // The timeline times still use the project's rate.
    Clip clip(ClipId(2), ClipSource::media(MediaId(8), TimeRange{{48, {30, 1}}, {12, {30, 1}}}),
              TimeRange{at30(0), at30(30)});
    EXPECT_EQ(clip_json(std::move(clip), TrackKind::Video),
              R"({"content":"media","duration_frames":30,"duration_seconds":1.0,"file":"<missing>","id":2,)"
              R"("media":8,"source_duration_seconds":0.5,"source_start_seconds":2.0,"start_frames":0,)"
              R"("start_seconds":0.0})");
}

TEST(ClipContentMembers, GeneratedKinds) {
    const TimeRange range{at30(0), at30(30)};
    struct Case {
        Generator generator;
        TrackKind track;
        std::string members;
    };
    // Solids and shapes write their own fields, with float dimensions widened to double as
    // elsewhere. A default shape is a white 960 by 540 rectangle. The four generators after it
    // share the content "other" and are told apart only by "kind".
    const std::vector<Case> cases = {
        {Generator(Generator::SolidColor{{10, 20, 30, 255}}), TrackKind::Sticker,
         R"("content":"solid","rgba":[10,20,30,255])"},
        {Generator(Generator::Shape{Shape::Ellipse, {255, 0, 0, 128}, 200.5f, 0.1f}), TrackKind::Sticker,
         R"("content":"shape","height":0.10000000149011612,"rgba":[255,0,0,128],"shape":"ellipse","width":200.5)"},
        {Generator(Generator::Shape{}), TrackKind::Sticker,
         R"("content":"shape","height":540.0,"rgba":[255,255,255,255],"shape":"rectangle","width":960.0)"},
        {Generator(Generator::Sticker{}), TrackKind::Sticker, R"("content":"other","kind":"sticker")"},
        {Generator(Generator::Effect{}), TrackKind::Effect, R"("content":"other","kind":"effect")"},
        {Generator(Generator::Filter{}), TrackKind::Filter, R"("content":"other","kind":"filter")"},
        {Generator(Generator::Adjustment{}), TrackKind::Adjustment, R"("content":"other","kind":"adjustment")"},
    };
    for (const Case& c : cases) {
        json expected = json::parse(R"({"duration_frames":30,"duration_seconds":1.0,"id":4,"start_frames":0,)"
                                    R"("start_seconds":0.0})");
        // The members here have no trailing comma, unlike the extras of ClipCase, so they are
        // wrapped in braces as they stand.
        expected.update(json::parse("{" + c.members + "}"));
        EXPECT_EQ(clip_json(Clip(ClipId(4), ClipSource::generated(c.generator), range), c.track), written(expected))
            << c.members;
    }
}

// Tracks in stacking order with clips by start, a transition at a right cut,
// markers in stored order, a non-default canvas and the pool sorted by id.
TEST(Summary, WholeProject) {
    Project project("Trip \"24\"", fps30);
    // The pool is filled in the order 7, 3, 5 and expected as 3, 5, 7. This entry lasts 48/24 =
    // 2.0 seconds.
    project.add_media(media_source(7, "/m/seven.mov", {24, 1}, 48));
    // A fractional rate must be divided exactly: 300 ticks at 30000/1001 last 300 * 1001 / 30000 =
    // 10.01 seconds.
    project.add_media(media_source(3, "/m/three.mp4", {30000, 1001}, 300));
    // A rate of 0/1 cannot turn ticks into seconds, so both the fps and the duration are expected
    // as 0.0 although the source holds 10 ticks.
    MediaSource silent = media_source(5, "/m/five.png", {0, 1}, 10);
    silent.has_audio = false;
    silent.width = 640;
    silent.height = 480;
    project.add_media(silent);

    Timeline& timeline = project.timeline;
    // The text track is added before the audio track, yet the expected JSON lists track 11 first:
    // the summary follows the timeline's order and not the order of these calls.
    ASSERT_TRUE(timeline.add_track(Track(TrackId(10), TrackKind::Text, "Titles")));
    ASSERT_TRUE(timeline.add_track(Track(TrackId(11), TrackKind::Audio, "Music")));
    // The clips go in as 21, 20, 22 and come out by start tick: 0, 30, 90. The last one ends at
    // tick 105, which gives the project duration of 105/30 = 3.5 seconds.
    ASSERT_TRUE(timeline.add_clip(TrackId(10), text_clip(21, 30, 30, "B")));
    ASSERT_TRUE(timeline.add_clip(TrackId(10), text_clip(20, 0, 30, "A")));
    ASSERT_TRUE(timeline.add_clip(TrackId(10), text_clip(22, 90, 15, "C")));
    // The transition joins clips 20 and 21 and is written on the left one only, as its id; its
    // length of 10 does not appear in the digest.
    timeline.track_mut(TrackId(10))->transitions.push_back(Transition{ClipId(20), ClipId(21), "cross_dissolve", 10});
    Track* music = timeline.track_mut(TrackId(11));
    music->muted = true;
    music->locked = true;
    music->enabled = false;
    // An id in the order without a track is skipped.
    timeline.order.push_back(TrackId(99));

    // This marker is added first but expected second, after the one at tick 15. That other marker
    // has an empty name, so its "name" member is left out.
    ASSERT_TRUE(timeline.add_marker(Marker{MarkerId(2), at30(45), "Drop", MarkerColor::Pink}));
    ASSERT_TRUE(timeline.add_marker(Marker{MarkerId(1), at30(15), "", MarkerColor::Teal}));
    timeline.canvas = CanvasSettings{CanvasAspect::Ratio9x16, {1, 2, 3}};

    const std::string expected =
        R"({"canvas":{"aspect":"9:16","background":[1,2,3]},"duration_seconds":3.5,"frame_rate_fps":30.0,)"
        R"("markers":[{"at_frames":15,"at_seconds":0.5,"color":"teal","id":1},)"
        R"({"at_frames":45,"at_seconds":1.5,"color":"pink","id":2,"name":"Drop"}],)"
        R"("media":[)"
        R"({"duration_seconds":10.01,"file":"three.mp4","fps":29.97002997002997,"has_audio":true,"height":1080,"id":3,"width":1920},)"
        R"({"duration_seconds":0.0,"file":"five.png","fps":0.0,"has_audio":false,"height":480,"id":5,"width":640},)"
        R"({"duration_seconds":2.0,"file":"seven.mov","fps":24.0,"has_audio":true,"height":1080,"id":7,"width":1920}],)"
        R"("name":"Trip \"24\"","tracks":[)"
        R"({"clips":[],"enabled":false,"id":11,"kind":"audio","locked":true,"muted":true,"name":"Music"},)"
        R"({"clips":[)"
        R"({"content":"text","duration_frames":30,"duration_seconds":1.0,"id":20,"start_frames":0,"start_seconds":0.0,"text":"A","transition":"cross_dissolve"},)"
        R"({"content":"text","duration_frames":30,"duration_seconds":1.0,"id":21,"start_frames":30,"start_seconds":1.0,"text":"B"},)"
        R"({"content":"text","duration_frames":15,"duration_seconds":0.5,"id":22,"start_frames":90,"start_seconds":3.0,"text":"C"}],)"
        R"("enabled":true,"id":10,"kind":"text","locked":false,"muted":false,"name":"Titles"}]})";
    EXPECT_EQ(written(summarize(project)), expected);
}

// Both parts of the rate are zero, so a plain division would give NaN, which nlohmann dumps as
// null. The expected seconds and fps are 0.0 instead, while the raw tick count 5 is still
// reported.
TEST(Summary, RateWithZeroPartsCountsNothing) {
    Project project("Z", Rational{0, 0});
    ASSERT_TRUE(project.timeline.add_track(Track(TrackId(1), TrackKind::Text, "T")));
    Clip clip(ClipId(1), ClipSource::generated(Generator(Generator::Text{"x", {}})),
              TimeRange{{5, {0, 0}}, {10, {0, 0}}});
    ASSERT_TRUE(project.timeline.add_clip(TrackId(1), std::move(clip)));
    const json summary = summarize(project);
    EXPECT_EQ(summary["frame_rate_fps"], 0.0);
    EXPECT_EQ(summary["duration_seconds"], 0.0);
    EXPECT_EQ(summary["tracks"][0]["clips"][0]["start_seconds"], 0.0);
    EXPECT_EQ(summary["tracks"][0]["clips"][0]["start_frames"], 5);
}

// The selection keeps the order it was given, 3 before 1, in contrast to the media pool, which is
// sorted by id. The two points are independent optionals and have no null form in the output.
TEST(Editor, InAndOutPointsOnlyWhenSet) {
    EditorContext editor{{3, 1}, 1.5, std::nullopt, std::nullopt};
    EXPECT_EQ(written(json(editor)), R"({"playhead_seconds":1.5,"selected_clips":[3,1]})");
    editor.in_point_seconds = 0.25;
    editor.out_point_seconds = 2.0;
    EXPECT_EQ(written(json(editor)),
              R"({"in_point_seconds":0.25,"out_point_seconds":2.0,"playhead_seconds":1.5,"selected_clips":[3,1]})");
}

// By default nlohmann's dump throws on a string that is not valid UTF-8, so state_json has to
// replace the byte \xff with U+FFFD. The replacement sits in an ordinary literal between the raw
// ones because raw literals do not process escapes.
TEST(State, EditorComesFirstAndTextThatIsNotUtf8IsReplaced) {
    Project project("bad \xff name", fps30);
    EXPECT_EQ(state_json(EditorContext{}, summarize(project)),
              R"({"editor":{"playhead_seconds":0.0,"selected_clips":[]},"project":{"duration_seconds":0.0,)"
              R"("frame_rate_fps":30.0,"media":[],"name":"bad )"
              "\xEF\xBF\xBD"
              R"( name","tracks":[]}})");
}

TEST(FileName, LastComponentOrTheWholePath) {
    struct Case {
        std::string path;
        std::string expected;
    };
    // Trailing slashes and a final "." are skipped, so "/a/b/." gives "b". A path without a usable
    // last component, such as "/" or one ending in "..", is returned whole, and its invalid bytes
    // are replaced as well. The surrogate \xED\xA0\x80 gives three replacements because \xA0
    // cannot follow \xED in UTF-8, which leaves each byte invalid on its own.
    const std::vector<Case> cases = {
        {"/a/b/clip.mp4", "clip.mp4"},
        {"clip.mp4", "clip.mp4"},
        {"/a/b/", "b"},
        {"/a//b//", "b"},
        {"/a/b/.", "b"},
        {"", ""},
        {"/", "/"},
        {".", "."},
        {"..", ".."},
        {"/a/..", "/a/.."},
        {"/a/../b.wav", "b.wav"},
        {"/a/\xff"
         "x.mp4",
         "\xEF\xBF\xBD"
         "x.mp4"},
        // A cut sequence is one replacement; a stray continuation byte is one each.
        {"/a/\xE2\x82"
         "x",
         "\xEF\xBF\xBD"
         "x"},
        {"/a/\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        // Encoded surrogates and overlong forms are not UTF-8.
        {"/a/\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"/a/\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"/a/\xF0\x9F\x8E\xAC.mov", "\xF0\x9F\x8E\xAC.mov"},
        {"/a/\xff/..", "/a/\xEF\xBF\xBD/.."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_name(c.path), c.expected) << c.path;
    }
}

}  // namespace

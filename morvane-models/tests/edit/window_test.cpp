// A split part or a trimmed clip is a window into the whole clip: every tick
// plays the source position the whole played there, whatever splits, trims,
// trims back out, copies and a save in between, for constant speeds and for
// every speed ramp, forward and reversed.

#include "edit_fixture.hpp"

#include "morvane/models/project_file.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace morvane::models::testing {
namespace {

struct Case {
    const char* name;
    Rational media_rate;
    Rational speed;
    const char* preset;  // nullptr: a constant speed
    bool reversed;
};

const Case kCases[] = {
    {"1x, 30 fps footage", {30, 1}, {1, 1}, nullptr, false},
    {"1x reversed, 30 fps footage", {30, 1}, {1, 1}, nullptr, true},
    {"2x", {24, 1}, {2, 1}, nullptr, false},
    {"2x reversed", {24, 1}, {2, 1}, nullptr, true},
    {"0.5x", {24, 1}, {1, 2}, nullptr, false},
    {"0.5x reversed, 30 fps footage", {30, 1}, {1, 2}, nullptr, true},
    {"hero", {24, 1}, {1, 1}, "hero", false},
    {"montage", {24, 1}, {1, 1}, "montage", false},
    {"montage reversed, 30 fps footage", {30, 1}, {1, 1}, "montage", true},
    {"bullet at 2x", {24, 1}, {2, 1}, "bullet", false},
    {"ramp up", {24, 1}, {1, 1}, "ramp_up", false},
    {"ramp down reversed", {24, 1}, {1, 1}, "ramp_down", true},
    {"ramp up at 0.5x, 30 fps footage", {30, 1}, {1, 2}, "ramp_up", false},
};

// A project with one clip of `c` on V1 from tick 1000, its source in the
// middle of a long file so either edge can go out.
struct Whole {
    Project project{"window", kTimelineRate};
    MediaId media;
    TrackId v1, v2;
    ClipId clip;
    Clip whole;
    // The source tick the unsplit clip plays at each timeline tick.
    std::map<std::int64_t, std::int64_t> played;

    explicit Whole(const Case& c) {
        media = project.add_media(MediaSource{MediaId::next(), "/m/w.mp4", 64, 64, c.media_rate,
                                              RationalTime{4000, c.media_rate}, true, false});
        v1 = *project.timeline.add_track(Track(TrackId::next(), TrackKind::Video, "V1"));
        v2 = *project.timeline.add_track(Track(TrackId::next(), TrackKind::Video, "V2"));
        clip = Stage::ok(add_clip(project, v1, media, range_at(c.media_rate, 900, 613), tl(1000)));
        EXPECT_TRUE(set_clip_speed(project, clip, c.speed, c.reversed));
        if (c.preset) {
            EXPECT_TRUE(set_clip_speed_curve(project, clip, speed_preset(c.preset)));
        }
        whole = *project.clip(clip);
        for (std::int64_t t = start(); t < end(); ++t) played[t] = at(whole, t).value_or(-1);
        // Beyond its edges, what the whole trimmed out there plays; inside,
        // that trim changes nothing.
        Project out = project;
        const TimeRange wider{tl(start() - kBeyond), tl(whole.timeline.duration.value + 2 * kBeyond)};
        EXPECT_TRUE(trim_clip(out, clip, wider));
        for (std::int64_t t = wider.start.value; t < wider.start.value + wider.duration.value; ++t) {
            const std::int64_t v = at(*out.clip(clip), t).value_or(-1);
            if (played.contains(t))
                EXPECT_EQ(v, played[t]) << "trimming the whole out moved tick " << t;
            else
                played[t] = v;
        }
    }

    static constexpr std::int64_t kBeyond = 10;

    std::int64_t start() const { return whole.timeline.start.value; }
    std::int64_t end() const { return start() + whole.timeline.duration.value; }

    static std::optional<std::int64_t> at(const Clip& clip, std::int64_t t) {
        auto time = clip.source_time_at(tl(t));
        if (!time || !*time) return std::nullopt;
        return (*time)->value;
    }

    // Every tick of every clip on the tracks plays what the whole played at
    // that tick, counted from `shift` ticks later for the clips on V2.
    void expect_whole_played(const std::string& step, std::int64_t shift = 0) const {
        for (const TrackId track : {v1, v2}) {
            for (const Clip* part : project.timeline.track(track)->clips_ordered()) {
                const std::int64_t by = track == v2 ? shift : 0;
                const std::int64_t s = part->timeline.start.value;
                int wrong = 0;
                for (std::int64_t t = s; t < s + part->timeline.duration.value; ++t) {
                    const auto want = played.find(t + by);
                    if (want == played.end()) continue;
                    if (at(*part, t) != want->second && ++wrong <= 3)
                        ADD_FAILURE() << step << ": tick " << t << " plays " << at(*part, t).value_or(-1)
                                      << ", the whole played " << want->second;
                }
            }
        }
    }
};

class Window : public ::testing::TestWithParam<Case> {};

TEST_P(Window, EveryTickPlaysTheWholeClipsSourceThroughSplitsTrimsCopiesAndASave) {
    Whole w(GetParam());
    const std::int64_t s = w.start();
    const std::int64_t d = w.whole.timeline.duration.value;
    ASSERT_GT(d, 40);

    // Three cuts at ticks that fall between source frames.
    const auto second = split_clip(w.project, w.clip, tl(s + d / 5 + 1));
    ASSERT_TRUE(second);
    const auto third = split_clip(w.project, *second, tl(s + 2 * d / 5 + 3));
    ASSERT_TRUE(third);
    const auto fourth = split_clip(w.project, *third, tl(s + 3 * d / 4));
    ASSERT_TRUE(fourth);
    w.expect_whole_played("after three splits");
    // No split rewrites the speed curve.
    for (const ClipId id : {w.clip, *second, *third, *fourth})
        EXPECT_EQ(w.project.clip(id)->speed_curve, w.whole.speed_curve);

    // Inward trims short of either edge, then each taken back out.
    const Clip third_before = *w.project.clip(*third);
    const TimeRange third_range = third_before.timeline;
    ASSERT_TRUE(
        trim_clip(w.project, *third, TimeRange{tl(third_range.start.value + 7), tl(third_range.duration.value - 12)}));
    w.expect_whole_played("after inward trims");
    ASSERT_TRUE(trim_clip(w.project, *third, third_range));
    EXPECT_EQ(*w.project.clip(*third), third_before) << "a trim in and back out changed the part";
    w.expect_whole_played("after trimming back out");

    // The first part gone, the second dragged back out to the whole's start
    // and the last one to its end: each plays the whole there.
    ASSERT_TRUE(remove_clip(w.project, w.clip));
    const Clip& part = *w.project.clip(*second);
    const auto room = trim_room(w.project, part);
    ASSERT_TRUE(room);
    const std::int64_t back = part.timeline.start.value - s;
    if (room->head_ticks) {
        ASSERT_GE(*room->head_ticks, back);
    }
    const std::int64_t part_end = part.timeline.start.value + part.timeline.duration.value;
    ASSERT_TRUE(trim_clip(w.project, *second, TimeRange{tl(s - Whole::kBeyond), tl(part_end - s + Whole::kBeyond)}));
    const Clip& last = *w.project.clip(*fourth);
    ASSERT_TRUE(trim_clip(w.project, *fourth,
                          TimeRange{last.timeline.start, tl(last.timeline.duration.value + Whole::kBeyond)}));
    w.expect_whole_played("after dragging parts back out past the whole's edges");

    // A copy of a part plays what the part plays.
    const Clip& copied = *w.project.clip(*third);
    const std::int64_t moved_by = 5000;
    ASSERT_TRUE(add_clip_copy(w.project, w.v2, copied, tl(copied.timeline.start.value + moved_by)));
    w.expect_whole_played("after a copy", -moved_by);

    // Saved and opened again.
    auto text = project_file_text(w.project);
    ASSERT_TRUE(text);
    auto loaded = load_project_text(*text);
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_TRUE(*loaded == w.project);
}

INSTANTIATE_TEST_SUITE_P(SpeedsAndRamps, Window, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST(Window, RepeatedTrimsInAndOutLeaveTheRampAndTheWholeExactly) {
    Whole w(Case{"montage", {24, 1}, {1, 1}, "montage", false});
    const TimeRange full = w.whole.timeline;
    for (int i = 1; i <= 6; ++i) {
        ASSERT_TRUE(
            trim_clip(w.project, w.clip, TimeRange{tl(full.start.value + 13 * i), tl(full.duration.value - 13 * i)}));
        ASSERT_TRUE(trim_clip(w.project, w.clip, TimeRange{full.start, tl(full.duration.value - 11 * i)}));
        EXPECT_EQ(w.project.clip(w.clip)->speed_curve, *speed_preset("montage"));
        ASSERT_TRUE(trim_clip(w.project, w.clip, full));
    }
    // Back at its whole, the clip is the whole again.
    EXPECT_EQ(*w.project.clip(w.clip), w.whole);
    w.expect_whole_played("after repeated trims");
}

TEST(Window, APartKeepsTheWholesKeyframesAndFadesAndGivesThemBackDraggedOut) {
    Whole w(Case{"1x", {24, 1}, {1, 1}, nullptr, false});
    Clip& clip = *w.project.timeline.clip_mut(w.clip);
    const std::int64_t d = clip.timeline.duration.value;
    clip.transform.opacity.set_keyframe(10, 0.2f, Easing::ease_in_out());
    clip.transform.opacity.set_keyframe(d - 10, 0.9f, Easing::ease_out());
    clip.transform.scale.set_keyframe(0, 0.5f, Easing::bezier(0.3f, 0.1f, 0.7f, 1.4f));
    clip.transform.scale.set_keyframe(d / 2, 2.0f, Easing::linear());
    clip.volume.set_keyframe(5, 0.3f, Easing::ease_in());
    clip.volume.set_keyframe(d - 5, 1.7f, Easing::linear());
    clip.fade_in = 40;
    clip.fade_out = 60;
    const Clip whole = clip;
    const std::int64_t s = whole.timeline.start.value;

    const auto gain = [](const Clip& c, std::int64_t t) {
        return audio_gain_at(t - c.timeline.start.value, c.timeline.duration.value, c.volume, c.fade_in_ramp(),
                             c.fade_out_ramp());
    };
    const auto expect_as_whole = [&](const Clip& part, const std::string& step) {
        for (std::int64_t t = part.timeline.start.value; t < part.timeline.start.value + part.timeline.duration.value;
             ++t) {
            const std::int64_t own = t - part.timeline.start.value;
            EXPECT_EQ(part.transform.sample(own), whole.transform.sample(t - s)) << step << " at tick " << t;
            EXPECT_EQ(gain(part, t), gain(whole, t)) << step << " at tick " << t;
        }
    };

    // Cuts inside both fades.
    const auto right = split_clip(w.project, w.clip, tl(s + 20));
    ASSERT_TRUE(right);
    const auto tail = split_clip(w.project, *right, tl(s + d - 30));
    ASSERT_TRUE(tail);
    for (const ClipId id : {w.clip, *right, *tail}) expect_as_whole(*w.project.clip(id), "after the splits");

    // The first part dragged back out over the rest plays the fade-out and
    // the envelope the whole had there.
    ASSERT_TRUE(remove_clip(w.project, *right));
    ASSERT_TRUE(remove_clip(w.project, *tail));
    ASSERT_TRUE(trim_clip(w.project, w.clip, whole.timeline));
    expect_as_whole(*w.project.clip(w.clip), "after dragging the first part out");
    EXPECT_EQ(w.project.clip(w.clip)->fade_out_ramp().shown(), 60);
}

// A clip an earlier version wrote holds its ramp on its own length, the
// part a trim hid outside 0..1000, and the rate its first trim fixed: it
// reads back without a window and plays as it did, and a split of it now
// leaves every tick playing what it played.
TEST(Window, AClipOfAnEarlierVersionPlaysAsItDidAndSplitsWithoutAChange) {
    Whole w(Case{"1x", {24, 1}, {1, 1}, nullptr, false});
    Clip& old = *w.project.timeline.clip_mut(w.clip);
    old.speed_curve = ScalarParam::keyframed({{-150, 2.0f, Easing::ease_in_out()},
                                              {420, 0.5f, Easing::ease_out()},
                                              {1000, 1.5f, Easing::linear()},
                                              {1180, 0.8f, Easing::linear()}});
    old.curve_source_ticks_per_tick = 0.93f;
    old.timeline.duration.value = 500;
    const Clip written = old;

    auto text = project_file_text(w.project);
    ASSERT_TRUE(text);
    ASSERT_EQ(text->find("\"window\":"), std::string::npos);
    auto loaded = load_project_text(*text);
    ASSERT_TRUE(loaded) << loaded.error().message();
    const Clip& read = *loaded->clip(w.clip);
    EXPECT_EQ(read, written);
    const std::int64_t s = written.timeline.start.value;
    std::map<std::int64_t, std::int64_t> played;
    for (std::int64_t t = s; t < s + 500; ++t) played[t] = Whole::at(written, t).value_or(-1);

    ASSERT_TRUE(split_clip(*loaded, w.clip, tl(s + 137)));
    ASSERT_TRUE(split_clip(*loaded, w.clip, tl(s + 61)));
    int wrong = 0;
    for (const Clip* part : loaded->timeline.track(w.v1)->clips_ordered()) {
        EXPECT_EQ(part->speed_curve, written.speed_curve);
        for (std::int64_t t = part->timeline.start.value;
             t < part->timeline.start.value + part->timeline.duration.value; ++t)
            if (Whole::at(*part, t) != played[t] && ++wrong <= 3)
                ADD_FAILURE() << "tick " << t << " plays " << Whole::at(*part, t).value_or(-1) << ", it played "
                              << played[t];
    }
}

}  // namespace
}  // namespace morvane::models::testing

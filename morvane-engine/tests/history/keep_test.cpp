// A split, a start trim and a copy change where a clip sits, never what it
// shows and plays: every tick of the timeline samples the same transform,
// volume, effect parameter and source position before and after, the parts
// and copies store the fields they must, and undo and redo give back the
// project file byte for byte.

#include "history_support.hpp"
#include "morvane/commands/command.hpp"
#include "morvane/engine/action/dispatch.hpp"
#include "morvane/models/edit.hpp"
#include "morvane/models/project_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace morvane::engine::testing {
namespace {

using commands::EditCommand;
using models::Easing;
using models::Vec2;

constexpr std::int64_t kStart = 10;
constexpr std::int64_t kLength = 120;

// What one timeline tick shows and plays.
struct Sample {
    models::ClipTransform transform;
    float volume = 0.0f;
    float gain = 0.0f;      // the volume times the fades
    float vignette = 0.0f;  // the effect's keyframed amount
    std::int64_t source = 0;
};

Sample sample(const models::Clip& clip, std::int64_t t) {
    const double tick = clip.animation_tick_f(static_cast<double>(t));
    Sample s;
    s.transform = clip.transform.sample_at(tick);
    s.volume = clip.volume.sample_at(tick);
    s.gain = models::audio_gain_at(t - clip.timeline.start.value, clip.timeline.duration.value, clip.volume,
                                   clip.fade_in_ramp(), clip.fade_out_ramp());
    s.vignette = clip.effects.front().sample_param("amount", tick).value_or(-1.0f);
    s.source = (*clip.source_time_at(ticks(t)))->value;
    return s;
}

// The clip of `track` over timeline tick `t`.
const models::Clip* clip_at(const models::Project& project, models::TrackId track, std::int64_t t) {
    for (const models::Clip* clip : project.timeline.track(track)->clips_ordered()) {
        if (clip->timeline.start.value <= t && t < clip->timeline.start.value + clip->timeline.duration.value)
            return clip;
    }
    return nullptr;
}

std::string file_text(const models::Project& project) {
    auto text = models::project_file_text(project);
    EXPECT_TRUE(text.has_value());
    return text.value_or("");
}

// The largest differences seen, printed for the record.
struct Drift {
    float value = 0.0f;
    std::int64_t source = 0;
};

void expect_same(const Sample& want, const Sample& got, Drift& drift, std::int64_t t, std::int64_t source_slack) {
    SCOPED_TRACE("tick " + std::to_string(t));
    constexpr float kRounding = 2e-4f;
    // A fade cut by a split stays a fade: only rounding apart.
    constexpr float kGainSlack = kRounding;
    const float gain = std::fabs(want.gain - got.gain);
    EXPECT_LE(gain, kGainSlack);
    drift.value = std::max(drift.value, gain);
    const float diffs[] = {
        std::fabs(want.transform.position.x - got.transform.position.x),
        std::fabs(want.transform.position.y - got.transform.position.y),
        std::fabs(want.transform.scale - got.transform.scale),
        std::fabs(want.transform.rotation - got.transform.rotation),
        std::fabs(want.transform.opacity - got.transform.opacity),
        std::fabs(want.vignette - got.vignette),
    };
    for (float d : diffs) {
        EXPECT_LE(d, kRounding);
        drift.value = std::max(drift.value, d);
    }
    const std::int64_t off = std::abs(want.source - got.source);
    EXPECT_LE(off, source_slack);
    drift.source = std::max(drift.source, off);
}

// Fields a part or a copy keeps as the clip had them; the caller puts back
// what it expects to differ before comparing.
void expect_kept(models::Clip part, const models::Clip& whole) {
    part.id = whole.id;
    part.link = whole.link;
    part.timeline = whole.timeline;
    part.content = whole.content;
    part.fade_in = whole.fade_in;
    part.fade_out = whole.fade_out;
    part.fade_in_before = whole.fade_in_before;
    part.fade_out_after = whole.fade_out_after;
    part.transform = whole.transform;
    part.volume = whole.volume;
    part.speed_curve = whole.speed_curve;
    part.curve_source_ticks_per_tick = whole.curve_source_ticks_per_tick;
    part.window = whole.window;
    for (std::size_t i = 0; i < part.effects.size() && i < whole.effects.size(); ++i)
        part.effects[i].params = whole.effects[i].params;
    EXPECT_EQ(part, whole);
}

// `param` with every keyframe `by` ticks earlier.
template <class T>
models::Param<T> shifted(const models::Param<T>& param, std::int64_t by) {
    if (!param.is_keyframed()) return param;
    auto keyframes = *param.keyframes();
    for (auto& kf : keyframes) kf.t -= by;
    return models::Param<T>::keyframed(std::move(keyframes));
}

class KeepTest : public ::testing::Test {
protected:
    void SetUp() override {
        track = f.add_track(models::TrackKind::Video, "V1");
        other = f.add_track(models::TrackKind::Video, "V2");
        const models::MediaId media = f.add_media("/media/take.mp4");
        id = f.add_clip(track, media, kStart, kLength);
        models::Clip& c = *f.project.timeline.clip_mut(id);
        c.content.as_media()->source = range(10, 200);
        c.link = models::LinkId::next();
        c.transform.scale = models::ScalarParam(0.5f);
        c.transform.rotation = models::ScalarParam(12.0f);
        c.transform.position.set_keyframe(0, Vec2{0.0f, 0.0f}, Easing::ease_out());
        c.transform.position.set_keyframe(60, Vec2{0.2f, -0.1f}, Easing::linear());
        c.transform.opacity.set_keyframe(0, 0.0f, Easing::bezier(0.3f, 0.0f, 0.6f, 1.0f));
        c.transform.opacity.set_keyframe(30, 1.0f, Easing::ease_in());
        c.transform.opacity.set_keyframe(90, 0.4f, Easing::linear());
        c.volume.set_keyframe(0, 0.2f, Easing::ease_in());
        c.volume.set_keyframe(50, 1.5f, Easing::ease_in_out());
        c.volume.set_keyframe(100, 0.5f, Easing::linear());
        models::EffectInstance vignette("vignette");
        vignette.params["amount"] = models::ScalarParam(0.1f);
        vignette.params["amount"].set_keyframe(20, 0.1f, Easing::ease_in_out());
        vignette.params["amount"].set_keyframe(80, 0.9f, Easing::linear());
        c.effects = {vignette, models::EffectInstance("grain")};
        c.speed_curve = models::ScalarParam::keyframed(
            {{0, 1.5f, Easing::ease_in_out()}, {400, 0.5f, Easing::ease_out()}, {1000, 1.2f, Easing::linear()}});
        c.denoise = true;
        c.preserve_pitch = false;
        c.fade_in = 6;
        c.fade_out = 8;
        c.crop = models::CropRect{0.1f, 0.0f, 0.8f, 1.0f};
        c.flip_h = true;
        c.beats = {20, 90, 150};
        whole = c;
        for (std::int64_t t = kStart; t < kStart + kLength; ++t) before.push_back(sample(whole, t));
    }

    // What timeline tick `t` of the clip trimmed to `length` ticks from
    // `start` plays: the volume it had, under the clip's fades, which a trim
    // keeps at the clip's edges.
    Sample at_edges(Sample was, std::int64_t start, std::int64_t length, std::int64_t t) const {
        was.gain = was.volume *
                   models::audio_gain_at(t - start, length, models::ScalarParam(1.0f), whole.fade_in, whole.fade_out);
        return was;
    }

    // Applies the command as the engine would and checks undo and redo give
    // back the file byte for byte. Returns the command's new clip, if any.
    std::optional<models::ClipId> apply_and_check_history(EditCommand command) {
        const std::string at_first = file_text(f.project);
        EditCtx ctx = f.ctx();
        auto done = dispatch(std::move(command), ctx);
        EXPECT_TRUE(done.has_value()) << (done ? "" : done.error().message());
        if (!done) return std::nullopt;
        std::optional<models::ClipId> created;
        if (const auto* edited = done->outcome.get_if<ApplyOutcome::Edited>()) {
            if (const auto* made = edited->change.get_if<EditChange::Created>()) created = made->id;
        }
        f.history.record_do(std::move(done->inverse));
        const std::string after = file_text(f.project);
        EXPECT_TRUE(undo_step(ctx));
        EXPECT_EQ(file_text(f.project), at_first) << "undo";
        EXPECT_TRUE(redo_step(ctx));
        EXPECT_EQ(file_text(f.project), after) << "redo";
        return created;
    }

    // Saves the project and opens the file again, as a user closing and
    // reopening it would.
    void reopen() {
        auto loaded = models::load_project_text(file_text(f.project));
        ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
        f.project = std::move(*loaded);
    }

    EditFixture f;
    models::TrackId track;
    models::TrackId other;
    models::ClipId id;
    models::Clip whole;
    std::vector<Sample> before;
};

TEST_F(KeepTest, SplitsKeepEveryTickAndStoreEveryProperty) {
    struct Case {
        const char* name;
        std::int64_t cut;  // clip-relative
    };
    const Case cases[] = {
        {"on a keyframe of the volume", 50}, {"on a keyframe of the opacity", 30}, {"between two keyframes", 37},
        {"in the first frame", 1},           {"in the last frame", kLength - 1},
    };
    Drift drift;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const auto right_id = apply_and_check_history(EditCommand::SplitClip{id, ticks(kStart + c.cut)});
        ASSERT_TRUE(right_id);
        const models::Clip& left = *f.project.clip(id);
        const models::Clip& right = *f.project.clip(*right_id);

        for (std::int64_t t = kStart; t < kStart + kLength; ++t) {
            const models::Clip* now = clip_at(f.project, track, t);
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(now->id, t < kStart + c.cut ? id : *right_id);
            expect_same(before[t - kStart], sample(*now, t), drift, t, 0);
        }

        expect_kept(left, whole);
        expect_kept(right, whole);
        EXPECT_EQ(left.link, whole.link);
        EXPECT_FALSE(right.link.has_value());
        // Each part keeps both fades, the share outside it hidden beyond its
        // edge.
        EXPECT_EQ(left.fade_in_ramp(), (models::FadeRamp{6, 0}));
        EXPECT_EQ(left.fade_out_ramp(), (models::FadeRamp{8, kLength - c.cut}));
        EXPECT_EQ(right.fade_in_ramp(), (models::FadeRamp{6, c.cut}));
        EXPECT_EQ(right.fade_out_ramp(), (models::FadeRamp{8, 0}));
        // Each part holds the whole's keyframes and speed curve unchanged,
        // on their moments, with its window into the whole.
        EXPECT_EQ(left.volume, whole.volume);
        EXPECT_EQ(left.transform, whole.transform);
        EXPECT_EQ(right.volume, shifted(whole.volume, c.cut));
        EXPECT_EQ(right.transform.opacity, shifted(whole.transform.opacity, c.cut));
        EXPECT_EQ(right.effects.front().params.at("amount"), shifted(whole.effects.front().params.at("amount"), c.cut));
        EXPECT_EQ(left.speed_curve, whole.speed_curve);
        EXPECT_EQ(right.speed_curve, whole.speed_curve);
        ASSERT_TRUE(left.window && right.window);
        EXPECT_EQ(left.window->offset, 0);
        EXPECT_EQ(right.window->offset, c.cut);
        EXPECT_EQ(right.window->duration, kLength);
    }
    std::cout << "split: largest value difference " << drift.value << ", largest source difference " << drift.source
              << " tick(s)\n";
}

TEST_F(KeepTest, StartTrimsKeepEveryTickLeftAndUndoRestores) {
    struct Case {
        const char* name;
        std::int64_t head;  // ticks trimmed off the start
        std::int64_t tail;  // ticks trimmed off the end
    };
    const Case cases[] = {
        {"between two keyframes", 17, 0}, {"onto a keyframe", 30, 0},
        {"past most keyframes", 95, 0},   {"both ends", 12, 25},
        {"the end only", 0, 40},
    };
    Drift drift;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::int64_t length = kLength - c.head - c.tail;
        ASSERT_TRUE(!apply_and_check_history(EditCommand::TrimClip{id, range(kStart + c.head, length)}));
        const models::Clip& trimmed = *f.project.clip(id);
        for (std::int64_t t = kStart + c.head; t < kStart + c.head + length; ++t)
            expect_same(at_edges(before[t - kStart], kStart + c.head, length, t), sample(trimmed, t), drift, t, 1);
        expect_kept(trimmed, whole);
        EXPECT_EQ(trimmed.fade_in, whole.fade_in);
        EXPECT_EQ(trimmed.fade_out, whole.fade_out);
        // Every keyframe stays, moved with the start; those trimmed away lie
        // before it.
        EXPECT_EQ(trimmed.volume, shifted(whole.volume, c.head));
        EXPECT_EQ(trimmed.transform.opacity, shifted(whole.transform.opacity, c.head));
        EXPECT_EQ(trimmed.transform.position, shifted(whole.transform.position, c.head));
        EXPECT_EQ(trimmed.effects.front().params.at("amount"),
                  shifted(whole.effects.front().params.at("amount"), c.head));
    }
    std::cout << "trim: largest value difference " << drift.value << ", largest source difference " << drift.source
              << " tick(s)\n";
}

TEST_F(KeepTest, ATrimTakenBackBringsBackEveryKeyframe) {
    struct Step {
        std::int64_t head;  // the clip's start, clip-relative to where it was
        std::int64_t tail;  // its end
        bool reopen;        // saved and opened again after this step
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a start trim between two keyframes and back", {{17, kLength, false}, {0, kLength, false}}},
        {"a start trim past most keyframes and back", {{95, kLength, false}, {0, kLength, false}}},
        {"a start trim, saved and opened, and back", {{40, kLength, true}, {0, kLength, false}}},
        {"two start trims, then back in two steps",
         {{12, kLength, false}, {55, kLength, true}, {30, kLength, false}, {0, kLength, false}}},
        {"both ends in, saved and opened, and back", {{33, 70, true}, {0, kLength, false}}},
        {"an end trim and back", {{0, 40, false}, {0, kLength, false}}},
    };
    Drift drift;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const Step& step : c.steps) {
            ASSERT_TRUE(
                !apply_and_check_history(EditCommand::TrimClip{id, range(kStart + step.head, step.tail - step.head)}));
            ASSERT_EQ(f.project.clip(id)->timeline, range(kStart + step.head, step.tail - step.head));
            if (step.reopen) reopen();
            // Inside the clip every tick shows and plays what it did, the
            // first one too, whose value comes from the hidden keyframes.
            const models::Clip& now = *f.project.clip(id);
            for (std::int64_t t = kStart + step.head; t < kStart + step.tail; ++t)
                expect_same(at_edges(before[t - kStart], kStart + step.head, step.tail - step.head, t), sample(now, t),
                            drift, t, 1);
        }
        const models::Clip& back = *f.project.clip(id);
        EXPECT_EQ(back.transform, whole.transform);
        EXPECT_EQ(back.volume, whole.volume);
        EXPECT_EQ(back.effects, whole.effects);
        EXPECT_EQ(back.speed_curve, whole.speed_curve);
    }
    std::cout << "trim and back: largest value difference " << drift.value << ", largest source difference "
              << drift.source << " tick(s)\n";
}

TEST_F(KeepTest, ACurvedClipTrimmedInAndBackOutPlaysWhatItPlayed) {
    // 200 ticks playing 150 source ticks through a curve from 0.5 up to 2.0
    // at the middle and down to 0.5 at the end, or through a preset.
    constexpr std::int64_t kCurvedLength = 200;
    const models::ScalarParam rise_and_fall = models::ScalarParam::keyframed(
        {{0, 0.5f, Easing::ease_in_out()}, {500, 2.0f, Easing::ease_in_out()}, {1000, 0.5f, Easing::linear()}});
    const models::ScalarParam hero = *models::speed_preset("hero");
    const models::ScalarParam ramp_up = *models::speed_preset("ramp_up");
    const models::ScalarParam constant(2.0f);
    struct Case {
        const char* name;
        const models::ScalarParam& curve;
        bool reversed;
        std::int64_t head;  // ticks trimmed off the start
        std::int64_t kept;  // ticks the trim keeps
    };
    const Case cases[] = {
        {"end, forward", rise_and_fall, false, 0, 100},
        {"end, reversed", rise_and_fall, true, 0, 100},
        {"start, forward", rise_and_fall, false, 100, 100},
        {"start, reversed", rise_and_fall, true, 100, 100},
        {"both ends of the hero ramp, forward", hero, false, 37, 126},
        {"both ends of the hero ramp, reversed", hero, true, 61, 77},
        {"to five ticks of a ramp up", ramp_up, false, 28, 5},
        {"to three ticks of a constant curve, reversed", constant, true, 150, 3},
    };
    Drift drift;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        models::Clip& clip = *f.project.timeline.clip_mut(id);
        clip.timeline = range(kStart, kCurvedLength);
        clip.content.as_media()->source = range(40, 150);
        clip.speed_curve = c.curve;
        clip.reversed = c.reversed;
        // The fades stay on the edges a trim moves and are shortened when the
        // trim keeps less than they last (covered on their own below); here
        // only what the curve plays is compared.
        clip.fade_in = 0;
        clip.fade_out = 0;
        const models::Clip curved = clip;
        std::vector<Sample> played;
        for (std::int64_t t = kStart; t < kStart + kCurvedLength; ++t) played.push_back(sample(curved, t));

        ASSERT_TRUE(!apply_and_check_history(EditCommand::TrimClip{id, range(kStart + c.head, c.kept)}));
        ASSERT_EQ(f.project.clip(id)->timeline, range(kStart + c.head, c.kept));
        for (std::int64_t t = kStart + c.head; t < kStart + c.head + c.kept; ++t)
            expect_same(played[t - kStart], sample(*f.project.clip(id), t), drift, t, 1);
        ASSERT_TRUE(!apply_and_check_history(EditCommand::TrimClip{id, range(kStart, kCurvedLength)}));
        const models::Clip& back = *f.project.clip(id);
        ASSERT_EQ(back.timeline, range(kStart, kCurvedLength));
        for (std::int64_t t = kStart; t < kStart + kCurvedLength; ++t)
            expect_same(played[t - kStart], sample(back, t), drift, t, 1);
        EXPECT_EQ(back.speed_curve, c.curve);
        const models::TimeRange& source = back.content.as_media()->source;
        EXPECT_LE(std::abs(source.start.value - 40), 1);
        EXPECT_LE(std::abs(source.duration.value - 150), 1);
    }
    std::cout << "curved trim and back: largest source difference " << drift.source << " tick(s)\n";
}

TEST_F(KeepTest, ACurvedClipTrimmedOutPastItsCurvePlaysOnAtTheSpeedOfItsEdge) {
    // The rise-and-fall curve over 200 ticks and 150 source ticks: its mean
    // is 1.25, so 0.5 at either edge plays 150 / 200 / 1.25 * 0.5 = 0.3
    // source ticks a tick.
    models::Clip& clip = *f.project.timeline.clip_mut(id);
    clip.timeline = range(100, 200);
    clip.content.as_media()->source = range(40, 150);
    clip.speed_curve = models::ScalarParam::keyframed(
        {{0, 0.5f, Easing::ease_in_out()}, {500, 2.0f, Easing::ease_in_out()}, {1000, 0.5f, Easing::linear()}});
    const models::Clip curved = clip;

    // 40 ticks more at each end: 12 source ticks more at each end.
    ASSERT_TRUE(!apply_and_check_history(EditCommand::TrimClip{id, range(60, 280)}));
    const models::Clip& out = *f.project.clip(id);
    ASSERT_EQ(out.timeline, range(60, 280));
    EXPECT_EQ(out.content.as_media()->source, range(28, 174));
    Drift drift;
    for (std::int64_t t = 100; t < 300; ++t)
        expect_same(at_edges(sample(curved, t), 60, 280, t), sample(out, t), drift, t, 1);
    for (std::int64_t t = 61; t < 340; ++t) {
        const std::int64_t step = (*out.source_time_at(ticks(t)))->value - (*out.source_time_at(ticks(t - 1)))->value;
        EXPECT_GE(step, 0) << t;
        EXPECT_LE(step, 2) << t;
    }
    // The shown curve is the one it had, both edges of it now inside.
    EXPECT_EQ(out.speed_curve, curved.speed_curve);
    EXPECT_FLOAT_EQ(out.own_speed_curve().sample_at(1000.0 * 40 / 280), 0.5f);
    EXPECT_FLOAT_EQ(out.own_speed_curve().sample_at(1000.0 * 240 / 280), 0.5f);
    // Taken back, the clip plays as it did.
    ASSERT_TRUE(!apply_and_check_history(EditCommand::TrimClip{id, range(100, 200)}));
    EXPECT_EQ(f.project.clip(id)->speed_curve, curved.speed_curve);
    EXPECT_EQ(f.project.clip(id)->content, curved.content);
}

TEST_F(KeepTest, ATrimShorterThanBothFadesKeepsThemAndUndoRestoresThem) {
    // Four ticks from tick 100 on: shorter than the fade-in (6) and the
    // fade-out (8), which the trim keeps at the clip's edges as they were.
    ASSERT_TRUE(!apply_and_check_history(EditCommand::TrimClip{id, range(kStart + 100, 4)}));
    const models::Clip& trimmed = *f.project.clip(id);
    EXPECT_EQ(trimmed.fade_in_ramp(), (models::FadeRamp{6, 0}));
    EXPECT_EQ(trimmed.fade_out_ramp(), (models::FadeRamp{8, 0}));
    EXPECT_EQ(trimmed.volume, shifted(whole.volume, 100));
    Drift drift;
    for (std::int64_t t = kStart + 100; t < kStart + 104; ++t)
        expect_same(at_edges(before[t - kStart], kStart + 100, 4, t), sample(trimmed, t), drift, t, 1);
}

TEST_F(KeepTest, APartOfASplitInsideAFadeTrimmedAndDraggedBackOutPlaysTheWholeFade) {
    // Cut inside the fade-in (6 ticks) and inside the fade-out (8): the
    // middle part holds a share of each, which it keeps through a trim in,
    // a save and a reopen, and plays whole once dragged out over the parts
    // taken away; every step undoes and redoes byte for byte. (A part keeps
    // only the keyframes of its own span, so the volume here is a constant
    // and the gain alone is compared.)
    f.project.timeline.clip_mut(id)->volume = models::ScalarParam(0.8f);
    const models::Clip faded = *f.project.clip(id);
    const auto middle = apply_and_check_history(EditCommand::SplitClip{id, ticks(kStart + 2)});
    ASSERT_TRUE(middle);
    const auto last = apply_and_check_history(EditCommand::SplitClip{*middle, ticks(kStart + kLength - 3)});
    ASSERT_TRUE(last);
    apply_and_check_history(EditCommand::RemoveClip{id});
    apply_and_check_history(EditCommand::RemoveClip{*last});
    struct Step {
        std::int64_t head;  // the part's start, clip-relative to the whole clip
        std::int64_t tail;  // its end
        bool reopen;
    };
    const Step steps[] = {{4, 110, true}, {20, 100, false}, {0, kLength, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE("trimmed to " + std::to_string(step.head) + ".." + std::to_string(step.tail));
        ASSERT_TRUE(
            !apply_and_check_history(EditCommand::TrimClip{*middle, range(kStart + step.head, step.tail - step.head)}));
        if (step.reopen) reopen();
        const models::Clip& now = *f.project.clip(*middle);
        // The fades the part holds a share of stay on their moments, so
        // every instant plays what it did on the whole clip.
        for (std::int64_t t = kStart + step.head; t < kStart + step.tail; ++t)
            EXPECT_NEAR(sample(now, t).gain, sample(faded, t).gain, 1e-6f) << "tick " << t;
    }
    const models::Clip& back = *f.project.clip(*middle);
    EXPECT_EQ(back.fade_in_ramp(), faded.fade_in_ramp());
    EXPECT_EQ(back.fade_out_ramp(), faded.fade_out_ramp());
    EXPECT_EQ(back.volume, faded.volume);
}

TEST_F(KeepTest, ACopyCarriesEveryPropertyWithANewIdAndNoLink) {
    struct Case {
        const char* name;
        bool other_track;
        std::int64_t start;
    };
    const Case cases[] = {
        {"a duplicate after the original", false, kStart + kLength},
        {"a paste on another track", true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const models::TrackId on = c.other_track ? other : track;
        const auto copy_id = apply_and_check_history(EditCommand::AddClipCopy{on, whole, ticks(c.start)});
        ASSERT_TRUE(copy_id);
        EXPECT_NE(*copy_id, id);
        const models::Clip& copy = *f.project.clip(*copy_id);
        models::Clip expected = whole;
        expected.id = *copy_id;
        expected.link.reset();
        expected.timeline.start = ticks(c.start);
        EXPECT_EQ(copy, expected);
        Drift drift;
        for (std::int64_t t = 0; t < kLength; ++t)
            expect_same(before[t], sample(copy, c.start + t), drift, c.start + t, 0);
        EXPECT_EQ(*f.project.clip(id), whole);
    }
}

TEST_F(KeepTest, ACopyOfMediaNoLongerInThePoolIsRefused) {
    models::Clip gone = whole;
    gone.content.as_media()->media = models::MediaId::next();
    const models::Project at_first = f.project;
    EditCtx ctx = f.ctx();
    EXPECT_FALSE(dispatch(EditCommand::AddClipCopy{other, gone, ticks(0)}, ctx));
    EXPECT_EQ(f.project, at_first);
}

}  // namespace
}  // namespace morvane::engine::testing

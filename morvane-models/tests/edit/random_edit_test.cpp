// Long random sequences of edits on random projects: the model's invariants
// hold after every step, every refused edit leaves the project exactly as it
// was, and what an edit returns for undo matches the state before it.

#include "edit_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>

namespace morvane::models::testing {
namespace {

// Three of these equal whole frames per second and one does not, so values in different rates
// seldom convert to whole ticks. random_project takes its timeline rate from the first or the last
// entry.
constexpr std::array<Rational, 4> kRates = {Rational{24, 1}, Rational{30, 1}, Rational{25, 1}, Rational{30000, 1001}};
// Video stands twice on purpose of the draw: pick is uniform over entries, so a track is video in
// 2 of 7 cases and each other listed kind in 1 of 7.
constexpr std::array<TrackKind, 7> kKinds = {TrackKind::Video,     TrackKind::Video,   TrackKind::Audio,
                                             TrackKind::Text,      TrackKind::Sticker, TrackKind::Effect,
                                             TrackKind::Adjustment};
constexpr std::array<std::string_view, 5> kEffectIds = {"gaussian_blur", "glow", "mirror", "grain", "unknown"};
constexpr std::array<std::string_view, 4> kTransitionIds = {"crossfade", "slide", "wipe_up", "fade"};
constexpr std::array<std::string_view, 6> kPresets = {"hero", "montage", "bullet", "ramp_up", "ramp_down", "x"};

// One engine feeds every draw, so a seed fixes the whole walk, and adding, dropping or reordering
// a single draw changes all that follows. The standard fixes the engine's output but not the
// distributions' algorithms, so another standard library may walk differently from the same seed.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    // Both ends are included, and lo must not exceed hi, or the distribution's behaviour is
    // undefined.
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(engine_);
    }
    // Uses up a draw whatever p is, so changing only a probability keeps the sequence aligned
    // until the first answer that differs.
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_) < p; }
    float real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine_); }
    int choose(std::discrete_distribution<int>& d) { return d(engine_); }
    // The container must not be empty: size 0 would ask between for the range 0 to -1. The result
    // is a reference into c, so with a temporary such as sorted_keys(...) it must be copied within
    // the same expression, as the callers returning by value do.
    template <class C>
    const auto& pick(const C& c) {
        // The size is cast to a signed type before 1 is subtracted.
        return c[static_cast<std::size_t>(between(0, static_cast<std::int64_t>(c.size()) - 1))];
    }

private:
    std::mt19937_64 engine_;
};

// Hash-map order depends on the id values, which depend on what ran
// before in the process; sorting keeps a seed's walk the same.
template <class Map>
auto sorted_keys(const Map& map) {
    std::vector<typename Map::key_type> keys;
    for (const auto& [key, value] : map) keys.push_back(key);
    std::ranges::sort(keys);
    return keys;
}

// Draws arguments for the operations: mostly plausible, sometimes unknown
// ids, other rates, out-of-range or non-finite values.
class Arguments {
public:
    // Keeps references, so both objects must outlive this one. Because the project is read at each
    // draw, later draws see the clips that earlier edits added or removed.
    Arguments(Random& rng, const Project& project) : rng_(rng), project_(project) {}

    // The 8% branch can pick the timeline's own rate again. With a 24/1 timeline that is one pick
    // in four, so about 6% of the results really differ.
    Rational rate() { return rng_.chance(0.92) ? project_.timeline.frame_rate : rng_.pick(kRates); }
    RationalTime tick() { return RationalTime{rng_.between(-20, horizon()), rate()}; }
    RationalTime amount() { return RationalTime{rng_.chance(0.05) ? 0 : rng_.between(-150, 150), rate()}; }
    // Only the start can have a foreign rate; the duration keeps the timeline's. Durations from -2
    // to 0 are included to try empty and negative ranges.
    TimeRange range() { return TimeRange{tick(), RationalTime{rng_.between(-2, 150), project_.timeline.frame_rate}}; }

    ClipId clip() {
        // The emptiness test has to come first, since pick needs an element. The random number is
        // not checked against the live ids, so callers must not assume that it is unknown; step
        // looks the id up instead.
        if (project_.timeline.clip_index.empty() || rng_.chance(0.1)) return ClipId(rng_.between(1, 1u << 30));
        return rng_.pick(sorted_keys(project_.timeline.clip_index));
    }
    // A clip for which `pred` holds, when there is one, most of the time.
    template <class Pred>
    ClipId clip_where(Pred pred) {
        std::vector<ClipId> fit;
        for (const auto& [id, track] : project_.timeline.tracks)
            for (const auto& [key, c] : track.clips)
                if (pred(track, c)) fit.push_back(key);
        if (fit.empty() || rng_.chance(0.25)) return clip();
        // Tracks and clips are visited in map order, so the matches are sorted for the same reason
        // as in sorted_keys.
        std::ranges::sort(fit);
        return rng_.pick(fit);
    }

    TrackId track() {
        if (project_.timeline.order.empty() || rng_.chance(0.08)) return TrackId(rng_.between(1, 1u << 30));
        // The order list has a sequence of its own that edits determine, so it needs no sorting
        // before the pick.
        return rng_.pick(project_.timeline.order);
    }
    MediaId media() {
        if (project_.media_pool.empty() || rng_.chance(0.08)) return MediaId(rng_.between(1, 1u << 30));
        return rng_.pick(sorted_keys(project_.media_pool));
    }
    // Goes over the end of the media by at most 3 frames. With length 100 and start 40 the
    // duration is 0 to 63, so the range ends at 103 at the latest. Starts of -2 and -1 and a
    // duration of 0 test the lower limits. An unknown media id gets a length of 100 and a random
    // rate.
    TimeRange source(MediaId id) {
        const MediaSource* m = project_.media(id);
        const Rational r = m && rng_.chance(0.93) ? m->frame_rate : rng_.pick(kRates);
        const std::int64_t length = m ? std::max<std::int64_t>(m->duration.value, 1) : 100;
        const std::int64_t start = rng_.between(-2, length);
        return TimeRange{RationalTime{start, r}, RationalTime{rng_.between(0, length - start + 3), r}};
    }

    // About 93% of the results lie between lo and hi. 4% are NaN, and 3% of the remaining 96% are
    // the huge value.
    float value(float lo, float hi) {
        if (rng_.chance(0.04)) return std::numeric_limits<float>::quiet_NaN();
        // The largest float is about 3.4e38, so under IEEE arithmetic this conversion gives
        // infinity.
        if (rng_.chance(0.03)) return static_cast<float>(1e39);
        return rng_.real(lo, hi);
    }

    Generator generator() {
        // Seven equally likely outcomes; 6 falls through to the default label.
        switch (rng_.between(0, 6)) {
            case 0: {
                Generator::Text text{"t", TextStyle{}};
                text.style.size = value(1.0f, 200.0f);
                if (rng_.chance(0.3)) text.style.shadow = TextShadow{{0, 0, 0, 255}, value(0, 1), value(0, 1)};
                return text;
            }
            case 1: return Generator::SolidColor{{1, 2, 3, 255}};
            case 2: return Generator::Shape{Shape::Ellipse, kOpaqueWhite, value(1, 900), value(1, 900)};
            case 3: return Generator::Sticker{};
            case 4: return Generator::Effect{};
            case 5: return Generator::Filter{};
            default: return Generator::Adjustment{};
        }
    }

    // A generator the track's kind accepts, most of the time.
    Generator generator_for(TrackId track_id) {
        const Track* t = project_.timeline.track(track_id);
        if (!t || rng_.chance(0.25)) return generator();
        // Video and audio tracks reach the default label and get a generator of random type. The
        // matching types here are built from default or fixed values, so NaN and infinity enter
        // only through generator().
        switch (t->kind) {
            case TrackKind::Text: return Generator::Text{"t", TextStyle{}};
            case TrackKind::Sticker: return Generator::Shape{};
            case TrackKind::Effect: return Generator::Effect{};
            case TrackKind::Filter: return Generator::Filter{};
            case TrackKind::Adjustment: return Generator::Adjustment{};
            default: return generator();
        }
    }

    // A track of one of `kinds`, when there is one, most of the time.
    TrackId track_of_kind(std::initializer_list<TrackKind> kinds) {
        // Filled in timeline order, which is the same for a given seed, so unlike clip_where no
        // sort is needed.
        std::vector<TrackId> fit;
        for (TrackId id : project_.timeline.order)
            if (const Track* t = project_.timeline.track(id); t && std::ranges::find(kinds, t->kind) != kinds.end())
                fit.push_back(id);
        // The fallback track() may return a track of another kind or an unknown id, which gives
        // the operations something to refuse.
        if (fit.empty() || rng_.chance(0.2)) return track();
        return rng_.pick(fit);
    }

    // Mostly just after the track's content, so adds often fit.
    RationalTime start_on(TrackId track_id) {
        const Track* t = project_.timeline.track(track_id);
        if (!t || rng_.chance(0.4)) return tick();
        // With content ending at tick 120 the start is 120 to 130. An offset of 0, one case in 11,
        // makes the new clip abut the last one, which gives the transition operations pairs to
        // work on.
        return RationalTime{t->content_end() + rng_.between(0, 10), rate()};
    }

    ClipParam param() {
        // The cast relies on the enumerators covering 0 to 7, so a change to ClipParam::Kind needs
        // a matching change of this range.
        const auto kind = static_cast<ClipParam::Kind>(rng_.between(0, 7));
        if (kind == ClipParam::Kind::Effect)
            return ClipParam::effect_param(static_cast<std::uint32_t>(rng_.between(0, 2)),
                                           static_cast<std::uint32_t>(rng_.between(0, 2)));
        return ClipParam{kind};
    }
    ParamValue param_value() {
        // The shape is drawn without looking at the parameter it will be used for, so a pair of
        // numbers can meet a scalar parameter and the other way round.
        if (rng_.chance(0.5)) return ParamValue::vec2(value(-1, 1), value(-1, 1));
        return ParamValue::scalar(value(-0.5f, 4.0f));
    }
    Easing easing() {
        switch (rng_.between(0, 4)) {
            case 0: return Easing::linear();
            case 1: return Easing::ease_in();
            case 2: return Easing::ease_in_out();
            case 3: return Easing::bezier(0.25f, 0.1f, 0.25f, 1.0f);
            // Only this case passes a drawn control value, which may be below 0, above 1 or not
            // finite; the other four are fixed curves.
            default: return Easing::bezier(value(-0.5f, 1.5f), 0.0f, 0.5f, 1.0f);
        }
    }
    // Yields a preset in 40% of the calls, a constant in 18% (30% of the rest) and a keyframe list
    // in 42%. A preset name without a curve becomes a constant 1.
    ScalarParam curve() {
        if (rng_.chance(0.4)) {
            const std::optional<ScalarParam> preset = speed_preset(rng_.pick(kPresets));
            return preset ? *preset : ScalarParam(1.0f);
        }
        if (rng_.chance(0.3)) return ScalarParam(value(0.0f, 3.0f));
        ScalarParam::KeyframeList keys;
        // Times may start below 0, and a step of -10 to 0 makes the next key equal to or earlier
        // than the one before. With a count of 0 the list stays empty. check_param rejects all but
        // the negative times if such a list ends up in a clip.
        std::int64_t t = rng_.between(-5, 100);
        for (int i = rng_.between(0, 4); i > 0; --i) {
            keys.push_back({t, value(0.03f, 3.0f), easing()});
            t += rng_.between(-10, 500);
        }
        return ScalarParam::keyframed(std::move(keys));
    }

    // Reaches 50 ticks past the timeline's current duration, so some ticks fall after all content.
    std::int64_t horizon() const { return project_.timeline.duration().value + 50; }

private:
    Random& rng_;
    const Project& project_;
};

// ---------------------------------------------------------------- invariants

template <class T>
void check_param(const Param<T>& p, const std::string& what) {
    // A constant has no keyframes and passes as it is. The strict comparison rejects equal times
    // as well as descending ones. A failed ASSERT leaves only this function, so check_invariants
    // goes on to its next check.
    if (const auto* keys = p.keyframes()) {
        ASSERT_FALSE(keys->empty()) << what;
        for (std::size_t i = 1; i < keys->size(); ++i) ASSERT_LT((*keys)[i - 1].t, (*keys)[i].t) << what;
    }
}

// Returns void because the ASSERT macros need it. Callers wrap the call in
// ASSERT_NO_FATAL_FAILURE, without which the test would carry on after a failure in here.
void check_invariants(const Project& p) {
    const Timeline& tl = p.timeline;
    std::set<ClipId> ids;
    std::size_t clip_count = 0;
    // Equal sizes, together with each track id appearing exactly once in the order below, mean
    // that the order holds every track and no stale or repeated id.
    ASSERT_EQ(tl.order.size(), tl.tracks.size());
    for (const auto& [track_id, track] : tl.tracks) {
        ASSERT_EQ(track.id, track_id);
        ASSERT_EQ(std::count(tl.order.begin(), tl.order.end(), track_id), 1);
        const std::vector<const Clip*> ordered = track.clips_ordered();
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            const Clip& c = *ordered[i];
            const std::string what = debug(c.id);
            ++clip_count;
            // The set spans all tracks, so a clip held by two tracks fails here and not only a
            // repeat within one.
            ASSERT_TRUE(ids.insert(c.id).second) << "duplicate " << what;
            ASSERT_EQ(track.clips.find(c.id)->first, c.id) << what;
            // The clip index names the holding track.
            const auto indexed = tl.clip_index.find(c.id);
            ASSERT_NE(indexed, tl.clip_index.end()) << what;
            ASSERT_EQ(indexed->second, track_id) << what;
            ASSERT_TRUE(accepts_content(track.kind, c.content)) << what;
            ASSERT_EQ(c.timeline.start.rate, tl.frame_rate) << what;
            // The overlap check below leans on this: when every clip has at least one tick and
            // ends no later than its neighbour starts, comparing neighbours rules out overlap
            // between distant clips too.
            ASSERT_GE(c.timeline.duration.value, 1) << what;
            // No overlaps: each clip ends at or before the next one starts.
            if (i + 1 < ordered.size()) {
                ASSERT_LE(end_ticks(c.timeline), ordered[i + 1]->timeline.start.value) << what;
            }
            ASSERT_GT(c.speed.num, 0) << what;
            ASSERT_GT(c.speed.den, 0) << what;
            if (const auto* m = c.content.as_media()) {
                const MediaSource* source = p.media(m->media);
                // Must stay a fatal check, since the lines below dereference the source.
                ASSERT_NE(source, nullptr) << what;
                ASSERT_EQ(m->source.start.rate, source->frame_rate) << what;
                ASSERT_GE(m->source.start.value, 0) << what;
                ASSERT_GE(m->source.duration.value, 1) << what;
                // Images are free of the end limit but still need a start of 0 or more and at
                // least one frame. For a source of 100 frames that is not an image, start 40 with
                // duration 60 passes and 61 fails.
                if (!source->is_image) {
                    ASSERT_LE(m->source.start.value + m->source.duration.value, source->duration.value) << what;
                }
                ASSERT_TRUE(std::is_sorted(c.beats.begin(), c.beats.end())) << what;
            }
            check_param(c.transform.position, what + " position");
            check_param(c.transform.anchor_point, what + " anchor");
            check_param(c.transform.scale, what + " scale");
            check_param(c.transform.rotation, what + " rotation");
            check_param(c.transform.opacity, what + " opacity");
            check_param(c.volume, what + " volume");
            check_param(c.speed_curve, what + " speed curve");
            ASSERT_TRUE(c.speed_curve.for_each_value(check_speed_curve_value)) << what;
            ASSERT_TRUE(c.transform.sample(0).validate()) << what;
            ASSERT_TRUE(c.crop.validate()) << what;
            for (const EffectInstance& e : c.effects) ASSERT_TRUE(e.validate()) << what;
        }
        // Each left clip may carry one transition per track. Whether its two clips still abut is
        // not checked, because dead transitions may stay until prune_dead_transitions runs.
        std::set<ClipId> lefts;
        for (const Transition& t : track.transitions) ASSERT_TRUE(lefts.insert(t.left).second);
    }
    // Every clip was found in the index above, so equal counts prove that the index has no entries
    // left over from removed clips.
    ASSERT_EQ(tl.clip_index.size(), clip_count);
}

// ---------------------------------------------------------------- the walk

Project random_project(Random& rng) {
    // Media and tracks come first because the argument draws pick from them. The 30 adds that
    // follow may be refused and their results are ignored, so the starting project holds at most
    // 30 clips.
    Project p("random", rng.chance(0.7) ? Rational{24, 1} : Rational{30000, 1001});
    for (int i = rng.between(1, 3); i > 0; --i) {
        const bool image = rng.chance(0.2);
        const Rational r = rng.pick(kRates);
        // The duration is given in the media's own rate, the rate in which check_invariants
        // expects each clip's source range.
        p.add_media(MediaSource{MediaId::next(), "/m/" + std::to_string(i), 64, 64, r,
                                RationalTime{rng.between(2, 600), r}, true, image});
    }
    for (int i = rng.between(1, 5); i > 0; --i)
        (void)p.timeline.add_track(Track(TrackId::next(), rng.pick(kKinds), "t"));
    Arguments args(rng, p);
    for (int i = 0; i < 30; ++i) {
        if (rng.chance(0.5)) {
            // Track and media are drawn on their own because the source range depends on the media
            // and the start on the track.
            const TrackId track = args.track_of_kind({TrackKind::Video, TrackKind::Audio});
            const MediaId media = args.media();
            (void)add_clip(p, track, media, args.source(media), args.start_on(track));
        } else {
            const TrackId track = args.track();
            (void)add_generated(
                p, track, args.generator_for(track),
                TimeRange{args.start_on(track), RationalTime{rng.between(1, 100), p.timeline.frame_rate}});
        }
    }
    return p;
}

// No error means that the operation passed. The name is the key of the final tally, so each
// operation needs a distinct one.
struct Outcome {
    std::optional<ModelError> error;
    std::string name;
};

// Applies one random operation and checks what it returns for undo against
// the project before it.
Outcome step(Random& rng, Project& p, const Project& before) {
    // This function returns a value, so its checks use EXPECT; ASSERT would not compile here. The
    // draws read the live project, which still equals the earlier copy until the operation runs.
    Arguments args(rng, p);
    // Adds and splits come often and removals rarely, so the projects keep
    // enough clips (and abutting pairs) to edit.
    static constexpr std::array<int, 28> kWeights = {6, 5, 3, 3, 4, 1, 2, 1, 2, 1, 2, 2, 1, 1,
                                                     2, 1, 2, 1, 2, 3, 3, 2, 1, 2, 3, 1, 2, 1};
    // The position of a weight is the case number in the switch below. The weights add up to 60,
    // so add_clip (6) comes in 10% of the steps and remove_clip (1) in under 2%. A new operation
    // needs a weight, a case and a higher count at the end of the test.
    std::discrete_distribution<int> choose(kWeights.begin(), kWeights.end());
    const int op = rng.choose(choose);
    ClipId clip;
    // These numbers repeat case labels below and must change with them. Without the aimed choice,
    // removing keyframes, effects or transitions would mostly meet clips that have none.
    if (op == 20) {
        clip = args.clip_where([](const Track&, const Clip& c) {
            return c.volume.is_keyframed() || c.transform.position.is_keyframed() || c.transform.scale.is_keyframed() ||
                   c.transform.opacity.is_keyframed() || std::ranges::any_of(c.effects, [](const EffectInstance& e) {
                       return std::ranges::any_of(e.params, [](const auto& kv) { return kv.second.is_keyframed(); });
                   });
        });
    } else if (op == 22 || op == 23) {
        clip = args.clip_where([](const Track&, const Clip& c) { return !c.effects.empty(); });
    } else if (op == 25 || op == 26) {
        clip = args.clip_where([](const Track& t, const Clip& c) { return t.transition_at(c.id) != nullptr; });
    } else {
        clip = args.clip();
    }
    // Null when the id is unknown. It points into the untouched copy, so it stays valid while the
    // live project changes. The checks under a passed result dereference it without a test, since
    // an edit of an unknown clip is expected to be refused.
    const Clip* old = before.clip(clip);
    switch (op) {
        case 0: {
            const TrackId track = args.track_of_kind({TrackKind::Video, TrackKind::Audio});
            const MediaId media = args.media();
            const auto r = add_clip(p, track, media, args.source(media), args.start_on(track));
            if (r) {
                // The returned id must be new: no clip had it before the add.
                EXPECT_FALSE(before.clip(*r));
            }
            return {error_of(r), "add_clip"};
        }
        case 1: {
            const TrackId track = args.track();
            const TimeRange range{args.start_on(track), RationalTime{rng.between(-1, 100), p.timeline.frame_rate}};
            const auto r = add_generated(p, track, args.generator_for(track), range);
            if (r) {
                EXPECT_FALSE(before.clip(*r));
            }
            return {error_of(r), "add_generated"};
        }
        case 2: {
            const auto r = move_clip(p, clip, args.track(), args.tick());
            if (r) {
                // A move may change track and start, but not length.
                EXPECT_EQ(p.clip(clip)->timeline.duration.value, old->timeline.duration.value);
            }
            return {error_of(r), "move_clip"};
        }
        case 3: {
            TimeRange range = args.range();
            // Mostly stays near the clip so that some trims fit. For a clip at 100 with 40 ticks,
            // the start becomes 70 to 130 and the duration 10 to 70.
            if (old && rng.chance(0.7))
                range =
                    TimeRange{RationalTime{old->timeline.start.value + rng.between(-30, 30), args.rate()},
                              RationalTime{old->timeline.duration.value + rng.between(-30, 30), p.timeline.frame_rate}};
            return {error_of(trim_clip(p, clip, range)), "trim_clip"};
        }
        case 4: {
            RationalTime at = args.tick();
            // Covers both edges and one tick beyond each: a clip at 100 with 40 ticks gets a split
            // point from 99 to 141.
            if (old && rng.chance(0.7))
                at = RationalTime{old->timeline.start.value + rng.between(-1, old->timeline.duration.value + 1),
                                  args.rate()};
            const auto r = split_clip(p, clip, at);
            if (r) {
                EXPECT_FALSE(before.clip(*r));
                // The left part keeps the id, and the new right part must end where the whole clip
                // ended.
                EXPECT_EQ(p.clip(clip)->id, clip);
                EXPECT_EQ(end_ticks(p.clip(*r)->timeline), end_ticks(old->timeline));
            }
            return {error_of(r), "split_clip"};
        }
        case 5: {
            const auto r = remove_clip(p, clip);
            // An unknown clip gives an empty result and not an error, so this operation reports a
            // pass either way.
            EXPECT_EQ(r.has_value(), old != nullptr);
            if (r) {
                EXPECT_EQ(*r, *old);
            }
            return {std::nullopt, "remove_clip"};
        }
        case 6: {
            const TrackId track = args.track();
            const RationalTime amount = args.amount();
            const auto r = shift_clips(p, track, args.tick(), amount);
            // Undo: shift back from the returned start. Clips may sit at
            // negative starts (an add or a trim may put them there), but no
            // shift moves a clip below 0, so only shifts that started at or
            // after 0 can be undone this way.
            if (r && *r && (*r)->value - amount.value >= 0) {
                // A returned start of 50 after a shift by 30 means that the clips began at 20, so
                // shifting by -30 from 50 restores them. A returned 25 would mean -5, which the
                // condition leaves out. The work is done on a copy to keep the live walk as it is.
                Project undone = p;
                const auto back = shift_clips(undone, track, **r, RationalTime{-amount.value, amount.rate});
                EXPECT_TRUE(back && undone == before)
                    << "shift undo " << (back ? "" : back.error().message()) << " amount " << amount.value;
            }
            return {error_of(r), "shift_clips"};
        }
        case 7: {
            const auto r = ripple_delete(p, clip);
            if (r) {
                EXPECT_EQ(*r, *old);
            }
            if (r && r->timeline.start.value >= 0) {
                // Undo: shift the later clips back, then put the clip in again.
                Project undone = p;
                // Taken from the earlier copy, because the live project no longer holds the clip.
                const TrackId track = *before.timeline.track_of(clip);
                const bool any_later = std::ranges::any_of(undone.timeline.track(track)->clips, [&](const auto& kv) {
                    return kv.second.timeline.start.value >= r->timeline.start.value;
                });
                // Equality counts as later: a clip that abutted the removed one now starts exactly
                // at its old start.
                if (any_later) {
                    // The gap must be open before the clip returns, or the two would overlap. If
                    // 100 to 140 was removed, the clip once at 140 now sits at 100, and shifting
                    // from 100 by 40 puts it back.
                    const auto back = shift_clips(undone, track, r->timeline.start, r->timeline.duration);
                    // The message is evaluated only when the expectation fails, so error() is not
                    // called on a success.
                    EXPECT_TRUE(back) << back.error().message() << " " << r->timeline.duration.rate.num << "/"
                                      << r->timeline.duration.rate.den << " " << r->timeline.duration.value;
                }
                // Puts back the returned clip itself, id included; the free add_clip would create
                // a clip with a new id.
                EXPECT_TRUE(undone.timeline.add_clip(track, *r));
                EXPECT_TRUE(undone == before) << "ripple undo";
            }
            return {error_of(r), "ripple_delete"};
        }
        case 8: {
            ClipTransform t{
                {args.value(-1, 1), args.value(-1, 1)}, {0.5f, 0.5f}, args.value(-0.2f, 3), 0, args.value(-0.1f, 1.1f)};
            std::optional<RationalTime> at;
            if (rng.chance(0.5)) at = args.tick();
            return {error_of(set_transform(p, clip, t, at)), "set_transform"};
        }
        case 9: {
            const CropRect crop{args.value(-0.1f, 0.5f), args.value(-0.1f, 0.5f), args.value(0, 1), args.value(0, 1)};
            return {error_of(set_clip_crop(p, clip, crop, rng.chance(0.5), rng.chance(0.5))), "set_clip_crop"};
        }
        case 10: {
            const std::optional<TrackId> track = p.timeline.track_of(clip);
            return {error_of(set_generator(p, clip, track ? args.generator_for(*track) : args.generator())),
                    "set_generator"};
        }
        case 11: {
            std::optional<float> volume;
            if (rng.chance(0.6)) volume = args.value(-1, 11);
            const RationalTime in{rng.between(-5, 80), args.rate()};
            const RationalTime out{rng.between(-5, 80), args.rate()};
            return {error_of(set_clip_audio(p, clip, volume, in, out)), "set_clip_audio"};
        }
        case 12: {
            // Drawn unsorted, with possible negatives and repeats, while check_invariants demands
            // a sorted list on media clips afterwards.
            std::vector<std::int64_t> beats;
            for (int i = rng.between(0, 6); i > 0; --i) beats.push_back(rng.between(-10, 700));
            const auto r = set_clip_beats(p, clip, beats);
            if (r) {
                EXPECT_EQ(*r, old->beats);
            }
            return {error_of(r), "set_clip_beats"};
        }
        case 13: return {error_of(set_clip_pitch(p, clip, rng.chance(0.5))), "set_clip_pitch"};
        case 14: {
            // Zero and negative parts are included on both sides. Of the 42 possible pairs, 20
            // have both parts above 0, as check_invariants requires of a stored speed.
            const Rational speed{static_cast<std::int32_t>(rng.between(-1, 5)),
                                 static_cast<std::int32_t>(rng.between(-1, 4))};
            return {error_of(set_clip_speed(p, clip, speed, rng.chance(0.5))), "set_clip_speed"};
        }
        case 15: {
            const auto r = set_clip_denoise(p, clip, rng.chance(0.5));
            if (r) {
                EXPECT_EQ(*r, old->denoise);
            }
            return {error_of(r), "set_clip_denoise"};
        }
        case 16: {
            std::optional<ScalarParam> curve;
            if (rng.chance(0.8)) curve = args.curve();
            return {error_of(set_clip_speed_curve(p, clip, curve)), "set_clip_speed_curve"};
        }
        case 17: {
            RationalTime at = args.tick();
            if (old && rng.chance(0.6))
                at = RationalTime{old->timeline.start.value + rng.between(-2, old->timeline.duration.value + 1),
                                  args.rate()};
            const auto r = keyframe_tick(p, clip, at);
            if (r) {
                // Keyframe times count from the clip's start: tick 105 on a clip that starts at
                // 100 gives 5.
                EXPECT_EQ(*r, at.value - old->timeline.start.value);
            }
            return {error_of(r), "keyframe_tick"};
        }
        case 18: return {error_of(set_param_constant(p, clip, args.param(), args.param_value())), "set_param_constant"};
        case 19: {
            RationalTime at = args.tick();
            // The window of nine ticks is small on purpose of the test, so repeated steps on one
            // clip also land on ticks that already have a keyframe.
            if (old && rng.chance(0.8))
                at = RationalTime{old->timeline.start.value + rng.between(0, 8), p.timeline.frame_rate};
            return {error_of(set_param_keyframe(p, clip, args.param(), at, args.param_value(), args.easing())),
                    "set_param_keyframe"};
        }
        case 20: {
            RationalTime at = args.tick();
            ClipParam param = args.param();
            // Mostly aim at a keyframe the clip has.
            std::vector<std::pair<ClipParam, std::int64_t>> keys;
            if (old) {
                // A template because the curves hold different value types; only the parameter and
                // the clip-relative time are kept.
                auto collect = [&]<class T>(ClipParam which, const Param<T>& curve) {
                    if (const auto* list = curve.keyframes())
                        for (const Keyframe<T>& k : *list) keys.emplace_back(which, k.t);
                };
                collect(ClipParam::Position, old->transform.position);
                collect(ClipParam::Scale, old->transform.scale);
                collect(ClipParam::Opacity, old->transform.opacity);
                collect(ClipParam::Volume, old->volume);
                for (std::uint32_t e = 0; e < old->effects.size(); ++e) {
                    const EffectSpec* spec = effect_spec(old->effects[e].effect_id);
                    // Effect parameters are stored by id but addressed by their index in the spec,
                    // so the spec is walked to find the index. Without a spec the loop does not
                    // run.
                    for (std::uint32_t i = 0; spec && i < spec->params.size(); ++i)
                        if (auto it = old->effects[e].params.find(spec->params[i].id);
                            it != old->effects[e].params.end())
                            collect(ClipParam::effect_param(e, i), it->second);
                }
            }
            if (!keys.empty() && rng.chance(0.8)) {
                const auto& [which, tick] = rng.pick(keys);
                param = which;
                // The stored time counts from the clip's start, so the start is added. Keys exist
                // only if the clip was found, which makes the dereference valid.
                at = RationalTime{old->timeline.start.value + tick, p.timeline.frame_rate};
            }
            return {error_of(remove_param_keyframe(p, clip, param, at)), "remove_param_keyframe"};
        }
        case 21: {
            const auto r = add_effect(p, clip, rng.pick(kEffectIds));
            if (r) {
                // The new effect goes to the end of the list, so its index equals the old count.
                EXPECT_EQ(*r, old->effects.size());
            }
            return {error_of(r), "add_effect"};
        }
        case 22:
            return {error_of(remove_effect(p, clip, static_cast<std::uint32_t>(rng.between(0, 2)))), "remove_effect"};
        case 23:
            return {error_of(set_effect_param(p, clip, static_cast<std::uint32_t>(rng.between(0, 2)),
                                              static_cast<std::uint32_t>(rng.between(0, 2)), args.value(-0.2f, 1.5f))),
                    "set_effect_param"};
        case 24: return {error_of(add_transition(p, clip, rng.pick(kTransitionIds))), "add_transition"};
        case 25: return {error_of(remove_transition(p, clip)), "remove_transition"};
        case 26: return {error_of(set_transition_duration(p, clip, rng.between(-10, 100))), "set_transition_duration"};
        default: {
            // The bookkeeping round trip: snapshot, prune, restore.
            const TransitionSnapshot snapshot = transitions_snapshot(p);
            // Must run before the prune, while the snapshot still describes the live project.
            EXPECT_EQ(has_transitions(p), std::ranges::any_of(snapshot, [](auto& s) { return !s.second.empty(); }));
            (void)prune_dead_transitions(p);
            for (const auto& [id, track] : p.timeline.tracks)
                for (const Transition& t : track.transitions) EXPECT_TRUE(track.clips_abut(t.left, t.right));
            restore_transitions(p, snapshot);
            EXPECT_TRUE(p == before) << "restore";
            return {std::nullopt, "transitions round trip"};
        }
    }
}

TEST(RandomEdits, InvariantsHoldAndRefusalsChangeNothing) {
    constexpr int kSeeds = 16;
    constexpr int kSteps = 400;
    std::map<std::string, std::pair<int, int>> tally;  // name -> (passed, refused)
    for (int seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        // The product wraps at 64 bits. As the factor is odd, different seeds still give different
        // engine seeds.
        Random rng(static_cast<std::uint64_t>(seed) * 0x9E3779B97F4A7C15ull);
        Project p = random_project(rng);
        ASSERT_NO_FATAL_FAILURE(check_invariants(p));
        for (int i = 0; i < kSteps; ++i) {
            // A full copy at each step, taken after any prune of the previous one. Both the
            // refusal check and the undo checks compare with it.
            const Project before = p;
            const Outcome outcome = step(rng, p, before);
            // The name is known only after the step, so failures reported inside step carry the
            // seed but not this trace.
            SCOPED_TRACE(::testing::Message() << "step " << i << " " << outcome.name);
            if (outcome.error) {
                ++tally[outcome.name].second;
                ASSERT_TRUE(p == before) << "refused with \"" << outcome.error->message() << "\" but changed";
            } else {
                ++tally[outcome.name].first;
            }
            ASSERT_NO_FATAL_FAILURE(check_invariants(p));
            // The engine prunes after structural edits; do it now and then.
            if (rng.chance(0.3)) (void)prune_dead_transitions(p);
        }
    }
    // Every operation both passed and was refused somewhere, so the walk
    // really exercises both paths.
    for (const auto& [name, counts] : tally) {
        // These two report no error in any case, so their refused count stays 0.
        if (name == "remove_clip" || name == "transitions round trip") continue;
        EXPECT_GT(counts.first, 0) << name << " never passed";
        EXPECT_GT(counts.second, 0) << name << " never refused";
    }
    // An entry appears when its operation first runs, so this also fails if one of the 28 cases
    // was not drawn in the 6400 steps or if two share a name.
    EXPECT_EQ(tally.size(), 28u);
}

}  // namespace
}  // namespace morvane::models::testing

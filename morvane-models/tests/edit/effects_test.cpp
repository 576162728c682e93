// Effects on clips, transitions between clips, and the transition
// bookkeeping around edits that move clips apart.

#include "edit_fixture.hpp"

#include <gtest/gtest.h>

namespace morvane::models::testing {
namespace {

// `kNoClip` appears in neither a track nor the clip index, while `kOrphan` is put into the index
// by hand and points at `kGoneTrack`. The two keep "no such clip" apart from "the index and the
// tracks disagree", which several edits answer with different errors.
const ClipId kNoClip(999999);
const TrackId kGoneTrack(999998);
const ClipId kOrphan(999997);

TEST(EffectRefusals, AddRemoveAndSetEffects) {
    Stage s;
    // An index entry with no stored clip behind it. `add_effect` follows the entry and reports the
    // missing track, whereas `remove_effect` reports the clip id itself, so the two lookups must
    // not be merged without changing an error.
    s.project.timeline.clip_index.emplace(kOrphan, kGoneTrack);
    // Position 0 is the vignette and position 1 the glow, so 2 is the first position past the end.
    // The effects are stored directly, which keeps the refusal rows independent of `add_effect`
    // succeeding.
    s.clip(s.a).effects = {EffectInstance("vignette"), EffectInstance("glow")};
    s.clip(s.audio).effects = {EffectInstance("vignette")};
    // Where a row carries two faults, the expected error fixes the order of checks. Adding tests
    // the effect name before the clip, and setting tests the clip, then the effect position, then
    // the parameter position and its value. For example, 99.0f at position 2 reports the position,
    // not the value.
    expect_refusals(
        s.project,
        {
            {"add: unknown effect beats an unknown clip",
             [&](Project& p) { return error_of(add_effect(p, kNoClip, "blur")); },
             param_error("unknown effect 'blur'")},
            {"add: ids are case-sensitive", [&](Project& p) { return error_of(add_effect(p, s.a, "Vignette")); },
             param_error("unknown effect 'Vignette'")},
            {"add: unknown clip", [&](Project& p) { return error_of(add_effect(p, kNoClip, "grain")); },
             ModelError::unknown_clip(kNoClip)},
            {"add: indexed on a missing track", [&](Project& p) { return error_of(add_effect(p, kOrphan, "grain")); },
             ModelError::unknown_track(kGoneTrack)},
            {"add: audio track", [&](Project& p) { return error_of(add_effect(p, s.audio, "grain")); },
             ModelError::track_kind_mismatch(s.a1, TrackKind::Audio)},
            {"remove: unknown clip beats the position",
             [&](Project& p) { return error_of(remove_effect(p, kNoClip, 9)); }, ModelError::unknown_clip(kNoClip)},
            {"remove: indexed on a missing track is an unknown clip",
             [&](Project& p) { return error_of(remove_effect(p, kOrphan, 0)); }, ModelError::unknown_clip(kOrphan)},
            {"remove: position 5 of two", [&](Project& p) { return error_of(remove_effect(p, s.a, 5)); },
             param_error("effect index 5 out of range")},
            {"remove: position 2 of two", [&](Project& p) { return error_of(remove_effect(p, s.a, 2)); },
             param_error("effect index 2 out of range")},
            {"remove: clip without effects", [&](Project& p) { return error_of(remove_effect(p, s.b, 0)); },
             param_error("effect index 0 out of range")},
            {"set: unknown clip", [&](Project& p) { return error_of(set_effect_param(p, kNoClip, 0, 0, 0.5f)); },
             ModelError::unknown_clip(kNoClip)},
            {"set: position out of range beats a bad value",
             [&](Project& p) { return error_of(set_effect_param(p, s.a, 2, 0, 99.0f)); },
             param_error("effect index 2 out of range")},
            {"set: parameter position out of range",
             [&](Project& p) { return error_of(set_effect_param(p, s.a, 1, 2, 0.5f)); },
             param_error("effect 'glow' has no parameter at index 2")},
            {"set: value above the maximum", [&](Project& p) { return error_of(set_effect_param(p, s.a, 1, 1, 4.5f)); },
             param_error("intensity = 4.5 out of range [0, 4]")},
            {"set: value narrowed from a double to infinity",
             [&](Project& p) { return error_of(set_effect_param(p, s.a, 0, 0, static_cast<float>(1e39))); },
             param_error("amount = inf out of range [0, 1]")},
        });
}

TEST(EffectRefusals, AddRemoveAndResizeTransitions) {
    Stage s;
    s.project.timeline.clip_index.emplace(kOrphan, kGoneTrack);
    // A gap of one tick between `c` and a fourth clip.
    const ClipId d = Stage::ok(add_clip(s.project, s.v1, s.media24, range_at({24, 1}, 0, 10), tl(341)));
    // Stored directly because `b` ends at 200 and `c` starts at 300, a gap that `add_transition`
    // would refuse. It gives `c` a transition on its left side, so the row that removes from `c`
    // proves that a transition belongs to its left clip alone.
    s.project.timeline.track_mut(s.v1)->transitions.push_back({s.b, s.c, "slide", 10});
    // The orphan id ends in these two messages instead of an unknown clip or track error: with its
    // track missing, it simply has no transition and no neighbour. Only an id absent from the
    // index, `kNoClip`, is reported as unknown.
    const ModelError no_transition = param_error("clip has no transition at its right junction");
    const ModelError no_neighbour = param_error("clip has no abutting clip to its right");
    expect_refusals(
        s.project,
        {
            {"add: unknown kind beats an unknown clip",
             [&](Project& p) { return error_of(add_transition(p, kNoClip, "dissolve")); },
             param_error("unknown transition 'dissolve'")},
            {"add: unknown clip", [&](Project& p) { return error_of(add_transition(p, kNoClip, "crossfade")); },
             ModelError::unknown_clip(kNoClip)},
            {"add: indexed on a missing track",
             [&](Project& p) { return error_of(add_transition(p, kOrphan, "crossfade")); }, no_neighbour},
            {"add: a gap of one tick", [&](Project& p) { return error_of(add_transition(p, s.c, "crossfade")); },
             no_neighbour},
            {"add: the last clip of a track", [&](Project& p) { return error_of(add_transition(p, d, "crossfade")); },
             no_neighbour},
            {"add: neighbours on other tracks do not count",
             [&](Project& p) { return error_of(add_transition(p, s.title, "crossfade")); }, no_neighbour},
            {"remove: unknown clip", [&](Project& p) { return error_of(remove_transition(p, kNoClip)); },
             ModelError::unknown_clip(kNoClip)},
            {"remove: indexed on a missing track", [&](Project& p) { return error_of(remove_transition(p, kOrphan)); },
             no_transition},
            {"remove: the right clip of a transition has none after it",
             [&](Project& p) { return error_of(remove_transition(p, s.c)); }, no_transition},
            {"remove: no transition", [&](Project& p) { return error_of(remove_transition(p, s.a)); }, no_transition},
            {"duration: unknown clip", [&](Project& p) { return error_of(set_transition_duration(p, kNoClip, 5)); },
             ModelError::unknown_clip(kNoClip)},
            {"duration: indexed on a missing track",
             [&](Project& p) { return error_of(set_transition_duration(p, kOrphan, 5)); }, no_transition},
            {"duration: no transition", [&](Project& p) { return error_of(set_transition_duration(p, s.a, 5)); },
             no_transition},
        });
}

TEST(Effects, PositionsFollowTheChain) {
    Stage s;
    EXPECT_EQ(add_effect(s.project, s.a, "vignette").value(), 0u);
    // The same effect may be added twice. Each call appends and returns the new position, here 0
    // and then 1.
    EXPECT_EQ(add_effect(s.project, s.a, "vignette").value(), 1u);
    // The value goes to the second vignette so that the two can be told apart. After position 0 is
    // removed, the survivor moves from 1 to 0 and must still carry 0.25; a removal of the wrong
    // one would leave no stored `amount`.
    ASSERT_TRUE(set_effect_param(s.project, s.a, 1, 0, 0.25f));
    ASSERT_TRUE(remove_effect(s.project, s.a, 0));
    const Clip& a = *s.project.clip(s.a);
    ASSERT_EQ(a.effects.size(), 1u);
    EXPECT_EQ(a.effects[0].params.at("amount"), ScalarParam(0.25f));
    // New instances store nothing: the registry defaults apply.
    EXPECT_EQ(add_effect(s.project, s.title, "mirror").value(), 0u);
    EXPECT_TRUE(s.project.clip(s.title)->effects[0].params.empty());
    // A keyframed parameter becomes a constant again.
    ASSERT_TRUE(
        set_param_keyframe(s.project, s.a, ClipParam::effect_param(0, 0), tl(10), ParamValue::scalar(0.5f), {}));
    // The constant replaces the whole keyframed value, including the key at tick 10, and the
    // comparison with a plain `ScalarParam` would fail if a key were left. 1.0f is also the upper
    // end of the range and is accepted.
    ASSERT_TRUE(set_effect_param(s.project, s.a, 0, 0, 1.0f));
    EXPECT_EQ(s.project.clip(s.a)->effects[0].params.at("amount"), ScalarParam(1.0f));
}

TEST(Effects, AudioTrackClipsOnlyRefuseNewEffects) {
    Stage s;
    // Assigned directly, since `add_effect` refuses a clip on an audio track. Setting and removing
    // do not look at the track's kind, so effects that are already there can still be edited and
    // cleared.
    s.clip(s.audio).effects = {EffectInstance("grain"), EffectInstance("glow")};
    EXPECT_TRUE(set_effect_param(s.project, s.audio, 0, 0, 0.9f));
    EXPECT_TRUE(remove_effect(s.project, s.audio, 0));
    // The glow has moved to position 0 and equals a fresh instance, so the value set on the grain
    // did not spill over to it.
    EXPECT_EQ(s.project.clip(s.audio)->effects, (std::vector<EffectInstance>{EffectInstance("glow")}));
}

TEST(Transitions, AddReplaceResizeRemove) {
    Stage s;
    ASSERT_TRUE(add_transition(s.project, s.a, "crossfade"));
    // This reference is held across the edits below, which is why each check sees the current list
    // without another lookup.
    const Track& v1 = *s.project.timeline.track(s.v1);
    ASSERT_EQ(v1.transitions.size(), 1u);
    // The transition names both clips at the junction and starts with a duration of 24 ticks, one
    // second on a 24/1 timeline.
    EXPECT_EQ(v1.transitions[0], (Transition{s.a, s.b, "crossfade", 24}));

    // Durations below one tick are raised to 1 instead of being refused: both 0 and -5 succeed and
    // store 1.
    ASSERT_TRUE(set_transition_duration(s.project, s.a, 0));
    EXPECT_EQ(v1.transitions[0].duration, 1);
    ASSERT_TRUE(set_transition_duration(s.project, s.a, -5));
    EXPECT_EQ(v1.transitions[0].duration, 1);
    // There is no upper limit tied to the clips. `a` and `b` last 100 ticks each, yet 10000 is
    // stored as given.
    ASSERT_TRUE(set_transition_duration(s.project, s.a, 10000));
    EXPECT_EQ(v1.transitions[0].duration, 10000);

    // A second add replaces in place and resets the duration.
    ASSERT_TRUE(add_transition(s.project, s.a, "wipe_left"));
    ASSERT_EQ(v1.transitions.size(), 1u);
    EXPECT_EQ(v1.transitions[0], (Transition{s.a, s.b, "wipe_left", 24}));

    ASSERT_TRUE(remove_transition(s.project, s.a));
    EXPECT_TRUE(v1.transitions.empty());
}

TEST(Transitions, SnapshotPruneAndRestore) {
    Stage s;
    // Two tracks, none with transitions.
    Project two("two", kTimelineRate);
    const TrackId x = *two.timeline.add_track(Track(TrackId::next(), TrackKind::Video, "x"));
    const TrackId y = *two.timeline.add_track(Track(TrackId::next(), TrackKind::Text, "y"));
    // The snapshot holds an entry for every track, even one without transitions. The empty entries
    // matter on restore, where they are what clears a track that has gained transitions since.
    const TransitionSnapshot empty = transitions_snapshot(two);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0], (std::pair<TrackId, std::vector<Transition>>{x, {}}));
    EXPECT_EQ(empty[1], (std::pair<TrackId, std::vector<Transition>>{y, {}}));
    EXPECT_FALSE(has_transitions(two));
    EXPECT_FALSE(has_transitions(Project("none", kTimelineRate)));

    ASSERT_TRUE(add_transition(s.project, s.a, "crossfade"));
    EXPECT_TRUE(has_transitions(s.project));
    const TransitionSnapshot snapshot = transitions_snapshot(s.project);
    ASSERT_EQ(snapshot.size(), s.project.timeline.order.size());
    // Entries follow the track order of the timeline, so position `i` in one matches position `i`
    // in the other.
    for (std::size_t i = 0; i < snapshot.size(); ++i) EXPECT_EQ(snapshot[i].first, s.project.timeline.order[i]);

    // Moving the right clip away kills the transition.
    ASSERT_TRUE(move_clip(s.project, s.b, s.v1, tl(200)));
    // `move_clip` leaves the transition stored although `a` now ends at 100 and `b` starts at 200;
    // dropping it is the job of this call. The result tells whether something was removed, so the
    // second call below returns false.
    EXPECT_TRUE(prune_dead_transitions(s.project));
    EXPECT_FALSE(has_transitions(s.project));
    EXPECT_FALSE(prune_dead_transitions(s.project));

    // Undo: move back, restore the snapshot.
    ASSERT_TRUE(move_clip(s.project, s.b, s.v1, tl(100)));
    // The clip goes back first, so that the restored transition again joins two clips that touch
    // at 100.
    restore_transitions(s.project, snapshot);
    const Track& v1 = *s.project.timeline.track(s.v1);
    ASSERT_EQ(v1.transitions.size(), 1u);
    EXPECT_EQ(v1.transitions[0], (Transition{s.a, s.b, "crossfade", 24}));
}

TEST(Transitions, RestoreTouchesOnlyTheTracksOfTheSnapshot) {
    Stage s;
    ASSERT_TRUE(add_transition(s.project, s.a, "crossfade"));
    // A marker on a track that the partial snapshot leaves out. Its clips do not form a real
    // junction, which does not matter here because only its survival is checked.
    s.project.timeline.track_mut(s.t1)->transitions.push_back({s.title, s.title, "slide", 3});
    TransitionSnapshot partial;
    // An empty list is an instruction to clear the track, unlike a track that is missing from the
    // snapshot, which keeps what it has.
    partial.emplace_back(s.v1, std::vector<Transition>{});
    // This track is not in the project. Restoring skips the entry and must not create the track,
    // as the last check confirms.
    partial.emplace_back(TrackId(424242), std::vector<Transition>{{s.a, s.b, "slide", 7}});
    restore_transitions(s.project, partial);
    EXPECT_TRUE(s.project.timeline.track(s.v1)->transitions.empty());
    EXPECT_EQ(s.project.timeline.track(s.t1)->transitions.size(), 1u);
    EXPECT_FALSE(s.project.timeline.track(TrackId(424242)));
}

}  // namespace
}  // namespace morvane::models::testing

// The shared edit operations and the publishing of the worker, on a real
// engine.

#include "morvane/worker/edit.hpp"
#include "fixture.hpp"

#include <cstdint>
#include <limits>

namespace morvane::worker::testing {
namespace {

// One leading plus is accepted, but a minus, a second plus, a space or a letter is not. The
// largest 64-bit value 18446744073709551615 still parses, and one more gives no value instead of
// wrapping round to 0.
TEST(ParseId, AcceptsDigitsWithOptionalPlusOnly) {
    const struct {
        std::string_view text;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {"42", 42},
        {"+42", 42},
        {"0", 0},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-1", std::nullopt},
        {"-", std::nullopt},
        {"4 2", std::nullopt},
        {"++4", std::nullopt},
        {"42a", std::nullopt},
        {"18446744073709551616", std::nullopt},
    };
    // The quotes in the failure message keep the empty text visible.
    for (const auto& c : cases) EXPECT_EQ(parse_id(c.text), c.expected) << "'" << c.text << "'";
}

// 2147483646 still goes up by one. At 2147483647 the revision stays where it is, since one more
// would overflow a signed 32-bit number.
TEST(Revision, SaturatesAtTheLargest32BitValue) {
    EXPECT_EQ(next_revision(0), 1);
    EXPECT_EQ(next_revision(2147483646), 2147483647);
    EXPECT_EQ(next_revision(2147483647), 2147483647);
}

TEST(ExportView, CapsCountsButKeepsProgressExact) {
    // Both counts exceed 2147483647 and are capped to it. Dividing the capped values would give
    // 1.0, so the expected 0.5 shows that progress comes from the full counts.
    const auto view = progress_view(ExportState{.frames_done = 3000000000ull, .frames_total = 6000000000ull});
    EXPECT_EQ(view.frames_done, 2147483647);
    EXPECT_EQ(view.frames_total, 2147483647);
    EXPECT_FLOAT_EQ(view.progress, 0.5f);
    // A total of 0 gives 0 and no division by zero. Below, 9 of 4 frames would be 2.25 and is held
    // at 1.
    EXPECT_EQ(progress_view(ExportState{}).progress, 0.0f);
    EXPECT_EQ(progress_view(ExportState{.frames_done = 9, .frames_total = 4}).progress, 1.0f);
}

using EditTest = WorkerTest;

TEST_F(EditTest, CreateTrackNamesByKindAndPlacesByRowFromTheEnd) {
    const auto v1 = add_track(models::TrackKind::Video);
    const auto v2 = add_track(models::TrackKind::Video);
    // Returns a fresh copy at each call, so the checks see the order after the latest insertion.
    const auto order = [&] { return project().timeline.order; };

    // The number in the name follows the tracks of the same kind: two video tracks exist, so this
    // one is V3, while the first text track further down becomes T1. Row -1 puts the track at the
    // back of the order, which is the top.
    const auto v3 = create_track(engine(), models::TrackKind::Video, -1);
    ASSERT_TRUE(v3.has_value());
    EXPECT_EQ(project().timeline.track(*v3)->name, "V3");
    EXPECT_EQ(order().back(), *v3);

    // Rows count down from the top, so a row beyond the number of tracks ends at the front of the
    // order, the bottom.
    const auto v4 = create_track(engine(), models::TrackKind::Video, 99);
    ASSERT_TRUE(v4.has_value());
    EXPECT_EQ(order().front(), *v4);

    // Row 1 goes just below the top track.
    const auto t1 = create_track(engine(), models::TrackKind::Text, 1);
    ASSERT_TRUE(t1.has_value());
    EXPECT_EQ(project().timeline.track(*t1)->name, "T1");
    // Before the text track was added the order was V4, V1, V2, V3. Row 1 counted from the end is
    // the place before V3, index 4 - 1 = 3.
    EXPECT_EQ((std::vector{*v4, v1, v2, *t1, *v3}), order());
}

TEST_F(EditTest, RemoveTrackIfEmptyKeepsTracksWithClips) {
    const auto empty = add_track(models::TrackKind::Sticker);
    const auto used = add_track(models::TrackKind::Sticker);
    add_generated(used, solid(1, 2, 3), 0, 10);
    remove_track_if_empty(engine(), empty);
    // The same call on a track that holds a clip must do nothing, so callers need not check for
    // clips themselves.
    remove_track_if_empty(engine(), used);
    EXPECT_EQ(project().timeline.track(empty), nullptr);
    EXPECT_NE(project().timeline.track(used), nullptr);
}

TEST_F(EditTest, PlaceBlockShiftsPastCollisionsAndRelinks) {
    const auto track = add_track(models::TrackKind::Sticker);
    const auto other = add_track(models::TrackKind::Sticker);
    add_generated(track, solid(9, 9, 9), 5, 15);  // 5..20

    const models::LinkId shared = models::LinkId::next();
    const auto item = [&](models::TrackId on, std::int64_t start, std::optional<models::LinkId> link) {
        return PlacementItem{
            on, start,
            ClipboardClip{link, models::ClipSource::generated(solid(1, 1, 1)), on, 10, 0, models::TrackKind::Sticker}};
    };
    // At shift 0 the first item would cover 0-10 and hit the clip at 5-20. The whole block moves
    // by one shift, so the two items on the free track move by 20 as well and the offset of 30
    // between them stays.
    ASSERT_TRUE(place_block(engine(), {item(track, 0, shared), item(other, 0, shared), item(other, 30, {})}));

    std::vector<const models::Clip*> placed;
    for (const auto* t : project().timeline.tracks_ordered()) {
        for (const auto* clip : t->clips_ordered()) {
            // The clip already there is the one starting at 5, so this leaves the placed ones, in
            // track order and then by start.
            if (clip->timeline.start.value != 5) placed.push_back(clip);
        }
    }
    ASSERT_EQ(placed.size(), 3u);
    // Candidate shift 20 is the first where the block fits.
    EXPECT_EQ(placed[0]->timeline.start.value, 20);
    EXPECT_EQ(placed[1]->timeline.start.value, 20);
    EXPECT_EQ(placed[2]->timeline.start.value, 50);
    ASSERT_TRUE(placed[0]->link.has_value());
    EXPECT_EQ(placed[0]->link, placed[1]->link);
    // The stored link marks which items belong together but is not reused. Reusing it would join
    // the placed clips to the clips they were copied from.
    EXPECT_NE(placed[0]->link, shared);
    EXPECT_FALSE(placed[2]->link.has_value());

    // Onto an empty track the block lands where it was asked.
    const auto empty = add_track(models::TrackKind::Sticker);
    ASSERT_TRUE(place_block(engine(), {item(empty, 7, {})}));
    EXPECT_EQ(project().timeline.track(empty)->clips_ordered().front()->timeline.start.value, 7);
}

// The position and opacity keyframes at 10 are returned with their easing. The anchor keyframe at
// 10 is left out, and so is the rotation at 11, because the tick must match exactly.
TEST_F(EditTest, KeyframesAtListsTransformKeyframesButNotTheAnchor) {
    models::AnimatedTransform transform;
    const models::Easing ease{models::Easing::Kind::EaseIn};
    transform.position.set_keyframe(10, models::Vec2{0.25f, 0.5f}, ease);
    transform.anchor_point.set_keyframe(10, models::Vec2{0.1f, 0.1f}, ease);
    transform.opacity.set_keyframe(10, 0.5f, models::Easing{});
    transform.rotation.set_keyframe(11, 90.0f, models::Easing{});

    const auto found = keyframes_at(transform, 10);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (KeyframeAtTick{models::ParamValue::vec2(0.25f, 0.5f), models::ClipParam::Position, ease}));
    EXPECT_EQ(found[1], (KeyframeAtTick{models::ParamValue::scalar(0.5f), models::ClipParam::Opacity, {}}));
    EXPECT_TRUE(keyframes_at(transform, 12).empty());
}

TEST_F(EditTest, AGroupIsOneUndoStepAndAFailingCommandRollsBackAndStillPublishes) {
    const auto track = add_track(models::TrackKind::Sticker);
    const std::string before = project_text(project());
    const std::size_t depth = undo_depth(engine());

    // The first command succeeds and the second names a clip that does not exist, so the failure
    // comes after the project has already changed and the added clip has to be taken back.
    auto failed =
        apply_commands(engine(), ctx_->sinks, "add clips",
                       {commands::EditCommand::AddGenerated{track, solid(1, 1, 1), {{0, {24, 1}}, {10, {24, 1}}}},
                        commands::EditCommand::RemoveClip{models::ClipId{987654321}}});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(project_text(project()), before);
    // The depth is checked besides the text, because a rolled-back group that left an empty step
    // behind would make the next undo appear to do nothing.
    EXPECT_EQ(undo_depth(engine()), depth);
    ASSERT_EQ(sink_->projections().size(), 1u);
    EXPECT_EQ(project_text(sink_->projections().back().project), before);

    // The clips cover 0-10 and 10-20. They touch without overlapping, so both fit on the same
    // track.
    ASSERT_TRUE(
        apply_commands(engine(), ctx_->sinks, "add clips",
                       {commands::EditCommand::AddGenerated{track, solid(1, 1, 1), {{0, {24, 1}}, {10, {24, 1}}}},
                        commands::EditCommand::AddGenerated{track, solid(2, 2, 2), {{10, {24, 1}}, {10, {24, 1}}}}}));
    EXPECT_EQ(undo_depth(engine()), depth + 1);
    EXPECT_EQ(project().timeline.track(track)->clips.size(), 2u);
    EXPECT_TRUE(sink_->projections().back().flags.can_undo);

    serve_all({msg::Undo{}});
    // A single Undo removes both clips, which shows that the group is one step.
    EXPECT_EQ(project_text(project()), before);
    EXPECT_TRUE(sink_->projections().back().flags.can_redo);
}

TEST_F(EditTest, ProjectionCarriesSizesMissingMediaAndSessionFlags) {
    const auto track = add_track(models::TrackKind::Sticker);
    const auto shape = add_generated(track, models::Generator(models::Generator::Shape{}), 0, 10);
    models::MediaSource gone;
    gone.id = models::MediaId::next();
    // Nothing creates this file in the temporary folder, so the source must be reported as
    // missing.
    gone.path = files_->path() / "nowhere.mp4";
    gone.frame_rate = {24, 1};
    gone.duration = {10, {24, 1}};
    // Puts the source straight into the project, past the engine's commands.
    const_cast<models::Project&>(project()).add_media(gone);

    publish_projection(engine(), ctx_->sinks);
    const ProjectionUpdate update = sink_->projections().back();
    EXPECT_EQ(update.missing_media, ui::projection::MissingMedia{gone.id});
    EXPECT_TRUE(update.generator_sizes.contains(shape));
    EXPECT_TRUE(update.flags.dirty);
    EXPECT_FALSE(update.flags.has_path);
    EXPECT_EQ(update.flags.project_name, "");
    EXPECT_GT(update.canvas.width, 0u);
    // The edits moved the history on; a save republishes the same history.
    const std::uint64_t edited = update.flags.history_revision;
    EXPECT_GT(edited, 0u);

    const auto saved = files_->path() / "my.take.morvane";
    ASSERT_TRUE(apply_edit(engine(), commands::ProjectCommand(commands::ProjectCommand::Save{saved.string()})));
    publish_projection(engine(), ctx_->sinks);
    const SessionFlags flags = sink_->projections().back().flags;
    EXPECT_FALSE(flags.dirty);
    EXPECT_TRUE(flags.has_path);
    // The name is the file name without its last extension, so the dot inside "my.take" stays.
    EXPECT_EQ(flags.project_name, "my.take");
    EXPECT_EQ(flags.project_path, saved.string());
    // Saving clears the dirty flag but is no edit, so the history revision must stay the same.
    EXPECT_EQ(flags.history_revision, edited);
}

TEST_F(EditTest, PostsThatFailAreDroppedWithoutStoppingTheWorker) {
    // Closed before the calls, so the posts below fail. The test passes if they all return
    // normally and no projection is recorded.
    sink_->close();
    publish_projection(engine(), ctx_->sinks);
    render_frame(engine(), ctx_->sinks, 0);
    publish_session_error(ctx_->sinks, "x");
    bump_session_epoch(ctx_->sinks);
    notify_save_finished(ctx_->sinks, true);
    note_recent_project(ctx_->sinks, files_->path() / "recent.json", files_->path() / "a.morvane");
    EXPECT_TRUE(sink_->projections().empty());
    // The recent list itself is still written.
    EXPECT_TRUE(std::filesystem::exists(files_->path() / "recent.json"));
}

}  // namespace
}  // namespace morvane::worker::testing
